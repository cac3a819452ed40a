#include "ormolay/components/CoveredFill.h"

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

/** Gathers, on the device, the rectangles that the widgets of a tree cover with opaque pixels when
    they are painted: a widget is painted clipped to its parents' bounds, and one faded, turned,
    given an effect or drawn from a cached image of its own may not cover what its face does. */
struct CoverWalk
{
    juce::Rectangle<int> device;
    std::vector<juce::Rectangle<int>>& covers;

    void visit(juce::Component& component, juce::Point<int> position, juce::Rectangle<int> within)
    {
        if (!component.isVisible() || component.isTransformed() || component.getAlpha() < 1.0f
            || component.getComponentEffect() != nullptr
            || (component.getCachedComponentImage() != nullptr
                && dynamic_cast<const WithinParentMark*>(component.getCachedComponentImage()) == nullptr))
            return;
        const auto bounds = juce::Rectangle<int>(position.x, position.y, component.getWidth(), component.getHeight())
                                .getIntersection(within);
        if (bounds.isEmpty())
            return;
        // Only these classes themselves: a class built on them may paint otherwise.
        juce::Rectangle<int> cover;
        const auto& type = typeid(component);
        if (type == typeid(StylableGenericComponent))
            cover = static_cast<StylableGenericComponent&>(component).opaqueCover(position, device);
        else if (type == typeid(StylableImageButtonComponent))
            cover = static_cast<StylableImageButtonComponent&>(component).opaqueCover(position, device);
        cover = (cover + position).getIntersection(bounds);
        if (!cover.isEmpty())
            covers.push_back(cover);
        for (auto* child : component.getChildren())
            visit(*child, position + child->getPosition(), bounds);
    }
};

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

bool CoveredFill::fill(juce::Graphics& g, juce::Component& component, juce::Rectangle<int> area, juce::Colour colour)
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
    CoverWalk walk { device, covers };
    // Only what lies in the clip is painted.
    const auto painted = onDevice.getIntersection(clip->getBounds());
    for (auto* child : component.getChildren())
        walk.visit(*child, origin + child->getPosition(), painted);
    // The later siblings are painted after this one only while the parent paints its children in
    // turn (not when this component alone is painted, as a snapshot of it does).
    const auto* mark = dynamic_cast<const WithinParentMark*>(component.getCachedComponentImage());
    if (auto* parent = component.getParentComponent();
        parent != nullptr && !component.isTransformed() && mark != nullptr && mark->paintsWithinParent(g))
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
    return true;
}
} // namespace ormolay
