#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** A component's own window entering (true) or leaving a full-screen presentation: it is kept above
    the other windows while it covers a screen. hideSystemUi and processSwitching (1 forbid, 0 allow,
    -1 unchanged) ask the desktop to hide its panels and to hold the user in the application; the
    X11 desktops here offer no such request, so they change nothing. Only a component that is a
    window of its own is affected. Message thread. */
void setFullScreenPresentation(juce::Component* component, bool enter, bool hideSystemUi, int processSwitching);
} // namespace platform
