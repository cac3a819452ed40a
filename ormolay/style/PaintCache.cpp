#include "ormolay/style/PaintCache.h"

#include <cmath>
#include <cstring>

namespace ormolay
{
namespace
{
bool paintCacheEnabled = true;
int paintCacheFillDepth = 0;
} // namespace

/** Alpha of the pixels of a picture. */
struct PaintCacheAlpha
{
    explicit PaintCacheAlpha(const juce::Image& image) : data(image, juce::Image::BitmapData::readOnly) {}
    juce::uint8 at(int x, int y) const
    {
        return data.getLinePointer(y)[x * data.pixelStride + juce::PixelARGB::indexA];
    }
    /** 0 transparent, 2 opaque, 1 between. */
    int kindAt(int x, int y) const
    {
        const auto alpha = at(x, y);
        return alpha == 0 ? 0 : alpha == 255 ? 2 : 1;
    }
    bool rowIs(int kind, int y, int left, int right) const
    {
        for (int x = left; x < right; ++x)
            if (kindAt(x, y) != kind)
                return false;
        return true;
    }
    const juce::Image::BitmapData data;
};

namespace
{
/** The part's pixels in an image of their own: a piece that shared the whole picture's memory
    would keep it all and read it spread over the picture's rows. */
juce::Image compactCopy(const juce::Image& image, juce::Rectangle<int> part)
{
    juce::Image copy(juce::Image::ARGB, part.getWidth(), part.getHeight(), false, juce::SoftwareImageType());
    juce::Image shared(image);
    const juce::Image::BitmapData from(shared, part.getX(), part.getY(), part.getWidth(), part.getHeight(),
                                       juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(copy, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < part.getHeight(); ++y)
        std::memcpy(to.getLinePointer(y), from.getLinePointer(y),
                    static_cast<size_t>(part.getWidth() * from.pixelStride));
    return copy;
}
} // namespace

void PaintCache::setEnabled(bool shouldKeep) noexcept { paintCacheEnabled = shouldKeep; }
bool PaintCache::isEnabled() noexcept { return paintCacheEnabled; }

PaintCache::Filling::Filling() noexcept { ++paintCacheFillDepth; }
PaintCache::Filling::~Filling() { --paintCacheFillDepth; }

void PaintCache::clear()
{
    pieces.clear();
    seen = kept = false;
}

bool PaintCache::suits(juce::Graphics& g, int width, int height)
{
    if (!paintCacheEnabled || paintCacheFillDepth > 0 || width <= 0 || height <= 0
        || static_cast<juce::int64>(width) * height > maxPixels)
        return false;
    // A scaled context would draw the picture resampled, where painting draws at full detail.
    return std::abs(g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 1.0e-4f;
}

void PaintCache::cutPieces(const juce::Image& image)
{
    pieces.clear();
    const PaintCacheAlpha alpha(image);
    const int width = image.getWidth(), height = image.getHeight();

    // The painted part: the smallest rectangle holding every pixel that is not transparent.
    int left = width, right = 0, top = height, bottom = 0;
    for (int y = 0; y < height; ++y)
    {
        int first = 0;
        while (first < width && alpha.at(first, y) == 0)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (alpha.at(last, y) == 0)
            --last;
        left = juce::jmin(left, first), right = juce::jmax(right, last + 1);
        top = juce::jmin(top, y), bottom = y + 1;
    }
    if (left >= right || top >= bottom)
        return; // nothing painted
    cutPart(image, alpha, { left, top, right - left, bottom - top }, 0);
}

void PaintCache::cutPart(const juce::Image& image, const PaintCacheAlpha& alpha, juce::Rectangle<int> part, int depth)
{
    const auto origin = keptArea.getPosition();
    const auto area = [](juce::Rectangle<int> r) { return static_cast<juce::int64>(r.getWidth()) * r.getHeight(); };

    // The middle: from the centre, the widest run of one kind along the centre row, then as many
    // rows above and below as are of that kind along the run.
    juce::Rectangle<int> middle;
    const auto centre = part.getCentre();
    const int kind = alpha.kindAt(centre.x, centre.y);
    // A small part is not worth the extra draws.
    if (kind != 1 && depth == 0 && area(part) >= 256)
    {
        int l = centre.x, r = centre.x + 1;
        while (l > part.getX() && alpha.kindAt(l - 1, centre.y) == kind)
            --l;
        while (r < part.getRight() && alpha.kindAt(r, centre.y) == kind)
            ++r;
        int t = centre.y, b = centre.y + 1;
        while (t > part.getY() && alpha.rowIs(kind, t - 1, l, r))
            --t;
        while (b < part.getBottom() && alpha.rowIs(kind, b, l, r))
            ++b;
        middle = { l, t, r - l, b - t };
        if (area(middle) * 4 < area(part))
            middle = {};
    }
    if (middle.isEmpty())
    {
        pieces.push_back({ compactCopy(image, part), origin + part.getPosition() });
        return;
    }
    for (const auto band :
         { part.withBottom(middle.getY()), part.withTop(middle.getBottom()),
           juce::Rectangle<int>(part.getX(), middle.getY(), middle.getX() - part.getX(), middle.getHeight()),
           juce::Rectangle<int>(middle.getRight(), middle.getY(), part.getRight() - middle.getRight(),
                                middle.getHeight()) })
        if (!band.isEmpty())
            cutPart(image, alpha, band, depth + 1);
    if (kind == 2)
    {
        // Opaque pixels copy as they are: an RGB picture is drawn without blending.
        juce::Image opaque(juce::Image::RGB, middle.getWidth(), middle.getHeight(), false, juce::SoftwareImageType());
        {
            juce::Graphics og(opaque);
            og.drawImageAt(image.getClippedImage(middle), 0, 0);
        }
        pieces.push_back({ opaque, origin + middle.getPosition() });
    }
}

void PaintCache::drawPieces(juce::Graphics& g) const
{
    if (pieces.empty())
        return;
    // A repaint of a small part (a dial's) draws only what of each piece lies in it: the context
    // works on the whole of every image it is given.
    const auto clip = g.getClipBounds();
    // The pieces are drawn at the fill colour's opacity: opaque, whatever the context last took.
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(juce::Colours::black);
    for (const auto& piece : pieces)
    {
        const juce::Rectangle<int> whole(piece.position.x, piece.position.y, piece.image.getWidth(),
                                         piece.image.getHeight());
        const auto shown = whole.getIntersection(clip);
        if (shown.isEmpty())
            continue;
        if (shown == whole)
            g.drawImageAt(piece.image, whole.getX(), whole.getY());
        else
            g.drawImageAt(piece.image.getClippedImage(shown - whole.getPosition()), shown.getX(), shown.getY());
    }
}
} // namespace ormolay
