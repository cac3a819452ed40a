#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The number texts of pins (the stored form of port values) and the integer arithmetic of the chips,
// written so that no input gives undefined behaviour.
namespace mapping
{
/** The C library's atoi rule: leading white space, an optional sign, digits up to the first other
    character; no digits read 0. Beyond the 32-bit range the nearest limit is read. */
int32_t readInteger(const juce::String& text);
/** Leading white space, optional sign, digits, fraction and exponent; text without a number reads 0. */
double readReal(const juce::String& text);

juce::String writeInteger(int64_t value);
/** As a standard output stream writes a double by default: six significant digits, the shorter of
    fixed and scientific notation ("0.333333", "1e-07", "1.23457e+08"). */
juce::String writeReal(double value);

/** The nearest integer, halves to the even one; beyond the 32-bit range the nearest limit, NaN 0. */
int32_t roundToInt32(double value);

/** The double as a float; beyond the float range an infinity of its sign, as IEEE arithmetic gives. */
float narrowToFloat(double value);

/** 32-bit arithmetic that wraps in two's complement. */
int32_t wrappingAdd(int32_t a, int32_t b);
int32_t wrappingSubtract(int32_t a, int32_t b);
int32_t wrappingMultiply(int32_t a, int32_t b);
} // namespace mapping
