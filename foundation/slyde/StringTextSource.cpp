#include "foundation/slyde/StringTextSource.h"

#include <algorithm>

namespace slyde
{
StringTextSource::StringTextSource(const juce::String& source, int32_t start, int32_t endIndex)
    : position(std::max<int32_t>(0, start)), end(0), text(source), cursor(text.getCharPointer())
{
    const int32_t length = text.length();
    end = endIndex < 0 ? length : std::min(endIndex, length);
    if (position < end)
        cursor += position;
}

int32_t StringTextSource::read()
{
    if (position >= end)
        return 0;
    ++position;
    return static_cast<int32_t>(cursor.getAndAdvance());
}
} // namespace slyde
