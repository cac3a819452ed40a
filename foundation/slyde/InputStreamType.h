#pragma once

#include "foundation/slyde/SharedPointerType.h"

namespace slyde
{
/** The type of values that share one input stream: copies of the value read the same stream, and
    the stream is deleted with the last of them. Not comparable, presentable or serialisable. */
class InputStreamType : public SharedPointerType<juce::InputStream>
{
public:
    static const InputStreamType& getInstance();
};
} // namespace slyde
