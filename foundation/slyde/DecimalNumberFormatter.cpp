#include "foundation/slyde/DecimalNumberFormatter.h"

#include <cmath>
#include <limits>

namespace slyde
{
DecimalNumberFormatter::DecimalNumberFormatter(int32_t decimals, const juce::String& suffix, bool emptyMeansNaN)
    : decimals(decimals), suffix(suffix), emptyMeansNaN(emptyMeansNaN)
{
}

NumberFormatter* DecimalNumberFormatter::clone() const
{
    return new DecimalNumberFormatter(decimals, suffix, emptyMeansNaN);
}

juce::String DecimalNumberFormatter::format(double value) const
{
    if (decimals < 0)
        return juce::String(value);

    if (std::isnan(value) && emptyMeansNaN)
        return {};

    if (decimals > 0)
        return juce::String(value, decimals) + suffix;

    if (std::isnan(value))
        return juce::String(value) + suffix;

    // Nearest integer, halfway cases to the even one (the default rounding mode). 64-bit counts
    // (sizes, ids) must print in full; beyond that range the value is clamped, as the conversion
    // would otherwise be undefined.
    constexpr double lowest = -9223372036854775808.0; // -2^63
    constexpr double highest = 9223372036854775808.0; // 2^63, just past the largest int64
    const double rounded = std::nearbyint(value);
    const auto whole = rounded <= lowest    ? std::numeric_limits<int64_t>::min()
                       : rounded >= highest ? std::numeric_limits<int64_t>::max()
                                            : static_cast<int64_t>(rounded);
    return juce::String(static_cast<juce::int64>(whole)) + suffix;
}

bool DecimalNumberFormatter::parse(const juce::String& text, double& result) const
{
    auto number = text.trimStart();
    if (number.endsWith(suffix))
        number = number.dropLastCharacters(suffix.length());
    while (number.startsWithChar('+'))
        number = number.substring(1).trimStart();
    number = number.retainCharacters("0123456789.-");

    if (number.isNotEmpty())
    {
        result = number.getDoubleValue();
        return true;
    }
    if (emptyMeansNaN)
    {
        result = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return false;
}
} // namespace slyde
