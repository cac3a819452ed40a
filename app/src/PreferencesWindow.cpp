#include "app/src/PreferencesWindow.h"

#include "app/preferences/SettingsPanel.h"

namespace tarvelion_program
{
PreferencesWindow::PreferencesWindow(settings::SettingsManager& manager)
    : juce::DocumentWindow("Preferences", juce::Colour(0xff24262b), juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar(true);
    setContentOwned(new tarvelion_engine::SettingsPanel(manager), false);
    centreWithSize(panelWidth, panelHeight);
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::closeButtonPressed() { setVisible(false); }
} // namespace tarvelion_program
