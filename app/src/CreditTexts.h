#pragma once

#include <juce_core/juce_core.h>

namespace tarvelion_program
{
/** The compiled-in files of app/resources by file name ("CreditsAudio.txt", "Splash.svg"): the
    credit texts (UTF-8, some with a byte-order mark) and the splash image. Sets the size in bytes;
    an unknown name gives null and size 0. */
const char* getCreditResource(const juce::String& fileName, int& size);

/** The text of a compiled-in file without its byte-order mark; empty for an unknown name. */
juce::String getCreditText(const juce::String& fileName);
} // namespace tarvelion_program
