#pragma once

#include <juce_core/juce_core.h>

namespace samples
{
/** A row's click script with the row's values put into its placeholders as script text: a value
    that lands inside a quoted string is escaped as inside a JavaScript string (quotes, backslashes,
    line ends), so it stays one string whatever it holds; a value in an unquoted place must be a
    plain number, anything else gives the empty text and a line in the skin console naming the
    source. Placeholders nest as in row templates ("{{APP_friendlyNumber:{{x.bpm}}}}"). */
juce::String substituteRowScript(const juce::String& script, const juce::StringPairArray& arguments,
                                 const juce::String& sourceName);

/** The text escaped for the inside of a JavaScript string literal of any quote. */
juce::String escapeForScriptString(const juce::String& text);

/** An optional minus, digits, and an optional fraction. */
bool isPlainScriptNumber(const juce::String& text);
} // namespace samples
