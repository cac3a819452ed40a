#include "ormolay/components/CoveredFill.h"

#include "ormolay/components/LayoutComponent.h"

#include "ormolay/components/StylableGenericComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/style/KeptPixels.h"
#include "ormolay/style/SoftwareTarget.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace ormolay
{
namespace
{
/** Marks the paints of its component that its parent's paint makes: JUCE paints a child through
    its cached image from the parent's paint only, not when the child alone is painted. */
class WithinParentMark : public juce::CachedComponentImage
{
public:
    explicit WithinParentMark(juce::Component& owner) : owner(owner) {}

    /** Whether the component is being painted within its parent's paint into the context. */
    bool paintsWithinParent(juce::Graphics& g) const noexcept { return context == &g.getInternalContext(); }

    void paint(juce::Graphics& g) override
    {
        const auto* outer = context;
        context = &g.getInternalContext();
        const juce::ScopeGuard restore { [&] { context = outer; } };
        owner.paintEntireComponent(g, false); // what painting within the parent does without a hook
    }
    bool invalidateAll() override { return true; }
    bool invalidate(const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

private:
    juce::Component& owner;
    const juce::LowLevelGraphicsContext* context = nullptr;
};

/** Rectangles of the device that what was painted so far may have painted into, found through
    the squares of a grid that they touch. */
class PaintedAreas
{
public:
    void reset(juce::Rectangle<int> newBounds)
    {
        bounds = newBounds;
        everything = false;
        rectangles.clear();
        columns = (bounds.getWidth() + square - 1) / square;
        const auto count = static_cast<size_t>(columns * ((bounds.getHeight() + square - 1) / square));
        for (auto& entries : squares)
            entries.clear();
        if (squares.size() < count)
            squares.resize(count);
    }

    void add(juce::Rectangle<int> rectangle)
    {
        rectangle = rectangle.getIntersection(bounds);
        if (rectangle.isEmpty() || everything)
            return;
        const auto index = static_cast<juce::uint32>(rectangles.size());
        rectangles.push_back(rectangle);
        forSquares(rectangle, [&](std::vector<juce::uint32>& entries) {
            entries.push_back(index);
            return false;
        });
    }

    /** What paints anywhere (turned, or with an effect that reaches past its bounds). */
    void addEverything() noexcept { everything = true; }

    bool overlaps(juce::Rectangle<int> rectangle) const
    {
        if (everything)
            return true;
        rectangle = rectangle.getIntersection(bounds);
        return !rectangle.isEmpty() && forSquares(rectangle, [&](const std::vector<juce::uint32>& entries) {
            for (const auto index : entries)
                if (rectangles[index].intersects(rectangle))
                    return true;
            return false;
        });
    }

private:
    static constexpr int square = 64;

    template <typename Visit>
    bool forSquares(juce::Rectangle<int> rectangle, Visit&& visit) const
    {
        const int left = (rectangle.getX() - bounds.getX()) / square;
        const int right = (rectangle.getRight() - 1 - bounds.getX()) / square;
        const int top = (rectangle.getY() - bounds.getY()) / square;
        const int bottom = (rectangle.getBottom() - 1 - bounds.getY()) / square;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (visit(const_cast<std::vector<juce::uint32>&>(squares[static_cast<size_t>(y * columns + x)])))
                    return true;
        return false;
    }

    juce::Rectangle<int> bounds;
    bool everything = false;
    int columns = 0;
    std::vector<juce::Rectangle<int>> rectangles;
    std::vector<std::vector<juce::uint32>> squares;
};

/** Gathers, on the device, the rectangles that the widgets of a tree cover when they are painted,
    in the order they are painted: a kept face's opaque middle, or, when nothing painted since the
    fill may have painted where the face lies, the face whole (it then fills beneath itself). A
    widget is painted clipped to its parents' bounds, and one faded, turned, given an effect or
    drawn from a cached image of its own may not cover what its face does. */
struct CoverWalk
{
    juce::Rectangle<int> device;
    std::vector<juce::Rectangle<int>>& covers;
    /** Where what was visited may have painted; none when no face is to be left out whole. */
    PaintedAreas* painted;
    std::vector<PaintCache*>& wholes;

    void mayPaint(juce::Rectangle<int> reach) const
    {
        if (painted != nullptr)
            painted->add(reach);
    }

    void visit(juce::Component& component, juce::Point<int> position, juce::Rectangle<int> within)
    {
        if (!component.isVisible())
            return;
        if (component.isTransformed() || component.getComponentEffect() != nullptr)
        {
            if (painted != nullptr)
                painted->addEverything();
            return;
        }
        const auto bounds = juce::Rectangle<int>(position.x, position.y, component.getWidth(), component.getHeight())
                                .getIntersection(within);
        // Where it and its children may paint: unclipped, anywhere its parent may.
        const auto reach = component.isPaintingUnclipped() ? within : bounds;
        if (component.getAlpha() < 1.0f
            || (component.getCachedComponentImage() != nullptr
                && dynamic_cast<const WithinParentMark*>(component.getCachedComponentImage()) == nullptr))
        {
            mayPaint(reach);
            return;
        }
        if (bounds.isEmpty())
            return;
        // Only these classes themselves: a class built on them may paint otherwise.
        PaintCache::Cover cover;
        bool paintsItself = true, paintsOverChildren = true;
        const auto& type = typeid(component);
        if (type == typeid(StylableGenericComponent))
        {
            auto& generic = static_cast<StylableGenericComponent&>(component);
            cover = generic.faceCover(position, device);
            paintsItself = cover.cache != nullptr || !generic.paintsNothingOfItsOwn();
            paintsOverChildren = generic.isFlashing();
        }
        else if (type == typeid(StylableImageButtonComponent))
        {
            cover = static_cast<StylableImageButtonComponent&>(component).faceCover(position, device);
            paintsOverChildren = false;
        }
        else if (type == typeid(LayoutComponent))
        {
            paintsItself = false; // a drop highlight, over its children
            paintsOverChildren = static_cast<LayoutComponent&>(component).isDropHighlightShown();
        }
        if (cover.cache != nullptr)
        {
            const auto whole = cover.whole + position;
            if (painted != nullptr && !whole.isEmpty() && bounds.contains(whole) && !painted->overlaps(whole))
            {
                covers.push_back(whole);
                wholes.push_back(cover.cache);
            }
            else if (const auto opaque = (cover.opaque + position).getIntersection(bounds); !opaque.isEmpty())
                covers.push_back(opaque);
        }
        if (paintsItself)
            mayPaint(reach);
        for (auto* child : component.getChildren())
            visit(*child, position + child->getPosition(), bounds);
        if (paintsOverChildren)
            mayPaint(reach);
    }
};

/** The faces left to fill beneath themselves, by the layout component whose paint ends their
    paint's (few at once: one for each page being painted). Each thread's own: painting is the
    message thread's, but a test or a tool may paint elsewhere. */
thread_local std::vector<std::pair<const juce::Component*, std::vector<PaintCache*>>> fillsBeneath;

/** Fills the rectangle of the image but the covers (which lie in it, sorted by their tops), band
    by band between the covers' tops and bottoms. */
template <typename Pixel>
void fillAround(juce::Image& image, juce::Rectangle<int> rectangle, const std::vector<juce::Rectangle<int>>& covers,
                juce::PixelARGB colour)
{
    const juce::Image::BitmapData dest(image, rectangle.getX(), rectangle.getY(), rectangle.getWidth(),
                                       rectangle.getHeight(), juce::Image::BitmapData::readWrite);
    const auto fillRow = [&](int y, int from, int to) {
        auto* pixel = reinterpret_cast<Pixel*>(dest.getPixelPointer(from - rectangle.getX(), y - rectangle.getY()));
        for (int x = from; x < to; ++x, ++pixel)
            pixel->set(colour);
    };
    std::vector<int> edges { rectangle.getY(), rectangle.getBottom() };
    for (const auto& cover : covers)
        edges.push_back(cover.getY()), edges.push_back(cover.getBottom());
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<juce::Range<int>> across;
    size_t firstOpen = 0; // the covers before it end above the band
    for (size_t band = 0; band + 1 < edges.size(); ++band)
    {
        const int top = edges[band], bottom = edges[band + 1];
        across.clear();
        while (firstOpen < covers.size() && covers[firstOpen].getBottom() <= top)
            ++firstOpen;
        for (size_t index = firstOpen; index < covers.size() && covers[index].getY() < bottom; ++index)
            if (covers[index].getBottom() > top) // then it spans the whole band
                across.push_back(covers[index].getHorizontalRange());
        std::sort(across.begin(), across.end(),
                  [](const auto& a, const auto& b) { return a.getStart() < b.getStart(); });
        for (int y = top; y < bottom; ++y)
        {
            int x = rectangle.getX();
            for (const auto& range : across)
            {
                if (range.getStart() > x)
                    fillRow(y, x, range.getStart());
                x = juce::jmax(x, range.getEnd());
            }
            if (x < rectangle.getRight())
                fillRow(y, x, rectangle.getRight());
        }
    }
}
} // namespace

void CoveredFill::markPaintsWithinParent(juce::Component& component)
{
    if (component.getCachedComponentImage() == nullptr)
        component.setCachedComponentImage(new WithinParentMark(component));
}

void CoveredFill::endOfChildren(const juce::Component& component)
{
    for (auto entry = fillsBeneath.begin(); entry != fillsBeneath.end();)
    {
        if (entry->first != &component)
        {
            ++entry;
            continue;
        }
        for (auto* cache : entry->second)
            cache->forgetFillBeneath();
        entry = fillsBeneath.erase(entry);
    }
}

bool CoveredFill::fill(juce::Graphics& g, juce::Component& component, juce::Rectangle<int> area, juce::Colour colour,
                       bool paintsOverFill)
{
    jassert(colour.isOpaque());
    if (static_cast<juce::int64>(area.getWidth()) * area.getHeight() < smallestArea || !KeptPixels::writesInto(g))
        return false;
    const auto& state = *SoftwareTarget::stateOf(g);
    const auto* clip = SoftwareTarget::rectanglesOf(state);
    if (clip == nullptr)
        return true; // nothing shows
    const auto origin = state.transform.offset;
    const auto device = state.getMaximumBounds();
    const auto onDevice = (area + origin).getIntersection(device);
    if (!onDevice.intersects(clip->getBounds()))
        return true;

    std::vector<juce::Rectangle<int>> covers;
    std::vector<PaintCache*> wholes;
    // Only what lies in the clip is painted.
    const auto painted = onDevice.getIntersection(clip->getBounds());
    // The later siblings are painted after this one only while the parent paints its children in
    // turn (not when this component alone is painted, as a snapshot of it does).
    const auto* mark = dynamic_cast<const WithinParentMark*>(component.getCachedComponentImage());
    auto* parent = component.getParentComponent();
    const bool withinParent =
        parent != nullptr && !component.isTransformed() && mark != nullptr && mark->paintsWithinParent(g);
    // A face fills beneath itself only where the paint of a layout component ends the paint of
    // what the walk visits, to drop the fills of faces that were not drawn.
    auto* holder = withinParent && !paintsOverFill ? dynamic_cast<LayoutComponent*>(parent) : nullptr;
    thread_local PaintedAreas areas;
    if (holder != nullptr)
        areas.reset(painted);
    CoverWalk walk { device, covers, holder != nullptr ? &areas : nullptr, wholes };
    for (auto* child : component.getChildren())
        walk.visit(*child, origin + child->getPosition(), painted);
    if (withinParent)
        for (int i = parent->getIndexOfChildComponent(&component) + 1; i < parent->getNumChildComponents(); ++i)
        {
            auto* sibling = parent->getChildComponent(i);
            walk.visit(*sibling, origin - component.getPosition() + sibling->getPosition(), painted);
        }

    auto target = state.image; // a transparency layer's image while one is open
    const auto pixel = colour.getPixelARGB();
    std::vector<juce::Rectangle<int>> inside;
    for (const auto& rectangle : *clip)
    {
        const auto part = rectangle.getIntersection(onDevice);
        if (part.isEmpty())
            continue;
        inside.clear();
        for (const auto& cover : covers)
            if (const auto shown = cover.getIntersection(part); !shown.isEmpty())
                inside.push_back(shown);
        std::sort(inside.begin(), inside.end(), [](const auto& a, const auto& b) { return a.getY() < b.getY(); });
        if (target.getFormat() == juce::Image::ARGB)
            fillAround<juce::PixelARGB>(target, part, inside, pixel);
        else
            fillAround<juce::PixelRGB>(target, part, inside, pixel);
    }
    for (auto* cache : wholes)
        cache->fillBeneathNextDraw(pixel, &g.getInternalContext());
    if (!wholes.empty())
        fillsBeneath.emplace_back(holder, std::move(wholes));
    return true;
}
} // namespace ormolay
