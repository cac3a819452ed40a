#include "ormolay/style/PaintCache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ormolay
{
namespace
{
/** TARVELION_PAINT_CACHE=0 starts the process with keeping off: engine/bench/paint-pixels runs the
    program both ways and compares the screens. */
bool paintCacheEnabled = [] {
    const char* setting = std::getenv("TARVELION_PAINT_CACHE");
    return setting == nullptr || std::strcmp(setting, "0") != 0;
}();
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
/** Reads where a software renderer's origin lies on its device: the renderer keeps it in its
    state, which it shows only to the classes built on it. */
struct PaintCacheRendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    static const juce::RenderingHelpers::TranslationOrTransform&
    transformOf(juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return (renderer.*(&PaintCacheRendererState::stack))->transform;
    }
    static juce::Rectangle<int> deviceBoundsOf(juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return (renderer.*(&PaintCacheRendererState::stack))->getMaximumBounds();
    }
};

/** Another image's pixels presented as if that image lay at a position within a larger one. The
    pointers it hands out for pixels outside the other image are never dereferenced: a context
    painting into it is clipped to those pixels. */
class PaintCachePlacedPixels : public juce::ImagePixelData
{
public:
    PaintCachePlacedPixels(const juce::Image& pixels, juce::Point<int> placeOnDevice)
        : juce::ImagePixelData(pixels.getFormat(), pixels.getWidth() + placeOnDevice.x,
                               pixels.getHeight() + placeOnDevice.y),
          inner(pixels), place(placeOnDevice)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(this));
    }
    Ptr clone() override { return new PaintCachePlacedPixels(inner.createCopy(), place); }
    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }
    void initialiseBitmapData(juce::Image::BitmapData& bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        inner.getPixelData()->initialiseBitmapData(bitmap, 0, 0, mode);
        // Address arithmetic on integers: the pointer may lie before the pixels.
        const auto offset = static_cast<std::intptr_t>(x - place.x) * bitmap.pixelStride
                            + static_cast<std::intptr_t>(y - place.y) * bitmap.lineStride;
        bitmap.data = reinterpret_cast<juce::uint8*>(reinterpret_cast<std::intptr_t>(bitmap.data) + offset);
        bitmap.size =
            static_cast<size_t>(juce::jmax<std::intptr_t>(0, static_cast<std::intptr_t>(bitmap.size) - offset));
    }

private:
    juce::Image inner;
    const juce::Point<int> place;
};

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
bool PaintCache::isFilling() noexcept { return paintCacheFillDepth > 0; }

PaintCache::Filling::Filling() noexcept { ++paintCacheFillDepth; }
PaintCache::Filling::~Filling() { --paintCacheFillDepth; }

void PaintCache::clear()
{
    pieces.clear();
    gaps.clear();
    opaqueMiddle = {};
    seen = kept = false;
}

PaintCache::Cover PaintCache::cover(juce::Rectangle<int> area, const Key& newKey, juce::Point<int> origin,
                                    juce::Rectangle<int> device) noexcept
{
    // The conditions under which draw() draws the kept pieces again.
    if (!kept || !paintCacheEnabled || paintCacheFillDepth > 0)
        return {};
    const auto shown = area.getIntersection(device - origin);
    const bool same = area == keptArea && newKey == key && origin == keptOrigin && shown == keptShown;
    if (!same)
        return {};
    return { opaqueMiddle, keptShown, this };
}

void PaintCache::fillBeneathNextDraw(juce::PixelARGB colour, const juce::LowLevelGraphicsContext* context) noexcept
{
    pendingColour = colour;
    pendingContext = context;
}

const juce::PixelARGB* PaintCache::takeFillBeneath(juce::Graphics& g) noexcept
{
    if (pendingContext == nullptr)
        return nullptr;
    const bool here = pendingContext == &g.getInternalContext();
    pendingContext = nullptr;
    if (!here)
        return nullptr;
    takenColour = pendingColour;
    return &takenColour;
}

void PaintCache::fillBeneath(juce::Graphics& g, juce::Rectangle<int> area, const juce::PixelARGB* colour)
{
    if (colour == nullptr)
        return;
    const juce::Graphics::ScopedSaveState state(g);
    g.setColour(juce::Colour(*colour));
    g.fillRect(area);
}

bool PaintCache::suits(juce::Graphics& g, juce::Rectangle<int> area, juce::Point<int>& origin,
                       juce::Rectangle<int>& device)
{
    if (!paintCacheEnabled || paintCacheFillDepth > 0 || area.isEmpty()
        || static_cast<juce::int64>(area.getWidth()) * area.getHeight() > maxPixels)
        return false;
    // A scaled or turned context would draw the picture resampled, where painting draws at full
    // detail; another renderer's device is not known.
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (renderer == nullptr)
        return false;
    const auto& transform = PaintCacheRendererState::transformOf(*renderer);
    if (!transform.isOnlyTranslated)
        return false;
    origin = transform.offset;
    device = PaintCacheRendererState::deviceBoundsOf(*renderer);
    return origin.x + area.getX() >= 0 && origin.y + area.getY() >= 0;
}

juce::Image PaintCache::placedOnDevice(const juce::Image& image, juce::Point<int> position)
{
    jassert(position.x >= 0 && position.y >= 0);
    return juce::Image(new PaintCachePlacedPixels(image, position));
}

std::unique_ptr<juce::LowLevelGraphicsContext>
PaintCache::createWindowContext(const juce::Image& image, juce::Point<int> origin, const juce::RectangleList<int>& clip)
{
    // A window's repaint paints its part (at -origin in the window) into an image of the part's
    // size, moved by origin.
    if (origin.x > 0 || origin.y > 0 || image.isNull())
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(image, origin, clip);
    // Each part goes one column further right, within the image (that column is painted but not
    // shown): the renderer stops a clip to an outline that reaches past the clip's right edge 1/256
    // of a pixel short of it, so the part's last column would show what a full repaint does not.
    const juce::Rectangle<int> device(0, 0, image.getWidth() - origin.x, image.getHeight() - origin.y);
    juce::RectangleList<int> inWindow;
    for (const auto& part : clip)
        inWindow.add((part - origin).withTrimmedRight(-1).getIntersection(device));
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(placedOnDevice(image, -origin), juce::Point<int>(),
                                                                    inWindow);
}

void PaintCache::cutPieces(const juce::Image& image)
{
    pieces.clear();
    gaps.clear();
    opaqueMiddle = {};
    const juce::ScopeGuard findGaps { [this] {
        juce::RectangleList<int> left(keptShown);
        for (const auto& piece : pieces)
            left.subtract(piece.getBounds());
        gaps.assign(left.begin(), left.end());
    } };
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
        pieces.emplace_back(compactCopy(image, part), origin + part.getPosition());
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
        pieces.emplace_back(compactCopy(image, middle), origin + middle.getPosition()); // copied as it is
        opaqueMiddle = middle + origin;
    }
}

void PaintCache::drawPieces(juce::Graphics& g, const juce::PixelARGB* beneath) const
{
    if (KeptPixels::writesInto(g))
    {
        if (beneath != nullptr)
        {
            for (const auto& gap : gaps)
                KeptPixels::fill(g, gap, *beneath);
            for (const auto& piece : pieces)
                piece.writeOver(g, *beneath);
            return;
        }
        for (const auto& piece : pieces)
            piece.write(g);
        return;
    }
    if (beneath != nullptr)
        fillBeneath(g, keptShown, beneath);
    if (pieces.empty())
        return;
    // The pieces are drawn at the fill colour's opacity: opaque, whatever the context last took.
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(juce::Colours::black);
    for (const auto& piece : pieces)
        piece.drawThrough(g);
}
} // namespace ormolay
