#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** Whether the component and all its parents are visible, the outermost one in a window on the
    desktop: Component::isShowing without its last question, whether that window is minimised,
    which goes to the window system and back for each call (on an X display without a window
    manager it fails, and the error is reported each time). A layout pass asks this for most of
    its components, a progress for each new value. Message thread. */
inline bool isShownInWindow(const juce::Component& component)
{
    const juce::Component* outer = &component;
    for (;; outer = outer->getParentComponent())
    {
        if (!outer->isVisible())
            return false;
        if (outer->getParentComponent() == nullptr)
            return outer->isOnDesktop();
    }
}
} // namespace ormolay
