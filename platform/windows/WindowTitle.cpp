#include "platform/windows/WindowTitle.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace platform
{
namespace
{
int windowTitleIgnoreError(::Display*, XErrorEvent*) { return 0; }
} // namespace

bool setNativeWindowTitle(juce::ComponentPeer& peer, const juce::String& title)
{
    const auto window = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer.getNativeHandle()));
    if (window == 0)
        return false;
    // A connection of its own: the framework's is not ours to use.
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // The window may be gone by the time the server reads the request.
    auto* previous = XSetErrorHandler(windowTitleIgnoreError);
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const char* text = title.toRawUTF8();
    XChangeProperty(display, window, name, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(text),
                    static_cast<int>(std::strlen(text)));
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return true;
}

bool keepInFrontOf(juce::ComponentPeer& peer, juce::ComponentPeer& owner)
{
    const auto window = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer.getNativeHandle()));
    const auto ownerWindow = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(owner.getNativeHandle()));
    if (window == 0 || ownerWindow == 0)
        return false;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    auto* previous = XSetErrorHandler(windowTitleIgnoreError);
    XSetTransientForHint(display, window, ownerWindow);
    XRaiseWindow(display, window);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return true;
}

bool showWithoutTakingFocus(juce::ComponentPeer& peer)
{
    const auto window = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer.getNativeHandle()));
    if (window == 0)
        return false;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    auto* previous = XSetErrorHandler(windowTitleIgnoreError);
    const Atom userTime = XInternAtom(display, "_NET_WM_USER_TIME", False);
    const long never = 0;
    XChangeProperty(display, window, userTime, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&never), 1);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return true;
}
} // namespace platform
