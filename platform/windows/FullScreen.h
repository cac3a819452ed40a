#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** Whether the window is visible and in the framework's full-screen mode; false for null. */
bool isFullScreen(const juce::ResizableWindow* window);

/** Puts a visible window into (true) or out of (false) the framework's full-screen mode and returns
    true; false, changing nothing, for null or a window that is not visible. X11 has no system
    full-screen toggle that a window could ask for, so the direction is always stated. */
bool setFullScreen(juce::ResizableWindow* window, bool on);
} // namespace platform
