#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** The top-level window a layout manager opens for its skin body when no host component is given
    and the process is an application. Closing it asks the application to quit. Message thread. */
class ApplicationMainWindow : public juce::DocumentWindow
{
public:
    /** Placed on the desktop at once (not yet visible). */
    ApplicationMainWindow(const juce::String& title, juce::Colour background, int titleBarButtons);

    void closeButtonPressed() override;
};
} // namespace ormolay
