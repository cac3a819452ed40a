#include "platform/windows/NativeChildWindow.h"

// Xlib after the framework's headers: its macros (None, Bool, Status, ...) would clash with them.
// CMake keeps this file out of unity batches for the same reason.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform
{
namespace
{
int childWindowIgnoreError(::Display*, XErrorEvent*) { return 0; }

// A window of ours may be destroyed by the server with its parent at any time (the framework
// recreates peers): requests on it can fail with BadWindow. Errors during the trap are read (sync)
// and ignored instead of ending the process through Xlib's default handler.
class ChildWindowErrorTrap
{
public:
    explicit ChildWindowErrorTrap(::Display* d) : display(d), previous(XSetErrorHandler(childWindowIgnoreError)) {}
    ~ChildWindowErrorTrap()
    {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    ChildWindowErrorTrap(const ChildWindowErrorTrap&) = delete;
    ChildWindowErrorTrap& operator=(const ChildWindowErrorTrap&) = delete;

private:
    ::Display* display;
    XErrorHandler previous;
};
} // namespace

struct NativeChildWindow::Connection
{
    ::Display* display = nullptr;
    ::Window window = 0;
    ::Window parent = 0; // 0 until attached
    juce::Rectangle<int> frame { 0, 0, 1, 1 };
    double scale = 1.0;
    bool hidden = false;
    bool destroyed = false; // taken down by the server with its last parent

    void create()
    {
        XSetWindowAttributes attributes {};
        attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
        // Structure events only (to learn of its destruction): pointer input goes to the parent.
        attributes.event_mask = StructureNotifyMask;
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        parent = 0;
        destroyed = false;
    }

    // Reads the window's queued events (they would pile up otherwise), noting its destruction.
    void drainEvents()
    {
        XSync(display, False);
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window)
                destroyed = true;
        }
    }

    void applyFrame()
    {
        const auto physical = (frame.toDouble() * scale).toNearestInt();
        XMoveResizeWindow(display, window, physical.getX(), physical.getY(),
                          static_cast<unsigned>(juce::jmax(1, physical.getWidth())),
                          static_cast<unsigned>(juce::jmax(1, physical.getHeight())));
    }

    void applyVisibility()
    {
        if (parent != 0 && !hidden)
            XMapWindow(display, window);
        else
            XUnmapWindow(display, window);
    }
};

NativeChildWindow::NativeChildWindow() : connection(std::make_unique<Connection>())
{
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr)
        return;
    const ChildWindowErrorTrap trap(connection->display);
    connection->create();
}

NativeChildWindow::~NativeChildWindow()
{
    if (connection->display == nullptr)
        return;
    {
        const ChildWindowErrorTrap trap(connection->display);
        XDestroyWindow(connection->display, connection->window);
    }
    XCloseDisplay(connection->display);
}

bool NativeChildWindow::attachTo(juce::ComponentPeer& peer)
{
    auto& c = *connection;
    if (c.display == nullptr)
        return false;
    const ChildWindowErrorTrap trap(c.display);
    c.drainEvents();
    const bool recreated = c.destroyed;
    if (recreated)
        c.create();
    c.parent = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer.getNativeHandle()));
    c.scale = peer.getPlatformScaleFactor();
    XReparentWindow(c.display, c.window, c.parent, 0, 0);
    c.applyFrame();
    c.applyVisibility();
    return recreated;
}

void NativeChildWindow::setFrame(juce::Rectangle<int> frame)
{
    auto& c = *connection;
    c.frame = frame;
    if (c.display == nullptr)
        return;
    const ChildWindowErrorTrap trap(c.display);
    c.applyFrame();
    c.drainEvents();
}

void NativeChildWindow::setVisible(bool shouldBeVisible)
{
    auto& c = *connection;
    c.hidden = !shouldBeVisible;
    if (c.display == nullptr)
        return;
    const ChildWindowErrorTrap trap(c.display);
    c.applyVisibility();
    c.drainEvents();
}

unsigned long NativeChildWindow::getWindowId() const { return connection->window; }
} // namespace platform
