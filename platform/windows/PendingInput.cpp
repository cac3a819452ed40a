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

PendingInputWatch::PendingInputWatch()
    : self(std::make_shared<PendingInputWatch*>(this)),
      tick([this] { look(); }, realtime::AudioToMessageRelay::Mode::everyTick)
{
}

PendingInputWatch::~PendingInputWatch() = default;

int PendingInputWatch::queuedEvents()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return 0;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // Only what the queue holds: no flush, no read, no round trip.
    return juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready);
}

void PendingInputWatch::look()
{
    // The events may open a modal loop: they are handled outside the relay's pass, which would
    // otherwise wait for it.
    if (handling || queuedEvents() == 0)
        return;
    handling = true;
    juce::MessageManager::callAsync([weak = std::weak_ptr<PendingInputWatch*>(self)] {
        if (const auto owner = weak.lock())
            (*owner)->handleQueued();
    });
}

void PendingInputWatch::handleQueued()
{
    handling = false;
    if (queuedEvents() > 0)
        if (auto* display = frameworkDisplay())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
                juce::X11Symbols::getInstance()->xConnectionNumber(display));
}
} // namespace platform
