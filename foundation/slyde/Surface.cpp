/*
 * Gives any JUCE component a surface, through which its orientation, mode and text style are set
 * and announced. Surface::of returns the component itself when its class is a surface, else looks
 * in a shared map and creates a ComponentSurface on a miss. Style lookup climbs from parent to
 * parent until a surface holds a style of its own, so children follow their ancestors without
 * keeping copies. A ComponentSurface and its component die together, whichever of the two is
 * deleted first.
 */
#include "foundation/slyde/Surface.h"

#include "plinth/widgets/ComponentUtilities.h"

#include <map>

namespace slyde
{
namespace
{
// Message thread only, as every surface.
int surfacesMade = 0;

// Entries do not own anything: the ComponentSurface constructor adds its own and the destructor
// erases it.
std::map<const juce::Component*, ComponentSurface*>& componentSurfaces()
{
    static std::map<const juce::Component*, ComponentSurface*> surfaces;
    return surfaces;
}
} // namespace

bool ImageList::haveSameSize() const
{
    for (const auto& image : images)
        if (image.getWidth() != getWidth() || image.getHeight() != getHeight())
            return false;
    return true;
}

void ImageAnchorable::drawAnchor(juce::Graphics& g, const juce::Rectangle<int>& area, int32_t state)
{
    // States beyond the list draw nothing: with two images, 2 and 3 leave the area untouched.
    if (images == nullptr || state < 0 || state >= images->size())
        return;
    const juce::Image& image = (*images)[state];
    // Proportions are kept: a 32 x 16 image in a 100 x 100 area is scaled by 3.125 to 100 x 50,
    // starting 25 pixels down.
    const auto placed = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                            .appliedTo(image.getBounds().toFloat(), area.toFloat())
                            .toNearestInt();
    g.drawImage(image, placed.getX(), placed.getY(), placed.getWidth(), placed.getHeight(), 0, 0, image.getWidth(),
                image.getHeight(), false);
}

void Orientation::step(int& x, int& y, int dx, int dy) const noexcept
{
    switch (kind)
    {
        case topToBottom: y += dy; break;
        case bottomToTop: y -= dy; break;
        case leftToRight: x += dx; break;
        case rightToLeft: x -= dx; break;
    }
}

void Orientation::drawLine(juce::Graphics& g, int width, int height, int position) const
{
    if (isVertical())
        g.fillRect(position, 0, 1, height);
    else
        g.fillRect(0, position, width, 1);
}

Surface::Surface() : name("surface" + juce::String(surfacesMade++)) {}

Surface::~Surface() = default;

void Surface::drawAnchor(juce::Graphics& g, const juce::Rectangle<int>& area, int32_t)
{
    plinth::drawComponentSnapshot(*getComponent(), g, area, juce::RectanglePlacement::centred);
}

void Surface::setOrientation(Orientation newOrientation)
{
    if (newOrientation == orientation)
        return;
    // Stored first, so that a layout run by orientationChanged already sees the new orientation.
    orientation = newOrientation;
    orientationChanged();
    listeners.notify(
        this,
        core::UnaryNotification<Surface, SurfaceListener, Orientation, &SurfaceListener::surfaceOrientationChanged>(
            orientation));
}

// next() always differs from the current orientation, so this always notifies.
void Surface::cycleOrientation() { setOrientation(orientation.next()); }

void Surface::setMode(int newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    // Called directly because a mode change leaves the bounds alone, so JUCE would not lay the
    // component out by itself.
    getComponent()->resized();
    getComponent()->repaint();
}

void Surface::paintSurface(juce::Graphics&, const Style&) {}

void Surface::orientationChanged() { getComponent()->resized(); }

Surface* Surface::of(juce::Component* component)
{
    if (component == nullptr)
        return nullptr;
    if (auto* surface = dynamic_cast<Surface*>(component))
        return surface;
    if (auto* surface = ComponentSurface::find(component))
        return surface;
    // The constructor enters the surface in the map, so the next call for this component finds it.
    return new ComponentSurface(*component); // deleted with the component
}

Surface* Surface::getParentSurface() const { return of(getComponent()->getParentComponent()); }

const Style& Surface::getStyle() const
{
    // Climbing has a side effect: each plain parent passed on the way gets a ComponentSurface.
    for (const Surface* s = this; s != nullptr; s = s->getParentSurface())
        if (s->style != nullptr)
            return *s->style;
    return Style::getDefault();
}

void Surface::setStyle(const Style& newStyle)
{
    // From here on the surface no longer inherits, even if the given style equals the effective
    // one and the function returns below.
    if (style == nullptr)
        style = std::make_unique<Style>(getStyle());
    if (!(*style != newStyle))
        return;
    *style = newStyle;
    notifyStyleChanged(getComponent());
    getComponent()->repaint();
    listeners.notify(
        this, core::UnaryNotification<Surface, SurfaceListener, const Style&, &SurfaceListener::surfaceStyleChanged>(
                  newStyle));
}

void Surface::resetStyle()
{
    // Ends the life of any reference getStyle gave to this style; the getStyle call below then
    // yields the inherited one for the listeners.
    style.reset();
    getComponent()->repaint();
    listeners.notify(
        this, core::UnaryNotification<Surface, SurfaceListener, const Style&, &SurfaceListener::surfaceStyleChanged>(
                  getStyle()));
}

void Surface::addSurface(Surface& other) { getComponent()->addAndMakeVisible(other.getComponent()); }

void Surface::removeSurface(Surface& other) { getComponent()->removeChildComponent(other.getComponent()); }

juce::Rectangle<int> Surface::getLocalBounds() const { return getComponent()->getLocalBounds(); }

void Surface::paintNameAndFrame(juce::Graphics& g, const Style& s)
{
    // Drawn first because it also sets the graphics colour, which the outline then uses.
    s.draw(g, getAnchorName(), getLocalBounds());
    g.drawRect(0, 0, getWidth(), getHeight(), 1);
}

void Surface::notifyStyleChanged(juce::Component* component)
{
    // Walks the live child array, so a styleChanged called from here must not add or remove
    // siblings.
    for (auto* child : component->getChildren())
        notifyStyleChanged(child);
    if (auto* surface = dynamic_cast<Surface*>(component))
        surface->styleChanged();
}

// Must be created with new, since componentBeingDeleted deletes it.
ComponentSurface::ComponentSurface(juce::Component& c) : component(&c)
{
    componentSurfaces()[component] = this;
    component->addComponentListener(this);
}

ComponentSurface::~ComponentSurface()
{
    // Detached before the delete below, so the dying component cannot call back into this
    // half-destroyed surface.
    component->removeComponentListener(this);
    componentSurfaces().erase(component);
    if (ownsComponent)
    {
        ownsComponent = false;
        delete component;
    }
}

ComponentSurface* ComponentSurface::find(const juce::Component* c)
{
    const auto& surfaces = componentSurfaces();
    const auto found = surfaces.find(c);
    return found != surfaces.end() ? found->second : nullptr;
}

juce::String ComponentSurface::getName() const
{
    const juce::String componentName = component->getName();
    return componentName.isNotEmpty() ? componentName : getOwnName();
}

void ComponentSurface::paintSurface(juce::Graphics& g, const Style&)
{
    // Restores the font, colour and clip region that a direct call to paint may leave changed.
    juce::Graphics::ScopedSaveState saved(g);
    component->paint(g);
}

// The first thing the component's destructor does: the surface goes with it and must not delete
// the component in return.
void ComponentSurface::componentBeingDeleted(juce::Component&)
{
    ownsComponent = false;
    delete this;
}
} // namespace slyde
