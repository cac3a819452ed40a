/*
 * Checks text by running parse and discarding the number, so the two agree.
 */
#include "foundation/slyde/NumberFormatter.h"

namespace slyde
{
bool NumberFormatter::isValid(const juce::String& text) const
{
    double scratch = 0.0;
    return parse(text, scratch);
}
} // namespace slyde
