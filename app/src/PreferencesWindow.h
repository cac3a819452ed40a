#pragma once

#include "control/ControllerMapping.h"
#include "settings/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_program
{
/** The "Preferences" window: one tab per group of the engine's visible settings, each the manager's
    property page of that group (its sections one after the other). A stand-in for the product's
    settings panel, with a "Keyboard" tab, the controller mapping editor over the keyboard list and
    the program's keyboard mapping. Closing it only hides it. Message thread. */
class PreferencesWindow : public juce::DocumentWindow
{
public:
    /** Pixels of the tab bar above the pages. */
    static constexpr int tabBarDepth = 30;

    /** The manager and the keyboard mapping (null: no "Keyboard" tab) are not owned; the manager
        must outlive the window. */
    PreferencesWindow(settings::SettingsManager& manager, control::ControllerMapping* keyboard);
    ~PreferencesWindow() override;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PreferencesWindow)
};
} // namespace tarvelion_program
