#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** Gives the peer's native window its title as the window-manager hint in UTF-8 as well
    (_NET_WM_NAME), which window managers and the X tools read before the older WM_NAME the
    framework sets. False without an X server or a native window. */
bool setNativeWindowTitle(juce::ComponentPeer& peer, const juce::String& title);

/** Makes the peer's native window a transient of the owner's (WM_TRANSIENT_FOR), which window
    managers keep in front of its owner, and raises it (without a window manager nothing else
    would). False without an X server or a native window. */
bool keepInFrontOf(juce::ComponentPeer& peer, juce::ComponentPeer& owner);

/** Asks the window manager not to give the peer's native window the keyboard focus when it is
    shown (a user time of 0, _NET_WM_USER_TIME): a window that comes up by itself leaves the keys
    where the user has them. Call it before the window shows. False without an X server or a
    native window. */
bool showWithoutTakingFocus(juce::ComponentPeer& peer);
} // namespace platform
