// The framework's X window system and its event loop's hook are declared for code outside the
// framework only with these headers; Xlib comes with them, so this file is compiled alone and
// without the shared precompiled header (CMake).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "platform/windows/PendingInput.h"

namespace platform
{
namespace
{
::Display* frameworkDisplay()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}
} // namespace

PendingInputWatch::PendingInputWatch() : tick([] { handleQueued(); }, realtime::AudioToMessageRelay::Mode::everyTick) {}

PendingInputWatch::~PendingInputWatch() = default;

int PendingInputWatch::queuedEvents()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return 0;
    // Asked on every display frame and nearly always empty: the connection's own count of queued
    // events (XQLength, a read of one field) answers that without the display's lock. Events that
    // another thread's round trip reads in while this looks are seen at the next frame.
    if (XQLength(display) <= 0)
        return 0;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // Only what the queue holds: no flush, no read, no round trip.
    return juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready);
}

void PendingInputWatch::handleQueued()
{
    // Handled here, not from a message of their own: posted, they would wait behind every message
    // already queued (hundreds of milliseconds' worth as the program starts), and the main window
    // would see its frame's size before the move the window manager made with it.
    if (queuedEvents() > 0)
        if (auto* display = frameworkDisplay())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
                juce::X11Symbols::getInstance()->xConnectionNumber(display));
}
} // namespace platform
