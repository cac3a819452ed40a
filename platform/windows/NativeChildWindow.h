#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace platform
{
/** An X11 window of the program's own, placed as a child of a window peer's native window, for
    clients that draw into it or configure it directly. It selects no pointer input, so pointer
    events over it propagate to the peer's window and reach the component tree as the peer's own;
    file drags reach the hosting window through its own drag-and-drop handling.
    It talks to the X server on a connection of its own, so its requests are complete (synced)
    when a call returns. Message thread only. */
class NativeChildWindow
{
public:
    /** Opens the connection and creates the window, unmapped and not yet attached to any peer. */
    NativeChildWindow();
    ~NativeChildWindow();

    /** Makes the window a child of the peer's native window at the last frame, mapped unless it has
        been hidden. When the previous parent was destroyed (and the window with it), a new window is
        created first: the answer is then true (its id has changed). */
    bool attachTo(juce::ComponentPeer& peer);

    /** The frame in the peer's coordinates (logical pixels, origin at the top left). */
    void setFrame(juce::Rectangle<int> frame);

    /** Maps (true) or unmaps (false) the window; a window that is not attached stays unmapped. */
    void setVisible(bool shouldBeVisible);

    /** The X window id for clients (0 without an X server). */
    unsigned long getWindowId() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NativeChildWindow)
};
} // namespace platform
