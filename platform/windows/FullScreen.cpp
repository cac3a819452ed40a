/*
 * Reads and switches a window's full-screen mode through the framework; a hidden window counts as
 * not full screen.
 */
#include "platform/windows/FullScreen.h"

namespace platform
{
bool isFullScreen(const juce::ResizableWindow* window)
{
    return window != nullptr && window->isVisible() && window->isFullScreen();
}

bool setFullScreen(juce::ResizableWindow* window, bool on)
{
    if (window == nullptr || !window->isVisible())
        return false;
    window->setFullScreen(on);
    return true;
}
} // namespace platform
