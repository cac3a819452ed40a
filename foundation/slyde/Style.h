#pragma once

#include "foundation/slyde/DrawnSize.h"

#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>

namespace slyde
{
/** How a surface draws text: font, colour, justification, the range of heights used to size a
    text, and the look-and-feel. Message thread only, except for getDefault and setDefault. */
class Style
{
public:
    /** The smallest and the largest multiple of the font height used to measure a text's
        smallest and largest widths. */
    struct HeightFactors
    {
        HeightFactors(float smallestFactor, float largestFactor) noexcept
            : smallest(smallestFactor), largest(largestFactor)
        {
        }

        bool operator==(const HeightFactors& other) const noexcept
        {
            return smallest == other.smallest && largest == other.largest;
        }
        bool operator!=(const HeightFactors& other) const noexcept { return !(*this == other); }

        float smallest;
        float largest;

        JUCE_LEAK_DETECTOR(HeightFactors)
    };

    /** The default font, factors 0.666 and 1.333, opaque black, left-justified, both flags off and
        no look-and-feel of its own. */
    Style();

    /** Styles differ in font, height factors, colour, justification, look-and-feel or first flag;
        the second flag is not part of the comparison. */
    bool operator!=(const Style& other) const noexcept;
    bool operator==(const Style& other) const noexcept { return !(*this != other); }

    const juce::Font& getFont() const noexcept { return font; }
    void setFont(const juce::Font& newFont) { font = newFont; }

    const HeightFactors& getHeightFactors() const noexcept { return heightFactors; }
    void setHeightFactors(const HeightFactors& factors) noexcept { heightFactors = factors; }

    juce::Colour getColour() const noexcept { return colour; }
    void setColour(juce::Colour newColour) noexcept { colour = newColour; }

    juce::Justification getJustification() const noexcept { return juce::Justification(justification); }
    void setJustification(juce::Justification newJustification) noexcept
    {
        justification = newJustification.getFlags();
    }

    bool getFirstFlag() const noexcept { return firstFlag; }
    void setFirstFlag(bool value) noexcept { firstFlag = value; }

    bool getSecondFlag() const noexcept { return secondFlag; }
    void setSecondFlag(bool value) noexcept { secondFlag = value; }

    /** The style's own look-and-feel, or the desktop's default one when it has none. */
    juce::LookAndFeel& getLookAndFeel() const;
    /** Stores the pointer (not owned; null for none). */
    void setLookAndFeel(juce::LookAndFeel* newLookAndFeel) noexcept { lookAndFeel = newLookAndFeel; }

    /** Draws the text inside the area in the style's font, colour and justification, shortened
        with an ellipsis when it does not fit. */
    void draw(juce::Graphics& g, const juce::String& text, const juce::Rectangle<int>& area) const;

    /** Stores the text's smallest, preferred and largest widths into the size; an empty text
        leaves the size as it was. */
    void measure(const juce::String& text, DrawnSize& size) const;

    /** The process-wide default style: the one given to setDefault, else the built-in default
        style, created and installed on first use and deleted when JUCE shuts down. Any thread. */
    static const Style& getDefault();
    /** Makes the style (kept alive by its owner) the process-wide default; null goes back to the
        built-in one. Any thread. */
    static void setDefault(const Style* style) noexcept;

private:
    juce::Font font;
    HeightFactors heightFactors { 0.666f, 1.333f };
    juce::Colour colour { juce::Colours::black };
    int32_t justification = juce::Justification::left;
    bool firstFlag = false;
    bool secondFlag = false;
    juce::LookAndFeel* lookAndFeel = nullptr;

    JUCE_LEAK_DETECTOR(Style)
};
} // namespace slyde
