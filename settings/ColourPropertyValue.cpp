#include "settings/ColourPropertyValue.h"

namespace settings
{
void ColourPropertyValue::fromString(const juce::String& text)
{
    auto argb = static_cast<juce::uint32>(text.getHexValue32());
    int digits = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (juce::CharacterFunctions::getHexDigitValue(p.getAndAdvance()) >= 0)
            ++digits;
    // "rrggbb" names an opaque colour; read as a word it would be fully transparent. Every text this
    // class writes has eight digits, so a transparent colour never reads back as an opaque one.
    if (digits == 6)
        argb |= 0xff000000u;
    colour = juce::Colour(argb);
}

juce::String ColourPropertyValue::toString() const
{
    return juce::String::toHexString(colour.getARGB()).paddedLeft('0', 8);
}

const CustomPropertyValue& ColourPropertyValue::getPrototype() const
{
    static const ColourPropertyValue prototype;
    return prototype;
}
} // namespace settings
