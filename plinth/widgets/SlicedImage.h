#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace plinth
{
/** Draws an image at another size without distorting its edges: the pixel column and row at the
    stretch positions are repeated to fill the extra width and height, the parts before them are
    drawn unchanged and the parts from them on are moved by the extra size. Without a stretch
    position an axis is scaled as a whole. The result is cached at the target size and rendered
    again only when something that shows changed. Message thread only. */
class SlicedImage
{
public:
    SlicedImage() = default;

    /** Takes the image when it is not the one held (compared by pixel data; with duplicate its
        pixels are copied when they are shared), the target size becoming its size; then stores
        the stretch positions (-1, none, for both without an image). */
    void setImage(const juce::Image& newImage, int stretchRow, int stretchColumn, bool duplicate);
    /** True when the cache must be rendered again. */
    bool setStretchPositions(int stretchRow, int stretchColumn);
    /** True when the cache must be rendered again. */
    bool setSize(int width, int height);
    void setOpacity(float newOpacity) noexcept { opacity = newOpacity; }
    void setOverlayColour(juce::Colour colour) noexcept { overlayColour = colour; }

    int getImageWidth() const noexcept { return image.isValid() ? image.getWidth() : 0; }
    int getImageHeight() const noexcept { return image.isValid() ? image.getHeight() : 0; }
    int getWidth() const noexcept { return image.isValid() ? width : 0; }
    int getHeight() const noexcept { return image.isValid() ? height : 0; }
    int getExtraWidth() const noexcept { return getWidth() - getImageWidth(); }
    int getExtraHeight() const noexcept { return getHeight() - getImageHeight(); }

    /** The image column drawn at target column x. */
    int toSourceX(int x) const noexcept;
    /** The image row drawn at target row y. */
    int toSourceY(int y) const noexcept;

    /** Draws the pieces at the target size, moved by the transform's translation, then the overlay
        colour over all of g. */
    void render(juce::Graphics& g, const juce::AffineTransform& transform);
    /** A copy for the caller with the same opacity, overlay colour, stretch positions and target
        size, and the image in pixels of its own (never shared with JUCE's image cache, which
        cannot be asked whether it holds them); its cache is rendered anew. */
    std::unique_ptr<SlicedImage> clone() const;
    /** Draws through the cache, rendering it first when needed. */
    void paint(juce::Graphics& g, const juce::AffineTransform& transform);

private:
    juce::Image image;
    float opacity = 1.0f;
    juce::Colour overlayColour;
    int width = 0;
    int height = 0;
    int stretchColumn = -1;
    int stretchRow = -1;
    juce::Image cache;
    juce::Colour lastOverlayColour;
    bool lastOpacityPositive = true;
    bool dirty = true;
    juce::AffineTransform lastTransform;

    JUCE_LEAK_DETECTOR(SlicedImage)
};
} // namespace plinth
