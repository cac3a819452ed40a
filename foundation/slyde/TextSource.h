#pragma once

#include "foundation/core/RefCounted.h"
#include "foundation/core/Source.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace slyde
{
/** A reference-counted source of Unicode code points for the scanners. No line or column tracking. */
class TextSource : public core::RefCounted, public core::Source<wchar_t>
{
public:
    TextSource() = default;
    ~TextSource() override { clearPushedBack(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextSource)
};
} // namespace slyde
