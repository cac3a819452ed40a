#include "foundation/slyde/DateType.h"

#include "foundation/slyde/TimeEditors.h"
#include "settings/lexarium/LocalisedDates.h"

namespace slyde
{
const DateType& DateType::getInstance() { return typeInstance<DateType>(); }

ValueEditor* DateType::createEditor(const ValueCell&) const { return new DateEditor(); }

bool DateType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<DateEditor>(editor);
}

juce::String DateType::present(const ValueCell& cell) const
{
    const juce::int64 milliseconds = get(cell);
    return milliseconds == 0 ? juce::String() : lexarium::formatShortDate(juce::Time(milliseconds));
}

const DateAndTimeType& DateAndTimeType::getInstance() { return typeInstance<DateAndTimeType>(); }

ValueEditor* DateAndTimeType::createEditor(const ValueCell&) const { return new DateAndTimeEditor(); }

bool DateAndTimeType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<DateAndTimeEditor>(editor);
}

juce::String DateAndTimeType::present(const ValueCell& cell) const
{
    const juce::int64 milliseconds = get(cell);
    if (milliseconds == 0)
        return {};
    const juce::Time time(milliseconds);
    return lexarium::formatShortDate(time) + "-" + lexarium::formatTimeOfDay(time, true);
}
} // namespace slyde
