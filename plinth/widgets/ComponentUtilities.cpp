/*
 * Helpers for component trees: one climbs the parents to place the keyboard focus, one steps
 * through the children in either direction, and one draws a component as an image.
 */
#include "plinth/widgets/ComponentUtilities.h"

namespace plinth
{
void grabFocusOnFocusableParent(juce::Component* component)
{
    if (component == nullptr)
        return;
    for (auto* parent = component->getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (parent->getWantsKeyboardFocus() && parent->isEnabled())
        {
            parent->grabKeyboardFocus();
            return;
        }
}

// The number of children is read once here, so later additions do not move the end.
ChildComponentIterator::ChildComponentIterator(juce::Component& parent, int start, int last)
    : component(&parent), index(start), end(last < 0 ? parent.getNumChildComponents() : last)
{
}

juce::Component* ChildComponentIterator::next()
{
    if (isFinished())
        return nullptr;
    // Going backwards, the index drops before it is used: start 3 and end 0 give children 2, 1 and
    // 0.
    return index < end ? component->getChildComponent(index++) : component->getChildComponent(--index);
}

void drawComponentSnapshot(juce::Component& component, juce::Graphics& g, juce::Rectangle<int> area,
                           juce::RectanglePlacement placement)
{
    // The local bounds: the component's bounds in its parent would grab the wrong area unless it
    // sits at the parent's origin.
    const auto snapshot = component.createComponentSnapshot(component.getLocalBounds(), false, 1.0f);
    g.drawImage(snapshot, area.toFloat(), placement, false);
}
} // namespace plinth
