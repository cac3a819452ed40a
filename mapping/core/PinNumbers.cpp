#include "mapping/core/PinNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mapping
{
namespace
{
bool isPinNumberSpace(juce::juce_wchar c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32_t wrapPinInt32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
} // namespace

int32_t readInteger(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (isPinNumberSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    constexpr int64_t limit = int64_t { std::numeric_limits<int32_t>::max() } + 1;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min(limit, magnitude * 10 + (*p - '0'));
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double readReal(const juce::String& text) { return text.getDoubleValue(); }

juce::String writeInteger(int64_t value) { return juce::String(value); }

juce::String writeReal(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return juce::String(buffer, static_cast<size_t>(result.ptr - buffer));
}

int32_t roundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value); // the default rounding mode: halves to even
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

float narrowToFloat(double value)
{
    if (std::abs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int32_t wrappingAdd(int32_t a, int32_t b) { return wrapPinInt32(int64_t { a } + b); }

int32_t wrappingSubtract(int32_t a, int32_t b) { return wrapPinInt32(int64_t { a } - b); }

int32_t wrappingMultiply(int32_t a, int32_t b) { return wrapPinInt32(int64_t { a } * b); }
} // namespace mapping
