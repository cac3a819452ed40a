#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ormolay
{
/** An ARGB picture kept to be drawn at one place, opaque, as drawImageAt draws it with an opaque
    colour, with its rows read once into runs of opaque pixels and of partly transparent ones (a
    pixel of all zeros changes nothing and is skipped). Into the software renderer under a clip of
    whole-pixel rectangles the runs are written straight into the renderer's image: an opaque run is
    copied, a partly transparent one blended pixel by pixel as the renderer blends, so the pixels
    are the same as the renderer's, without its edge table for each picture. Elsewhere the renderer
    draws the picture. Pictures of the same pixels share one copy (a grid of alike widgets keeps one
    face for all, which stays in the processor's cache as they are drawn). Message thread. */
class KeptPixels
{
public:
    /** The picture (ARGB), drawn with its top left at the position in the context's coordinates. */
    KeptPixels(const juce::Image& picture, juce::Point<int> position);

    juce::Rectangle<int> getBounds() const noexcept { return pixels->image.getBounds() + position; }

    /** Whether write() may write into the context: the software renderer, moved by whole pixels
        only, painting into an ARGB or RGB image, clipped to rectangles (or to nothing). */
    static bool writesInto(juce::Graphics& g) noexcept;

    /** Writes what of the picture lies in the clip of a context that writesInto() accepts. */
    void write(juce::Graphics& g) const { writeOver(g, nullptr); }
    /** The same over an opaque colour instead of what the device holds: every pixel of the
        picture's bounds in the clip is written, as filling them with the colour and then writing
        the picture would, without reading the device. */
    void writeOver(juce::Graphics& g, juce::PixelARGB colour) const { writeOver(g, &colour); }
    /** Fills what of the rectangle (in the context's coordinates) lies in the clip of a context
        that writesInto() accepts with the opaque colour, as the renderer fills it. */
    static void fill(juce::Graphics& g, juce::Rectangle<int> rectangle, juce::PixelARGB colour);
    /** Draws what of the picture lies in the context's clip through the context, whose colour
        must be opaque. */
    void drawThrough(juce::Graphics& g) const;

private:
    struct Run
    {
        juce::uint16 start, end;
        bool opaque;
        /** An opaque run of one colour, written without reading the picture. */
        bool solid = false;
        juce::uint32 colour = 0;
    };
    struct Pixels
    {
        explicit Pixels(const juce::Image& picture);
        /** The runs of an opaque stretch of the row: of one colour where it is long, else copied. */
        void addOpaqueRuns(const juce::PixelARGB* row, int start, int end);

        juce::Image image;
        std::vector<Run> runs;
        /** Row y's runs are runs[rowStarts[y]] up to runs[rowStarts[y + 1]]. */
        std::vector<juce::uint32> rowStarts;
    };

    void writeOver(juce::Graphics& g, const juce::PixelARGB* beneath) const;

    /** The kept copy of pixels the same as the picture's, made when none is kept. */
    static std::shared_ptr<const Pixels> share(const juce::Image& picture);

    std::shared_ptr<const Pixels> pixels;
    juce::Point<int> position;
};
} // namespace ormolay
