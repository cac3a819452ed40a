#pragma once

#include "ormolay/style/KeptPixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace ormolay
{
struct PaintCacheAlpha;

/** A picture painted once into an image and drawn from it again while its key holds: a
    component's face (background, text and border) at one size and state, or a painter's own
    part (a gradient, a slice-mapped picture at its destination size, a stroke, a line of text).
    The key is the owner's: the painters' change counters and whatever else the picture follows.
    A picture is kept from its second paint with the same key and at the same place on the device
    on, so that what changes at every paint costs nothing more. It is painted where it lies on the
    device, as painting straight would paint it: the renderer rasterises an outline or a glyph at
    its device position, so the same shape covers its edge pixels a little differently elsewhere.
    Only its painted part is drawn: the transparent margins are cut away, a transparent middle (a
    border's inside) is left out and an opaque middle is copied without blending. Where the context
    is not the software renderer moved by whole pixels (a scaled or rotated context), while another
    picture is being kept, or with keeping switched off, the picture is painted straight into the
    context as before. Message thread. */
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
        const auto beneath = takeFillBeneath(g);
        juce::Point<int> origin;
        juce::Rectangle<int> device;
        if (!suits(g, area, origin, device))
        {
            fillBeneath(g, area, beneath);
            paintPicture(g);
            return;
        }
        // Where the device ends inside the area, the picture is cut there.
        const auto shown = area.getIntersection(device - origin);
        const bool same = area == keptArea && newKey == key && origin == keptOrigin && shown == keptShown;
        if (kept && same)
        {
            drawPieces(g, beneath);
            return;
        }
        fillBeneath(g, area, beneath);
        if (!seen || !same)
        {
            // The first paint of a key paints as it is: a key that changes at every paint never
            // pays for an image.
            clear();
            seen = true;
            keptArea = area;
            keptOrigin = origin;
            keptShown = shown;
            key = newKey;
            paintPicture(g);
            return;
        }
        juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        {
            const Filling filling;
            juce::Graphics ig(placedOnDevice(image, origin + area.getPosition()));
            ig.setOrigin(origin);
            ig.reduceClipRegion(shown);
            paintPicture(ig);
        }
        cutPieces(image);
        kept = true;
        drawPieces(g, nullptr);
    }

    /** What the next draw() of an area covers, in the context's coordinates. */
    struct Cover
    {
        /** What it covers with opaque pixels: the kept picture's opaque middle. */
        juce::Rectangle<int> opaque;
        /** What it writes whole when it is asked to fill beneath the picture first
            (fillBeneathNextDraw): the part of the area on the device. */
        juce::Rectangle<int> whole;
        PaintCache* cache = nullptr;
    };

    /** What the next draw() of the area with the key, its context's origin at the position on a
        device of the bounds, covers: nothing when the picture would be painted afresh. */
    Cover cover(juce::Rectangle<int> area, const Key& newKey, juce::Point<int> origin,
                juce::Rectangle<int> device) noexcept;

    /** Has the next draw() into the context fill the whole area with the opaque colour first and
        draw the picture over it, as a plain fill made earlier beneath it would show: a fill that
        left the area out for it. The picture's partly transparent pixels are then blended over the
        colour without reading the device, and its transparent ones take the colour. A later draw
        into another context fills nothing; forgetFillBeneath() drops the request. */
    void fillBeneathNextDraw(juce::PixelARGB colour, const juce::LowLevelGraphicsContext* context) noexcept;
    void forgetFillBeneath() noexcept { pendingContext = nullptr; }

    /** Forgets the picture (its memory goes). */
    void clear();
    bool holdsPicture() const noexcept { return kept; }

    /** On by default (off when the process starts with TARVELION_PAINT_CACHE=0); switched off,
        every picture paints straight into its context (for comparing the two). */
    static void setEnabled(bool shouldKeep) noexcept;
    static bool isEnabled() noexcept;
    /** Whether a picture is being painted to be kept at this moment (what paints now goes into it,
        not into the context's device). */
    static bool isFilling() noexcept;

    /** The largest picture kept, in pixels: a larger one is painted each time. */
    static constexpr int maxPixels = 2560 * 1600;

    /** A context for a window's repaint of a part of itself (what the look and feel's
        createGraphicsContext makes) that paints in the window's own coordinates, wherever the
        part lies: a partial repaint then rasterises each shape where a full one does, so both
        give the same pixels and a picture kept in one fits the other. */
    static std::unique_ptr<juce::LowLevelGraphicsContext>
    createWindowContext(const juce::Image& image, juce::Point<int> origin, const juce::RectangleList<int>& clip);

    /** An image whose pixels are those of the given one, as if it lay at the position within a
        larger image: a context painting into it paints at device coordinates that start at
        the position. Only the given image's pixels may be painted (clip the context to them). */
    static juce::Image placedOnDevice(const juce::Image& image, juce::Point<int> position);

private:
    /** Counts the pictures being painted: a cache inside one paints straight into it. */
    struct Filling
    {
        Filling() noexcept;
        ~Filling();
    };
    /** Whether a picture of the area may be kept in the context, where the context's origin lies
        on its device and the device's bounds. */
    static bool suits(juce::Graphics& g, juce::Rectangle<int> area, juce::Point<int>& origin,
                      juce::Rectangle<int>& device);
    /** The colour to fill beneath this draw with, taken from the request for the context. */
    const juce::PixelARGB* takeFillBeneath(juce::Graphics& g) noexcept;
    /** Fills the area with the colour through the context (when there is one). */
    static void fillBeneath(juce::Graphics& g, juce::Rectangle<int> area, const juce::PixelARGB* colour);
    void cutPieces(const juce::Image& image);
    /** Cuts the part into pieces: its middle of one kind (left out when transparent, copied when
        opaque) and the bands around it (depth 0), or the part whole. */
    void cutPart(const juce::Image& image, const PaintCacheAlpha& alpha, juce::Rectangle<int> part, int depth);
    /** Draws the pieces, over the colour filled beneath them when there is one. */
    void drawPieces(juce::Graphics& g, const juce::PixelARGB* beneath) const;

    std::vector<KeptPixels> pieces;
    /** What of the shown part no piece covers (the transparent margins and middle), in the
        context's coordinates. */
    std::vector<juce::Rectangle<int>> gaps;
    /** The colour asked for by fillBeneathNextDraw(), while pendingContext is set. */
    juce::PixelARGB pendingColour;
    juce::PixelARGB takenColour;
    const juce::LowLevelGraphicsContext* pendingContext = nullptr;
    juce::Rectangle<int> keptArea;
    /** The device position of the context's origin when the picture was painted. */
    juce::Point<int> keptOrigin;
    /** The part of the area within the device then. */
    juce::Rectangle<int> keptShown;
    /** The kept picture's opaque middle, in the area's coordinates, copied as it is. */
    juce::Rectangle<int> opaqueMiddle;
    Key key {};
    bool seen = false, kept = false;
};
} // namespace ormolay
