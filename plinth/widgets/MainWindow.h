#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** Registers the application's main window (null clears it). The program sets it once the window is
    built and clears it before deleting the window; the window helpers and views compare against it. */
void setMainWindow(juce::DocumentWindow* window);

/** The registered main window, or null. */
juce::DocumentWindow* getMainWindow();
} // namespace plinth
