#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** Switches a window into kiosk mode (filling the display that holds its centre, in the framework's
    full-screen mode) and back to where it was. The window's owner keeps the flag in step with
    full-screen exits the window makes itself (setKioskFlag after a resize). Message thread only. */
class WindowKioskMode
{
public:
    explicit WindowKioskMode(juce::ResizableWindow* window);

    /** True while the flag is set or while the framework has the window in its own kiosk mode. */
    bool isKioskMode() const;
    /** Enters (true) or leaves (false) kiosk mode; true when done or already so, false (flag
        unchanged) when the window is missing, or is not visible when asked to enter. */
    bool setKioskMode(bool on);
    bool toggleKioskMode() { return setKioskMode(!kiosk); }
    /** Sets the flag without touching the window. */
    void setKioskFlag(bool on) { kiosk = on; }
    /** The window state text (the framework's format) restored on leaving. */
    void setRestoreState(const juce::String& state) { restoreState = state; }

private:
    juce::ResizableWindow* window;
    bool kiosk = false;
    juce::String restoreState;
    bool wasFullScreen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WindowKioskMode)
};

/** Full screen of the registered main window (plinth::setMainWindow). */
class FullScreenLionUtility
{
public:
    virtual ~FullScreenLionUtility() = default;

    /** Flips the main window's full-screen mode; false, changing nothing, without a visible main window. */
    static bool toggleFullScreen();
    /** Whether the main window is visible and in full screen. */
    static bool isFullScreen();
};
} // namespace plinth
