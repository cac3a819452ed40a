#include "plinth/text/TextMeasurement.h"

#include <cmath>

namespace plinth
{
namespace
{
int widthAtHeight(const juce::String& text, const juce::Font& font, float height)
{
    return static_cast<int>(std::ceil(font.withHeight(height).getStringWidthFloat(text)));
}
} // namespace

void measureTextWidths(const juce::String& text, const juce::Font& font, int& smallest, int& preferred, int& largest,
                       float smallestFactor, float largestFactor)
{
    const float height = font.getHeight();
    preferred = static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
    smallest = widthAtHeight(text, font, height * smallestFactor);
    largest = widthAtHeight(text, font, height * largestFactor);
}
} // namespace plinth
