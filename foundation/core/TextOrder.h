#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace core
{
/** juce::String's own order (UTF-8 bytes compare as the codes they spell), without decoding a
    character at a time: for maps keyed by texts that share long beginnings (addresses, ids, SVG
    documents). */
struct TextOrder
{
    bool operator()(const juce::String& a, const juce::String& b) const noexcept
    {
        return std::strcmp(a.toRawUTF8(), b.toRawUTF8()) < 0;
    }
};
} // namespace core
