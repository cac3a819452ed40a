#include "app/src/PreferencesWindow.h"

#include "app/preferences/SettingsPanel.h"

namespace tarvelion_program
{
PreferencesWindow::PreferencesWindow(settings::SettingsManager& manager)
    // Light, as the pages are: their labels and the mapping editor are drawn for a light ground.
    : juce::DocumentWindow("Preferences", juce::Colour::fromRGB(237, 237, 237), juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar(true);
    setContentOwned(new tarvelion_engine::SettingsPanel(manager), false);
    centreWithSize(panelWidth, panelHeight);
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::closeButtonPressed() { setVisible(false); }
} // namespace tarvelion_program
