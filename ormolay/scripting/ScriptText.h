#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace ormolay
{
/** A script engine's UTF-8 text as a juce::String (the engine hands texts over as std::string). */
inline juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace ormolay
