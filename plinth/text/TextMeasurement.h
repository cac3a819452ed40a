#pragma once

#include <juce_graphics/juce_graphics.h>

namespace plinth
{
/** Measures the text in the font at three heights, each width rounded up to whole pixels:
    preferred at the font's own height, smallest at height × smallestFactor and largest at
    height × largestFactor. An empty text gives 0 for all three; the font is not changed. */
void measureTextWidths(const juce::String& text, const juce::Font& font, int& smallest, int& preferred, int& largest,
                       float smallestFactor, float largestFactor);
} // namespace plinth
