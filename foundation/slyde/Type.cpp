/*
 * Hands out a single static empty string, so the returned reference stays valid after the call.
 */
#include "foundation/slyde/Type.h"

namespace slyde
{
const juce::String& EmptyType::getAnnotation() const
{
    static const juce::String none;
    return none;
}
} // namespace slyde
