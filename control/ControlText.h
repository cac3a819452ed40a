#pragma once

#include "control/ControlScanner.h"
#include "foundation/slyde/StringTextSource.h"
#include "foundation/slyde/TokenStream.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace control::text
{
/** Shortest general form with six significant digits, as a C stream writes a double (0.5, 1,
    1e+20), widened to as many digits as it takes to read back as the same double. */
juce::String formatNumber(double value);

/** formatNumber, with a "." added when the text would otherwise read as an integer ("1."). */
juce::String formatReal(double value);

/** The number of an integer or real-number token text. Out-of-range magnitudes become the
    largest finite double (with its sign) or zero, so no text reads as an infinity. */
double toDouble(const juce::String& tokenText);

/** The value of a decimal-integer token text, limited to the 32-bit range. */
int32_t toInt32(const juce::String& tokenText);

/** The value of a decimal or "0x" hexadecimal token text, negative numbers as 0 and numbers of
    2^32 or more as 0xFFFFFFFF. */
uint32_t toFieldNumber(const juce::String& tokenText, bool hexadecimal);

/** Takes a number (an integer or a real-number token) into value; takes nothing otherwise. */
bool readNumber(const slyde::TokenStream& tokens, double& value);

/** Takes the next token when it is the expected one. */
bool take(const slyde::TokenStream& tokens, int32_t token);

/** Runs parse over a token stream of the calling thread's control scanner, reading the text from
    its first character. */
template <typename Parse>
bool parseText(const juce::String& text, Parse&& parse)
{
    slyde::StringTextSource source(text);
    slyde::TokenStream tokens(source, ControlScanner::getInstance());
    return parse(tokens);
}
} // namespace control::text
