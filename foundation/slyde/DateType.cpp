#include "foundation/slyde/DateType.h"

#include "settings/lexarium/LocalisedDates.h"

namespace slyde
{
const DateType& DateType::getInstance() { return typeInstance<DateType>(); }

juce::String DateType::present(const ValueCell& cell) const
{
    const juce::int64 milliseconds = get(cell);
    return milliseconds == 0 ? juce::String() : lexarium::formatShortDate(juce::Time(milliseconds));
}

const DateAndTimeType& DateAndTimeType::getInstance() { return typeInstance<DateAndTimeType>(); }

juce::String DateAndTimeType::present(const ValueCell& cell) const
{
    const juce::int64 milliseconds = get(cell);
    if (milliseconds == 0)
        return {};
    const juce::Time time(milliseconds);
    return lexarium::formatShortDate(time) + "-" + lexarium::formatTimeOfDay(time, true);
}
} // namespace slyde
