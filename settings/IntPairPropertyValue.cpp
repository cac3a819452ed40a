/*
 * Converts the pair to and from text, so that fromString gives back the numbers toString wrote.
 */
#include "settings/IntPairPropertyValue.h"

namespace settings
{
void IntPairPropertyValue::fromString(const juce::String& text)
{
    const int comma = text.indexOfChar(',');
    // "12,34" gives 12 and 34; "7" gives 0 and 7.
    first = comma < 0 ? 0 : text.substring(0, comma).getIntValue();
    second = comma < 0 ? text.getIntValue() : text.substring(comma + 1).getIntValue();
}

juce::String IntPairPropertyValue::toString() const { return juce::String(first) + "," + juce::String(second); }

const CustomPropertyValue& IntPairPropertyValue::getPrototype() const
{
    static const IntPairPropertyValue prototype(0, 0);
    return prototype;
}
} // namespace settings
