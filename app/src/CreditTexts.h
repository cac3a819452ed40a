#pragma once

#include <juce_core/juce_core.h>

namespace tarvelion_program
{
/** The text of a compiled-in credit text (a product resource such as "CreditsAudio.txt", UTF-8, some
    with a byte-order mark) without its byte-order mark; empty for an unknown name. */
juce::String getCreditText(const juce::String& fileName);
} // namespace tarvelion_program
