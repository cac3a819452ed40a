/*
 * Passes hints about a window's title, owner and focus to the window manager through X properties.
 * Each public function reads the native window id from the peer, gives up when it is 0, and hands
 * its requests as a lambda to windowTitleRequest, which runs them on a short-lived connection.
 * True means that the requests were sent, not that the server accepted them, since errors are
 * dropped.
 */
#include "platform/windows/WindowTitle.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace platform
{
namespace
{
int windowTitleIgnoreError(::Display*, XErrorEvent*) { return 0; }

::Window windowTitleNativeWindow(juce::ComponentPeer& peer)
{
    return static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer.getNativeHandle()));
}

/** Sends the requests on a connection of its own (the framework's is not ours to use) and waits
    for the server to have read them; the window may be gone by then, so its errors are ignored. */
template <typename Requests>
bool windowTitleRequest(Requests&& requests)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // Xlib has one error handler for the whole process, so the previous one is put back below.
    auto* previous = XSetErrorHandler(windowTitleIgnoreError);
    requests(display);
    // Errors arrive asynchronously; this round trip brings them in while the ignoring handler is
    // still set.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return true;
}
} // namespace

bool setNativeWindowTitle(juce::ComponentPeer& peer, const juce::String& title)
{
    const auto window = windowTitleNativeWindow(peer);
    if (window == 0)
        return false;
    return windowTitleRequest([&](::Display* display) {
        const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        const char* text = title.toRawUTF8();
        // The length counts bytes, not characters, and leaves out the terminating zero: "é" gives
        // 2.
        XChangeProperty(display, window, name, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(text),
                        static_cast<int>(std::strlen(text)));
    });
}

bool keepInFrontOf(juce::ComponentPeer& peer, juce::ComponentPeer& owner)
{
    const auto window = windowTitleNativeWindow(peer);
    const auto ownerWindow = windowTitleNativeWindow(owner);
    if (window == 0 || ownerWindow == 0)
        return false;
    return windowTitleRequest([&](::Display* display) {
        XSetTransientForHint(display, window, ownerWindow);
        XRaiseWindow(display, window);
    });
}

bool showWithoutTakingFocus(juce::ComponentPeer& peer)
{
    const auto window = windowTitleNativeWindow(peer);
    if (window == 0)
        return false;
    return windowTitleRequest([&](::Display* display) {
        const Atom userTime = XInternAtom(display, "_NET_WM_USER_TIME", False);
        // Xlib reads format 32 data as an array of long, even where long has 64 bits, so a 32-bit
        // variable would be read past its end.
        const long never = 0;
        XChangeProperty(display, window, userTime, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&never), 1);
    });
}
} // namespace platform
