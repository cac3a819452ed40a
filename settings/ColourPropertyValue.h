#pragma once

#include "settings/CustomPropertyValue.h"

#include <juce_graphics/juce_graphics.h>

namespace settings
{
/** A colour, written as its ARGB word in eight lower-case hexadecimal digits ("ff000000" for opaque
    black, "00ff0000" for fully transparent red). */
class ColourPropertyValue : public MonomorphicPropertyValue<ColourPropertyValue>
{
public:
    static constexpr const char* typeName = "Colour";

    explicit ColourPropertyValue(juce::Colour colour = juce::Colour(0xff000000)) noexcept : colour(colour) {}
    ColourPropertyValue(const ColourPropertyValue&) = default;

    CustomPropertyValue* clone() const override { return new ColourPropertyValue(*this); }
    /** The hexadecimal digits of the text (others skipped; of more than eight, the last eight) form
        the ARGB word; exactly six digits are an RGB colour and get full alpha. */
    void fromString(const juce::String& text) override;
    juce::String toString() const override;
    const CustomPropertyValue& getPrototype() const override;

    juce::Colour getColour() const noexcept { return colour; }

private:
    juce::Colour colour;

    JUCE_LEAK_DETECTOR(ColourPropertyValue)
};
} // namespace settings
