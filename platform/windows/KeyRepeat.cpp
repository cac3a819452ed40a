// The framework's X window system is declared for code outside the framework only with these
// headers; Xlib comes with them, so this file is compiled alone and without the shared precompiled
// header (CMake).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/windows/KeyRepeat.h"

namespace platform
{
namespace
{
::Display* currentDisplay()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}

/** The answer for the framework's present connection. Made after the connection, so the framework's
    shutdown, which deletes such objects newest first, forgets the answer before it closes the
    connection: the next connection is asked afresh. */
struct ConnectionAnswer : juce::DeletedAtShutdown
{
    explicit ConnectionAnswer(bool answer) : supported(answer) { current = this; }
    ~ConnectionAnswer() override { current = nullptr; }

    const bool supported;
    static inline ConnectionAnswer* current = nullptr;
};
} // namespace

bool sendKeyRepeatsAsPresses()
{
    if (ConnectionAnswer::current != nullptr)
        return ConnectionAnswer::current->supported;
    auto* display = currentDisplay();
    if (display == nullptr)
        return false;
    Bool supported = False;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XkbSetDetectableAutoRepeat(display, True, &supported);
    }
    return (new ConnectionAnswer(supported == True))->supported;
}

bool keyRepeatsArePresses()
{
    auto* display = currentDisplay();
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    Bool supported = False;
    return XkbGetDetectableAutoRepeat(display, &supported) == True;
}
} // namespace platform
