/*
 * Turns a drag on the bar into new style sizes for the siblings on either side of the bar's
 * parent, then lays their container out again. mouseDrag finds the container and the two siblings
 * and picks the axis. The move method for that axis applies the part of the distance not yet
 * recorded in lastDragX or lastDragY. Both methods write a size, run the layout and compare the
 * displayed size with the one asked for before the other side gains anything, so the layout must
 * run between the write and the comparison.
 */
#include "ormolay/components/StylableSplitterComponent.h"

#include "ormolay/layout/LayoutManager.h"

#include <limits>

namespace ormolay
{
namespace
{
void splitterLayOut(LayoutComponent& container)
{
    if (auto* manager = LayoutManager::getInstanceWithoutCreating())
        manager->updateLayout(&container, false, false, false, juce::Time::getMillisecondCounter());
}

void splitterSetPixels(LayoutPosition& position, int pixels)
{
    // Assigning the "0px" position first replaces the old one whole, so a relative unit does not
    // survive; the number then goes into a pixel position.
    position = LayoutPosition("0px");
    position = pixels;
}

/** The height the vertical move starts from: the specified pixels, else what is shown. */
int splitterStartHeight(LayoutComponent& sibling)
{
    const auto& height = sibling.getStyle().height;
    if (height.isAbsolute())
        return height.getValue();
    const auto& shown = sibling.getDisplayedStyle().height;
    return shown.isSet() ? shown.getValue() : sibling.getHeight();
}

/** Whether a height lies within the sibling's "min-height" and "max-height"; an unset minimum
    is 0 and an unset maximum no limit. */
bool splitterHeightAllowed(const LayoutComponent& sibling, int height, int reference)
{
    // Both ends are inclusive: with a minimum of 50 and no maximum, 49 is refused and 50 is
    // allowed. moveVertically passes the container's height as the reference for resolving the
    // limits.
    const auto& style = sibling.getStyle();
    const int lowest = style.minHeight.isSet() ? LayoutManager::resolvePosition(style.minHeight, reference) : 0;
    const int highest = style.maxHeight.isSet() ? LayoutManager::resolvePosition(style.maxHeight, reference)
                                                : std::numeric_limits<int>::max();
    return height >= lowest && height <= highest;
}

// Unlike splitterStartHeight this ignores the specified height, so comparing the result with a
// height just written tells whether the layout granted it.
int splitterShownHeight(LayoutComponent& sibling)
{
    const auto& shown = sibling.getDisplayedStyle().height;
    return shown.isSet() ? shown.getValue() : sibling.getHeight();
}

int splitterShownWidth(LayoutComponent& sibling)
{
    const auto& shown = sibling.getDisplayedStyle().width;
    return shown.isSet() ? shown.getValue() : sibling.getWidth();
}
} // namespace

StylableSplitterComponent::StylableSplitterComponent() { setPaintingIsUnclipped(true); }

void StylableSplitterComponent::mouseDown(const juce::MouseEvent& event)
{
    StylableImageButtonComponent::mouseDown(event);
    // Drag distances are counted from the press, so the part already applied has to start again
    // from zero with each press.
    lastDragX = lastDragY = 0;
    dragging = true;
}

void StylableSplitterComponent::mouseUp(const juce::MouseEvent& event)
{
    // The button's click handling and the body layout can both run code that deletes this
    // component, so the pointer is checked after each of them before a member is touched.
    const juce::Component::SafePointer<juce::Component> self(this);
    StylableImageButtonComponent::mouseUp(event);
    if (self == nullptr)
        return;
    if (auto* manager = LayoutManager::getInstanceWithoutCreating())
        manager->updateBodyLayout(juce::Time::getMillisecondCounter(), false);
    if (self != nullptr)
        dragging = false;
}

void StylableSplitterComponent::mouseDrag(const juce::MouseEvent& event)
{
    // A drag that arrives without a recorded press starts only once the pointer is inside the bar.
    // Coordinate 0 counts as outside: a bar 10 pixels wide accepts x from 1 to 9.
    if (!dragging)
    {
        const auto at = event.getPosition();
        if (at.x < 1 || at.x >= getWidth() || at.y < 1 || at.y >= getHeight())
            return;
        lastDragX = lastDragY = 0;
        dragging = true;
    }
    // The bar sits inside a holder, and it is the holder's neighbours in the container that are
    // resized. A holder that is the first or last child has only one neighbour, so nothing moves.
    auto* holder = dynamic_cast<LayoutComponent*>(getParentComponent());
    auto* container = holder != nullptr ? dynamic_cast<LayoutComponent*>(holder->getParentComponent()) : nullptr;
    if (container == nullptr)
        return;
    const int index = container->getIndexOfChildComponent(holder);
    if (index < 1 || index + 1 >= container->getNumChildComponents())
        return;
    auto* previous = dynamic_cast<LayoutComponent*>(container->getChildComponent(index - 1));
    auto* next = dynamic_cast<LayoutComponent*>(container->getChildComponent(index + 1));
    if (previous == nullptr || next == nullptr)
        return;
    // The sideways test comes first and wins if the bar matches the container in both dimensions;
    // a bar that matches in neither moves nothing.
    if (getHeight() == container->getHeight())
        moveHorizontally(event.getDistanceFromDragStartX(), *container, *previous, *next);
    else if (getWidth() == container->getWidth())
        moveVertically(event.getDistanceFromDragStartY(), *container, *previous, *next);
}

void StylableSplitterComponent::moveHorizontally(int distance, LayoutComponent& container, LayoutComponent& previous,
                                                 LayoutComponent& next)
{
    // Only the new part of the drag counts: with 12 already applied and a distance of 15, d is 3.
    // The distance is recorded at once, so a step the layout refuses is dropped and not retried
    // with the next event.
    const int d = distance - lastDragX;
    lastDragX = distance;
    // A relative width becomes the pixels it shows now, and stays in pixels.
    for (auto* sibling : { &previous, &next })
        if (sibling->getStyle().width.isRelative())
            splitterSetPixels(sibling->getStyle().width, splitterShownWidth(*sibling));
    if (d == 0)
        return;

    // The side that shrinks goes first: when the layout does not give it the width asked (a
    // minimum, say), it keeps its width and the other side does not grow.
    auto& shrinking = d < 0 ? previous : next;
    auto& growing = d < 0 ? next : previous;
    const int shrinkBy = d < 0 ? -d : d;
    auto& shrinkingWidth = shrinking.getStyle().width;
    // A copy of the whole position, needed because shrinkingWidth is a reference into the style
    // and is overwritten before the layout has its say.
    const auto oldWidth = shrinkingWidth;
    // With previous at 200, next at 100 and d at -5, previous is asked to take 195. If it shows
    // 195, next becomes 105; if a minimum holds it at 198, previous goes back to 200 and next
    // stays at 100.
    const int asked = juce::jmax(0, shrinkingWidth.getValue() - shrinkBy);
    shrinkingWidth = asked;
    splitterLayOut(container);
    if (splitterShownWidth(shrinking) != asked)
        shrinkingWidth = oldWidth;
    else
    {
        auto& growingWidth = growing.getStyle().width;
        growingWidth = juce::jmax(0, growingWidth.getValue() + shrinkBy);
    }
    splitterLayOut(container);
}

void StylableSplitterComponent::moveVertically(int distance, LayoutComponent& container, LayoutComponent& previous,
                                               LayoutComponent& next)
{
    const int d = distance - lastDragY;
    const int reference = container.getHeight();
    auto& previousHeight = previous.getStyle().height;
    auto& nextHeight = next.getStyle().height;
    // Read before any height is written. A sibling with an automatic height is never given pixels
    // below, so its size stays with the layout.
    const bool previousAuto = previousHeight.isAuto();
    const bool nextAuto = nextHeight.isAuto();
    const int startP = splitterStartHeight(previous);
    const int startN = splitterStartHeight(next);
    int p = startP, n = startN;

    if (d < 0)
    {
        // The limits are tested before the clamp to 0. With previous at 60, a minimum of 50 and d
        // at -15, the height 45 is refused and this step leaves lastDragY alone, so the refused
        // distance is not recorded here.
        if (!previousAuto && splitterHeightAllowed(previous, p + d, reference))
        {
            p = juce::jmax(0, p + d);
            splitterSetPixels(previousHeight, p);
            lastDragY = distance;
        }
        splitterLayOut(container);
        // Previous asked for 80 from 100 but shown at 90 means the layout held it back: p returns
        // to 100 and next does not grow. Otherwise next grows, provided its height is in pixels
        // and its limits allow it.
        if (!previousAuto && p < splitterShownHeight(previous))
            p = startP;
        else if (nextHeight.isAbsolute() && splitterHeightAllowed(next, n - d, reference))
        {
            n = juce::jmax(0, n - d);
            lastDragY = distance;
        }
    }
    else if (d > 0)
    {
        // Moving down, next is the side that gives up height first, and previous may grow after
        // the layout has run.
        if (!nextAuto && splitterHeightAllowed(next, n - d, reference))
        {
            n = juce::jmax(0, n - d);
            splitterSetPixels(nextHeight, n);
            lastDragY = distance;
        }
        splitterLayOut(container);
        if (!nextAuto && splitterShownHeight(next) < n)
            n = startN;
        else if (previousHeight.isAbsolute() && splitterHeightAllowed(previous, p + d, reference))
        {
            p = juce::jmax(0, p + d);
            lastDragY = distance;
        }
    }

    // This runs even when d is 0, so a relative height turns into the pixels it shows on the first
    // drag event. A side that was refused gets its starting height back here.
    if (!previousAuto)
        splitterSetPixels(previousHeight, p);
    if (!nextAuto)
        splitterSetPixels(nextHeight, n);
    splitterLayOut(container);
}
} // namespace ormolay
