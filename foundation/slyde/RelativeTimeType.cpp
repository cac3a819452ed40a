#include "foundation/slyde/RelativeTimeType.h"

#include "foundation/slyde/TimeEditors.h"

namespace slyde
{
namespace
{
void appendTwoDigits(juce::String& text, int32_t number)
{
    if (number <= 9)
        text << "0";
    text << number;
}
} // namespace

const RelativeTimeType& RelativeTimeType::getInstance() { return typeInstance<RelativeTimeType>(); }

ValueEditor* RelativeTimeType::createEditor(const ValueCell&) const { return new RelativeTimeEditor(); }

bool RelativeTimeType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<RelativeTimeEditor>(editor);
}

juce::String RelativeTimeType::formatDuration(double seconds, bool withMilliseconds)
{
    const int64_t milliseconds = truncateToInteger<int64_t>(seconds * 1000.0);
    if (milliseconds == 0)
        return {};
    // Formatted as the magnitude, so the padding zeros do not land in front of the sign.
    if (milliseconds < 0)
        return "-" + formatDuration(-seconds, withMilliseconds);

    juce::String text;
    if (const int32_t hours = truncateToInteger<int32_t>(seconds / 3600.0); hours > 0)
    {
        appendTwoDigits(text, hours);
        text << ":";
    }
    appendTwoDigits(text, truncateToInteger<int32_t>(seconds / 60.0) % 60);
    text << ":";
    appendTwoDigits(text, truncateToInteger<int32_t>(seconds) % 60);

    if (withMilliseconds)
    {
        const auto fraction = static_cast<int32_t>(milliseconds % 1000);
        text << ":";
        if (fraction < 100)
            text << "0";
        appendTwoDigits(text, fraction);
    }
    return text;
}

juce::String RelativeTimeType::present(const ValueCell& cell) const { return formatDuration(get(cell), false); }

const RelativeTimeMsecType& RelativeTimeMsecType::getInstance() { return typeInstance<RelativeTimeMsecType>(); }

juce::String RelativeTimeMsecType::present(const ValueCell& cell) const { return formatDuration(get(cell), true); }
} // namespace slyde
