// The framework's X window system is declared for code outside the framework only with these
// headers; Xlib comes with them, so this file is compiled alone and without the shared precompiled
// header (CMake).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/windows/KeyRepeat.h"

namespace platform
{
bool sendKeyRepeatsAsPresses()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    return supported == True;
}
} // namespace platform
