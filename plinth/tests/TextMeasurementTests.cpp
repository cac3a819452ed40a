/*
 * Measures one text at a font's own height and at scaled heights, and checks that the widths come
 * back rounded up to whole numbers and that empty text gives zero.
 */
#include "plinth/text/TextMeasurement.h"

#include <cmath>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

TEST(TextMeasurement, WidthsScaleWithHeightAndRoundUp)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::Font font(20.0f);
    const juce::String text("Width of a line");
    int smallest = 0;
    int preferred = 0;
    int largest = 0;
    plinth::measureTextWidths(text, font, smallest, preferred, largest, 0.5f, 2.0f);

    const float exact = font.getStringWidthFloat(text);
    ASSERT_GT(exact, 0.0f);
    EXPECT_EQ(preferred, static_cast<int>(std::ceil(exact)));
    // Glyph advances scale linearly with the height; only the rounding up differs.
    EXPECT_NEAR(smallest, std::ceil(exact * 0.5f), 1.0);
    EXPECT_NEAR(largest, std::ceil(exact * 2.0f), 1.0);
    EXPECT_LT(smallest, preferred);
    EXPECT_LT(preferred, largest);
    // Measuring at other scales must leave the caller's font at its own height.
    EXPECT_EQ(font.getHeight(), 20.0f);
}

TEST(TextMeasurement, EmptyTextIsZeroWide)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    // Starting at 7 proves that the call writes the zeros itself.
    int smallest = 7;
    int preferred = 7;
    int largest = 7;
    plinth::measureTextWidths({}, juce::Font(20.0f), smallest, preferred, largest, 0.666f, 1.333f);
    EXPECT_EQ(smallest, 0);
    EXPECT_EQ(preferred, 0);
    EXPECT_EQ(largest, 0);
}
