#pragma once

#include "settings/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_program
{
/** The "Preferences" window: the settings panel, its page buttons over the page in view. Closing
    it only hides it. Message thread. */
class PreferencesWindow : public juce::DocumentWindow
{
public:
    /** The size of the panel inside the window. */
    static constexpr int panelWidth = 600;
    static constexpr int panelHeight = 597;

    /** The manager is not owned and must outlive the window. */
    explicit PreferencesWindow(settings::SettingsManager& manager);
    ~PreferencesWindow() override;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PreferencesWindow)
};
} // namespace tarvelion_program
