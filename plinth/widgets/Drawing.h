#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Free drawing functions on graphics contexts, images, colours and paths. The text widths of the
// font-scaled boxes are measured by plinth::measureTextWidths (plinth/text/TextMeasurement.h).

namespace plinth
{
/** The text on one line at the largest font height from the current height × maximumScale down to
    above × minimumScale (steps of 1) that fits the box; without a fit, the framework's text drawing
    with ellipsis. The context keeps the last font tried. */
void drawFittedText(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                    juce::Justification justification, float minimumScale, float maximumScale);

/** 1-pixel lines every second pixel from coordinate 0 over the clip area, in the colour at alpha. */
void drawScanLines(juce::Graphics& g, bool horizontal, juce::Colour colour, float alpha);

/** A framed grey gradient of the component's size with the text centred in bold. */
void drawPlaceholder(juce::Component& component, juce::Graphics& g, const juce::String& text);

/** Each of red, green and blue the rounded mean of the two; alpha the mean alpha. */
juce::Colour averageColours(juce::Colour first, juce::Colour second);

/** t below 0.5 darkens by (1 - 2t) × darkestAmount, t above 0.5 brightens by (2t - 1) × brightestAmount. */
juce::Colour shadeColour(juce::Colour colour, float darkestAmount, float brightestAmount, float t);

void fillTriangle(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c);

/** The triangle with its apex at (apexX, apexY) and its base the vertical segment at baseX from
    baseTopY to baseBottomY, filled only between the x limits. */
void fillClippedTriangle(juce::Graphics& g, float apexX, float baseX, float baseTopY, float apexY, float baseBottomY,
                         float leftLimit, float rightLimit);
/** The outline of what fillClippedTriangle fills. */
void strokeClippedTriangle(juce::Graphics& g, float apexX, float baseX, float baseTopY, float apexY, float baseBottomY,
                           float leftLimit, float rightLimit, float thickness);

/** Outlines dashed 4 on, 4 off, 1 pixel wide. */
void drawDashedTriangle(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c);
void drawDashedRectangle(juce::Graphics& g, float x, float y, float width, float height);

/** Source over destination with premultiplied alpha, for an ARGB destination; only the pixels that
    both images have. */
void compositeImageOver(juce::Image& destination, const juce::Image& source);

/** destination = source with every channel scaled by (256 - mask alpha) / 256: the mask's opaque
    parts are cut out. Only the pixels that all three images have. */
void cutOutMask(const juce::Image& source, const juce::Image& mask, juce::Image& destination);

/** Each pixel of an ARGB or RGB destination takes the source pixel that the rotation by angle
    (radians) about the pivot brings there, or transparent black from outside the source. */
void rotateImage(juce::Image& destination, const juce::Image& source, float angle, float pivotX, float pivotY);

/** Cuts rectangles that touch side by side at each other's edges, then merges the pieces that
    line up into as few rectangles as it can; the array's content is replaced. */
void consolidateRectangles(juce::Array<juce::Rectangle<int>>& rectangles);
} // namespace plinth
