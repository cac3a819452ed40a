/*
 * Lays a tracking overlay over a body component and lets the pointer pick out what lies beneath.
 * The proxy gives body and overlay the same bounds, so a mouse position on the overlay serves
 * unchanged as a point in the body, where findComponentAt searches for the component to highlight
 * or open.
 */
#include "ormolay/tools/DebugBodyProxyComponent.h"

#include "ormolay/components/LayoutComponentFactory.h"
#include "ormolay/tools/LayoutDebugWindow.h"

namespace ormolay
{
DebugOverlayComponent::DebugOverlayComponent(LayoutDebugWindow* window) : debugWindow(window) {}

juce::Component* DebugOverlayComponent::findComponentAt(juce::Component* c, juce::Point<int> point)
{
    if (c == nullptr || !c->isVisible() || point.x < 0 || point.x >= c->getWidth() || point.y < 0
        || point.y >= c->getHeight())
        return nullptr;
    // Children are tried from the last, which is drawn on top, so the frontmost match wins.
    for (int index = c->getNumChildComponents(); --index >= 0;)
    {
        auto* child = c->getChildComponent(index);
        auto inChild = point;
        // The transform applies after the position, so it is undone first. For a child at (10, 5)
        // scaled by 2, the point (40, 20) becomes (20, 10) and then (10, 5).
        if (child->isTransformed())
            inChild = point.toFloat().transformedBy(child->getTransform().inverted()).toInt();
        inChild -= child->getPosition();
        if (auto* found = findComponentAt(child, inChild))
            return found;
    }
    return c;
}

void DebugOverlayComponent::paint(juce::Graphics& g)
{
    g.setColour(highlightColour);
    g.fillRect(highlightArea);
}

void DebugOverlayComponent::mouseMove(const juce::MouseEvent& event)
{
    if (body == nullptr)
        return;
    if (auto* found = findComponentAt(body, event.getPosition()))
        highlightArea = getLocalArea(found, found->getLocalBounds());
    else
        highlightArea.setSize(0, 0);
    repaint();
}

void DebugOverlayComponent::mouseDown(const juce::MouseEvent& event)
{
    if (body == nullptr)
        return;
    auto* found = findComponentAt(body, event.getPosition());
    if (found == nullptr)
        return;
    // The properties shown are those of the hit component's parent; with a parent of another type
    // the click does nothing.
    if (auto* parent = dynamic_cast<LayoutComponent*>(found->getParentComponent());
        parent != nullptr && debugWindow != nullptr)
        debugWindow->showComponentProperties(parent);
}

DebugBodyProxyComponent::DebugBodyProxyComponent(LayoutDebugWindow* debugWindow)
    : overlay(new DebugOverlayComponent(debugWindow))
{
    addChildComponent(overlay);
    overlay->setVisible(false);
}

// A body that is still a child is deleted here along with the overlay.
DebugBodyProxyComponent::~DebugBodyProxyComponent() { deleteAllChildren(); }

void DebugBodyProxyComponent::setBodyComponent(LayoutComponentThatIsDragAndDropContainer* bodyComponent)
{
    body = bodyComponent;
    if (body != nullptr)
        addAndMakeVisible(body);
    overlay->setBodyComponent(body);
    overlay->setAlwaysOnTop(true);
}

void DebugBodyProxyComponent::setTracking(bool on)
{
    tracking = on;
    overlay->setVisible(on);
    repaint();
}

void DebugBodyProxyComponent::resized()
{
    // The body may have been deleted, or moved to another parent whose layout must not be
    // disturbed.
    if (body != nullptr && body->getParentComponent() == this)
        body->setBounds(getLocalBounds());
    overlay->setBounds(getLocalBounds());
}
} // namespace ormolay
