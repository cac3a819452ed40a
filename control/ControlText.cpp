/*
 * Turns numbers into the text of control values and number tokens back into numbers, and gives the
 * parsers two helpers that peek at a token before taking it. Both directions use to_chars and
 * from_chars, which ignore the locale, so the decimal sign stays a point. Reading has no error
 * result: text without a number gives 0, and numbers too large stop at a limit.
 */
#include "control/ControlText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace control::text
{
juce::String formatNumber(double value)
{
    if (value == 0.0)
        value = 0.0; // no "-0": it is not a token

    char buffer[64];
    // Six digits first, so that every number that has a six-digit form keeps it.
    for (int precision = 6;; ++precision)
    {
        // 1234567 comes out as 1.23457e+06 with six digits, which reads back as 1234570, so the
        // next pass uses seven and gives 1234567.
        const auto written =
            std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, precision);
        if (written.ec != std::errc())
            return {};
        double readBack = 0.0;
        const auto read = std::from_chars(buffer, written.ptr, readBack);
        // Seventeen digits identify any double, so the loop ends there at the latest. NaN needs
        // this stop, as it never equals what was read back.
        if (precision >= 17 || (read.ec == std::errc() && readBack == value))
            return juce::String(buffer, static_cast<size_t>(written.ptr - buffer));
    }
}

juce::String formatReal(double value)
{
    auto number = formatNumber(value);
    if (!number.containsAnyOf(".eEni")) // "inf" and "nan" have no number form anyway
        number << ".";
    return number;
}

double toDouble(const juce::String& tokenText)
{
    const std::string utf8 = tokenText.toStdString();
    double value = 0.0;
    const auto result = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
    if (result.ec == std::errc::result_out_of_range)
    {
        // from_chars leaves value untouched when out of range, so the sign and direction come from
        // the text: -1e999 gives the lowest finite double, 1e-999 gives 0.
        const bool negative = !utf8.empty() && utf8.front() == '-';
        const auto exponentAt = utf8.find_first_of("eE");
        const bool tiny =
            exponentAt != std::string::npos && exponentAt + 1 < utf8.size() && utf8[exponentAt + 1] == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::max();
        return negative ? -magnitude : magnitude;
    }
    return result.ec == std::errc() ? value : 0.0;
}

namespace
{
/** Reads digits in the given base into a number saturated at limit. */
uint64_t saturatingDigits(const juce::String& digits, int base, uint64_t limit)
{
    uint64_t value = 0;
    for (auto c : digits)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue(c);
        if (digit < 0 || digit >= base)
            break;
        // Tests before multiplying, so nothing wraps. With limit 2147483647 and value 214748364, a
        // 7 still fits, while an 8 returns the limit.
        if (value > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
            return limit;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    return value;
}
} // namespace

int32_t toInt32(const juce::String& tokenText)
{
    const bool negative = tokenText.startsWithChar('-');
    // The negative side reaches one further, so -2147483648 reads exactly; the 64-bit negation
    // below can hold it.
    const uint64_t limit = negative ? uint64_t { 0x80000000u } : uint64_t { 0x7FFFFFFFu };
    const uint64_t magnitude = saturatingDigits(negative ? tokenText.substring(1) : tokenText, 10, limit);
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

uint32_t toFieldNumber(const juce::String& tokenText, bool hexadecimal)
{
    if (hexadecimal)
        return static_cast<uint32_t>(saturatingDigits(tokenText.substring(2), 16, 0xFFFFFFFFu));
    if (tokenText.startsWithChar('-'))
        return 0;
    return static_cast<uint32_t>(saturatingDigits(tokenText, 10, 0xFFFFFFFFu));
}

bool readNumber(const slyde::TokenStream& tokens, double& value)
{
    const int32_t token = tokens.peekToken(1);
    if (token != ControlScanner::integer && token != ControlScanner::real)
        return false;
    juce::String number;
    tokens.nextToken(number);
    value = toDouble(number);
    return true;
}

bool take(const slyde::TokenStream& tokens, int32_t token)
{
    if (tokens.peekToken(1) != token)
        return false;
    tokens.nextToken();
    return true;
}
} // namespace control::text
