#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace ormolay
{
struct PaintCacheAlpha;

/** A picture painted once into an image and drawn from it again while its key holds: a
    component's face (background, text and border) at one size and state, or a painter's own
    part (a gradient, a slice-mapped picture at its destination size, a stroke, a line of text).
    The key is the owner's: the painters' change counters and whatever else the picture follows.
    A picture is kept from its second paint with the same key on, so that what changes at every
    paint costs nothing more. Only its painted part is drawn: the transparent margins are cut
    away, a transparent middle (a border's inside) is left out and an opaque middle is copied
    without blending. Where the context draws other than one image pixel per device pixel (a
    scaled context), while another picture is being kept, or with keeping switched off, the
    picture is painted straight into the context as before. Message thread. */
class PaintCache
{
public:
    using Key = std::array<juce::uint32, 8>;

    /** Paints through paintPicture, in the context's coordinates, into the context or into a
        transparent image of the area that is then drawn over the area. What the picture paints
        outside the area is lost once it is kept. */
    template <typename Paint>
    void draw(juce::Graphics& g, juce::Rectangle<int> area, const Key& newKey, Paint&& paintPicture)
    {
        if (!suits(g, area.getWidth(), area.getHeight()))
        {
            paintPicture(g);
            return;
        }
        if (kept && area == keptArea && newKey == key)
        {
            drawPieces(g);
            return;
        }
        if (!seen || area != keptArea || newKey != key)
        {
            // The first paint of a key paints as it is: a key that changes at every paint never
            // pays for an image.
            clear();
            seen = true;
            keptArea = area;
            key = newKey;
            paintPicture(g);
            return;
        }
        juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        {
            const Filling filling;
            juce::Graphics ig(image);
            ig.setOrigin(-area.getPosition());
            paintPicture(ig);
        }
        cutPieces(image);
        kept = true;
        drawPieces(g);
    }

    /** Forgets the picture (its memory goes). */
    void clear();
    bool holdsPicture() const noexcept { return kept; }

    /** On by default; switched off, every picture paints straight into its context (for
        comparing the two). */
    static void setEnabled(bool shouldKeep) noexcept;
    static bool isEnabled() noexcept;

    /** The largest picture kept, in pixels: a larger one is painted each time. */
    static constexpr int maxPixels = 2560 * 1600;

private:
    /** Counts the pictures being painted: a cache inside one paints straight into it. */
    struct Filling
    {
        Filling() noexcept;
        ~Filling();
    };
    struct Piece
    {
        juce::Image image;
        juce::Point<int> position;
    };

    static bool suits(juce::Graphics& g, int width, int height);
    void cutPieces(const juce::Image& image);
    /** Cuts the part into pieces: its middle of one kind (left out when transparent, copied when
        opaque) and the bands around it (depth 0), or the part whole. */
    void cutPart(const juce::Image& image, const PaintCacheAlpha& alpha, juce::Rectangle<int> part, int depth);
    void drawPieces(juce::Graphics& g) const;

    std::vector<Piece> pieces;
    juce::Rectangle<int> keptArea;
    Key key {};
    bool seen = false, kept = false;
};
} // namespace ormolay
