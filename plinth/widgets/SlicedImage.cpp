#include "plinth/widgets/SlicedImage.h"

namespace plinth
{
namespace
{
struct Band
{
    int sourceStart = 0;
    int sourceSize = 0;
    int targetStart = 0;
    int targetSize = 0;
};

// The three bands along one axis: before the stretch position, the repeated pixel, and from the
// stretch position on. Without a stretch position the middle band scales the whole axis.
std::array<Band, 3> bandsOf(int imageSize, int targetSize, int stretch)
{
    const int extra = targetSize - imageSize;
    if (stretch < 0)
        return { Band {}, Band { 0, imageSize, 0, targetSize }, Band {} };
    return { Band { 0, stretch, 0, stretch }, Band { stretch, extra > 0 ? 1 : 0, stretch, extra },
             Band { stretch, imageSize - stretch, stretch + extra, imageSize - stretch } };
}

int toSource(int target, int stretch, int extra)
{
    if (stretch < 0 || target < stretch)
        return target;
    return target < stretch + extra ? stretch : target - extra;
}

// Draws the source piece into the target piece: unscaled when the sizes agree, scaled when the target
// is larger both ways, tiled along the one axis in which it is larger; otherwise not at all.
void drawPiece(juce::Graphics& g, const juce::Image& image, const Band& column, const Band& row,
               juce::Point<int> offset)
{
    const int sx = column.sourceStart, sy = row.sourceStart, sw = column.sourceSize, sh = row.sourceSize;
    const int tx = column.targetStart + offset.x, ty = row.targetStart + offset.y;
    const int tw = column.targetSize, th = row.targetSize;
    g.setOpacity(1.0f);
    if (sw == tw && sh == th)
        g.drawImage(image, tx, ty, tw, th, sx, sy, sw, sh);
    else if (tw > sw && th > sh)
        g.drawImage(image, tx, ty, tw, th, sx, sy, sw, sh);
    else if (tw > sw)
        for (int x = 0; x < tw; x += sw)
        {
            const int chunk = juce::jmin(sw, tw - x);
            g.drawImage(image, tx + x, ty, chunk, th, sx, sy, chunk, sh);
        }
    else if (th > sh)
        for (int y = 0; y < th; y += sh)
        {
            const int chunk = juce::jmin(sh, th - y);
            g.drawImage(image, tx, ty + y, tw, chunk, sx, sy, sw, chunk);
        }
}
} // namespace

void SlicedImage::setImage(const juce::Image& newImage, int newStretchRow, int newStretchColumn, bool duplicate)
{
    if (newImage != image)
    {
        image = newImage;
        if (duplicate)
            image.duplicateIfShared();
        width = getImageWidth();
        height = getImageHeight();
        dirty = true;
    }
    if (image.isValid())
        setStretchPositions(newStretchRow, newStretchColumn);
    else
        setStretchPositions(-1, -1);
}

bool SlicedImage::setStretchPositions(int newStretchRow, int newStretchColumn)
{
    if (newStretchRow != stretchRow || newStretchColumn != stretchColumn)
    {
        stretchRow = newStretchRow;
        stretchColumn = newStretchColumn;
        dirty = true;
    }
    return dirty;
}

bool SlicedImage::setSize(int newWidth, int newHeight)
{
    if (newWidth != width || newHeight != height)
    {
        width = newWidth;
        height = newHeight;
        dirty = true;
    }
    return dirty;
}

int SlicedImage::toSourceX(int x) const noexcept { return toSource(x, stretchColumn, getExtraWidth()); }

int SlicedImage::toSourceY(int y) const noexcept { return toSource(y, stretchRow, getExtraHeight()); }

void SlicedImage::render(juce::Graphics& g, const juce::AffineTransform& transform)
{
    lastTransform = transform;
    if (getImageWidth() == 0 || getImageHeight() == 0)
        return;
    const juce::Point<int> offset(juce::roundToInt(transform.getTranslationX()),
                                  juce::roundToInt(transform.getTranslationY()));
    g.saveState();
    for (const auto& row : bandsOf(getImageHeight(), height, stretchRow))
        for (const auto& column : bandsOf(getImageWidth(), width, stretchColumn))
            // A piece needs pixels to draw from and room to draw into.
            if (row.sourceSize > 0 && row.targetSize > 0 && column.sourceSize > 0 && column.targetSize > 0)
                drawPiece(g, image, column, row, offset);
    g.restoreState();
    if (!overlayColour.isTransparent())
        g.fillAll(overlayColour);
}

void SlicedImage::paint(juce::Graphics& g, const juce::AffineTransform& transform)
{
    if (!image.isValid())
        return;
    const bool opacityPositive = opacity > 0.0f;
    if (transform != lastTransform || overlayColour != lastOverlayColour || opacityPositive != lastOpacityPositive)
        dirty = true;
    lastOverlayColour = overlayColour;
    lastOpacityPositive = opacityPositive;
    if (width <= 0 || height <= 0)
        return; // no room for a cache
    if (cache.isValid() && cache.getWidth() == width && cache.getHeight() == height)
    {
        if (!dirty)
        {
            g.drawImageAt(cache, 0, 0);
            return;
        }
        cache.clear(cache.getBounds());
    }
    else
    {
        cache = juce::Image(juce::Image::ARGB, width, height, true, juce::NativeImageType());
        dirty = true;
    }
    {
        juce::Graphics cacheGraphics(cache);
        render(cacheGraphics, transform);
    }
    g.drawImageAt(cache, 0, 0);
    dirty = false;
}
std::unique_ptr<SlicedImage> SlicedImage::clone() const
{
    auto copy = std::make_unique<SlicedImage>();
    copy->image = image.isValid() ? image.createCopy() : juce::Image();
    copy->opacity = opacity;
    copy->overlayColour = overlayColour;
    copy->width = width;
    copy->height = height;
    copy->stretchColumn = stretchColumn;
    copy->stretchRow = stretchRow;
    return copy;
}
} // namespace plinth
