#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace control
{
/** The signs of the mapping editor's round buttons, each cut out of a disc. */
enum class MappingGlyph
{
    plus,  // create
    minus, // remove
    edit   // a down triangle
};

/** The simple or the complex (with the links marker) variant of a glyph button. */
enum class MappingVariant
{
    simple,
    complex
};

/** The glyph button's alpha: 0.7 pressed, 0.5 under the mouse, else 0.3; a disabled edit button 0.1. */
float getMappingGlyphAlpha(MappingGlyph glyph, bool isOver, bool isDown, bool isEnabled);

/** A round glyph button in the colour at the alpha of its state; the complex variant shows the
    links marker right-aligned behind the glyph. */
void drawGlyphButton(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour, MappingGlyph glyph,
                     MappingVariant variant, bool isOver, bool isDown, bool isEnabled = true);

/** The wide button that shows a mapping's text. */
void drawChangeButton(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour, bool isOver, bool isDown,
                      bool isEnabled, const juce::String& text);

/** The keyboard-focus outline drawn over every mapping button. */
void drawHighlight(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour, bool hasFocus);
} // namespace control
