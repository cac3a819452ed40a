#pragma once

#include "foundation/slyde/TextSource.h"

namespace slyde
{
/** The characters of a copy of a string from start up to (not including) end; a negative end means
    the whole rest of the text. */
class StringTextSource : public TextSource
{
public:
    StringTextSource(const juce::String& text, int32_t start = 0, int32_t end = -1);

    int32_t read() override;
    bool hasMore() override { return position < end; }

private:
    int32_t position;
    int32_t end;
    juce::String text;
    // Walks along position: indexing a UTF-8 string by character would cost a scan from the start.
    juce::String::CharPointerType cursor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StringTextSource)
};
} // namespace slyde
