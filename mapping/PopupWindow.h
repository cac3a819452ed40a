#pragma once

#include "foundation/core/Notifier.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mapped
{
class PopupWindow;

class PopupWindowListener
{
public:
    virtual ~PopupWindowListener() = default;
    /** The user pressed the close button; the window deletes itself right after. */
    virtual void windowCloseRequested(const PopupWindow* window) = 0;
};

/** The window of a chip viewer: light grey, a close button only, on the desktop from the start. It
    owns its content and deletes itself when closed. Message thread. */
class PopupWindow : public juce::DocumentWindow
{
public:
    PopupWindow(const juce::String& title, juce::Component* content);

    void addListener(PopupWindowListener* listener) { listeners.addListener(listener); }
    void removeListener(PopupWindowListener* listener) { listeners.removeListener(listener); }

    /** Centres the window at the size over the active top-level window (the screen when there is
        none), shows it and keeps it on top. */
    void showCentred(int width, int height);

    /** Tells the listeners, then deletes the window with its content. */
    void closeButtonPressed() override;

private:
    core::Notifier<PopupWindow, PopupWindowListener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupWindow)
};
} // namespace mapped
