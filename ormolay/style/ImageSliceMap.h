#pragma once

#include "ormolay/style/LayoutProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ormolay
{
/** A picture cut into 5 x 5 cells by four vertical cuts (X1..X4) and four horizontal ones
    (Y1..Y4), in picture units. Columns and rows 0, 2 and 4 keep their size; 1 and 3 stretch, so
    that corners and centre stay intact at any destination size. Message thread. */
class ImageSliceMap
{
public:
    ImageSliceMap() = default;

    /** Copies the cut positions (missing ones read as 0; out-of-order cuts give empty cells) and
        computes the cells of a picture of the size given. */
    void set(const LayoutIntArray& newMap, int pictureWidth, int pictureHeight);

    /** Draws the image by cells into the area at the context's current opacity. */
    void drawImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area) const;
    /** Draws the drawable by cells, each through a transform mapping its source cell onto its
        destination; fixed cells that do not fit are scaled down first. */
    void drawDrawable(juce::Graphics& g, const juce::Drawable& drawable, juce::Rectangle<int> area, float alpha) const;

    /** Cell (column, row) of the source picture. */
    juce::Rectangle<int> getCell(int column, int row) const { return cells[static_cast<size_t>(row * 5 + column)]; }
    /** The 25 destination rectangles for an area, row by row (widths and heights may be <= 0). */
    std::array<juce::Rectangle<float>, 25> layOut(juce::Rectangle<float> area, bool shrinkFixedCells) const;
    const LayoutIntArray& getMap() const noexcept { return map; }

private:
    std::array<juce::Rectangle<int>, 25> cells {};
    LayoutIntArray map;
};
} // namespace ormolay
