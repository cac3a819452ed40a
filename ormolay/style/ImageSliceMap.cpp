/*
 * Cuts a picture into a grid of 25 cells and draws each one into its place in a destination area.
 * set() computes the source cells and has to run again when the picture's size changes; layOut()
 * computes the matching destinations. Both lists run row by row, so one index pairs a source with
 * its destination. Images keep their fixed cells at full size, while drawables have theirs shrunk
 * to fit.
 */
#include "ormolay/style/ImageSliceMap.h"

#include <cmath>

namespace ormolay
{
void ImageSliceMap::set(const LayoutIntArray& newMap, int pictureWidth, int pictureHeight)
{
    map = newMap;
    // Cuts at 10, 40, 60 and 90 in a picture 100 wide give columns of 10, 30, 20, 30 and 10. Cuts
    // out of order give a negative size, which the draw methods skip.
    const int columnEdges[6] = { 0, map.get(0), map.get(1), map.get(2), map.get(3), pictureWidth };
    const int rowEdges[6] = { 0, map.get(4), map.get(5), map.get(6), map.get(7), pictureHeight };
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            cells[static_cast<size_t>(row * 5 + column)] = { columnEdges[column], rowEdges[row],
                                                             columnEdges[column + 1] - columnEdges[column],
                                                             rowEdges[row + 1] - rowEdges[row] };
}

std::array<juce::Rectangle<float>, 25> ImageSliceMap::layOut(juce::Rectangle<float> area, bool shrinkFixedCells) const
{
    // Fixed sizes from row 0 (widths) and column 0 (heights).
    float fixedWidths[3] = { static_cast<float>(getCell(0, 0).getWidth()), static_cast<float>(getCell(2, 0).getWidth()),
                             static_cast<float>(getCell(4, 0).getWidth()) };
    float fixedHeights[3] = { static_cast<float>(getCell(0, 0).getHeight()),
                              static_cast<float>(getCell(0, 2).getHeight()),
                              static_cast<float>(getCell(0, 4).getHeight()) };
    const float w = area.getWidth();
    const float h = area.getHeight();
    if (shrinkFixedCells)
    {
        // A drawable's fixed cells shrink by one factor per axis so that they fit; one pass
        // suffices because each axis is scaled on its own.
        const auto shrinkToFit = [](float(&sizes)[3], float available) {
            const float total = sizes[0] + sizes[1] + sizes[2];
            if (total <= available || total <= 0.0f)
                return;
            // Fixed sizes 10, 20 and 10 in a space of 30 have a factor of 0.75 and become 7, 15
            // and 8. The first two are rounded down and the last takes the remainder, so the sum
            // is exactly the space.
            const float factor = juce::jmax(0.0f, available) / total;
            sizes[0] = std::floor(sizes[0] * factor);
            sizes[1] = std::floor(sizes[1] * factor);
            sizes[2] = juce::jmax(0.0f, available) - sizes[0] - sizes[1];
        };
        shrinkToFit(fixedWidths, w);
        shrinkToFit(fixedHeights, h);
    }
    // The centre column is centred in the area, whatever the outer columns measure: 10, 20 and 30
    // in a width of 100 give stretches of 30 and 10. In a space too small for unshrunk cells the
    // stretches turn negative, so they are skipped and the fixed cells overlap.
    const float s1 = std::trunc(w * 0.5f - fixedWidths[0] - fixedWidths[1] * 0.5f);
    const float s3 = w - fixedWidths[0] - fixedWidths[1] - fixedWidths[2] - s1;
    // Rows differ from columns: the spare height is halved, so unequal outer rows move the centre.
    // Heights of 10, 20 and 30 in 100 give two stretches of 20 and a centre row from 30 to 50.
    const float m = h - fixedHeights[0] - fixedHeights[1] - fixedHeights[2];
    // Truncating keeps the cell edges on whole pixels when the area is whole; an odd spare pixel
    // goes to the second stretch.
    const float t1 = std::trunc(m * 0.5f);
    const float t3 = m - t1;
    const float x = area.getX();
    const float y = area.getY();
    const float columnX[5] = { x, x + fixedWidths[0], x + fixedWidths[0] + s1, x + fixedWidths[0] + s1 + fixedWidths[1],
                               x + w - fixedWidths[2] };
    const float columnW[5] = { fixedWidths[0], s1, fixedWidths[1], s3, fixedWidths[2] };
    const float rowY[5] = { y, y + fixedHeights[0], y + fixedHeights[0] + t1,
                            y + fixedHeights[0] + t1 + fixedHeights[1], y + h - fixedHeights[2] };
    const float rowH[5] = { fixedHeights[0], t1, fixedHeights[1], t3, fixedHeights[2] };

    std::array<juce::Rectangle<float>, 25> destinations;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
        {
            const auto cell = getCell(column, row);
            const bool stretchColumn = column == 1 || column == 3;
            const bool stretchRow = row == 1 || row == 3;
            // Fixed dimensions keep the cell's own source size (scaled when shrinking applied).
            float cellWidth = stretchColumn ? columnW[column] : static_cast<float>(cell.getWidth());
            float cellHeight = stretchRow ? rowH[row] : static_cast<float>(cell.getHeight());
            if (shrinkFixedCells)
            {
                if (!stretchColumn)
                    cellWidth = columnW[column];
                if (!stretchRow)
                    cellHeight = rowH[row];
            }
            destinations[static_cast<size_t>(row * 5 + column)] = { columnX[column], rowY[row], cellWidth, cellHeight };
        }
    return destinations;
}

void ImageSliceMap::drawImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area) const
{
    if (!image.isValid())
        return;
    const auto destinations = layOut(area.toFloat(), false);
    for (size_t index = 0; index < 25; ++index)
    {
        const auto cell = cells[index];
        // The area and the fixed sizes are whole numbers, so this converts the type without moving
        // an edge.
        const auto destination = destinations[index].toNearestInt();
        if (cell.getWidth() <= 0 || cell.getHeight() <= 0 || destination.getWidth() <= 0
            || destination.getHeight() <= 0)
            continue;
        g.drawImage(image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                    cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight());
    }
}

void ImageSliceMap::drawDrawable(juce::Graphics& g, const juce::Drawable& drawable, juce::Rectangle<int> area,
                                 float alpha) const
{
    const auto destinations = layOut(area.toFloat(), true);
    for (size_t index = 0; index < 25; ++index)
    {
        const auto cell = cells[index].toFloat();
        const auto destination = destinations[index];
        // Also keeps a zero cell size out of the divisions below.
        if (destination.getWidth() <= 0.0f || destination.getHeight() <= 0.0f || cell.getWidth() <= 0.0f
            || cell.getHeight() <= 0.0f)
            continue;
        // Restores the clip after each cell. Clip regions only ever shrink, so without this the
        // second cell would be cut to the first one's area.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(destination.getSmallestIntegerContainer());
        // Moves the cell's corner to the origin, scales, then moves it into place. For a cell from
        // 10 to 40 drawn 60 wide at 10, the source point 25 becomes 15, then 30, then 40.
        const auto transform =
            juce::AffineTransform::translation(-cell.getX(), -cell.getY())
                .scaled(destination.getWidth() / cell.getWidth(), destination.getHeight() / cell.getHeight())
                .translated(destination.getX(), destination.getY());
        // The whole drawable is drawn for each cell that is not skipped, and the clip lets only
        // that cell's part through.
        drawable.draw(g, alpha, transform);
    }
}
} // namespace ormolay
