/*
 * Hands its arguments to a JUCE DocumentWindow; the close button ends the application without
 * deleting the window itself.
 */
#include "ormolay/layout/ApplicationMainWindow.h"

namespace ormolay
{
ApplicationMainWindow::ApplicationMainWindow(const juce::String& title, juce::Colour background, int titleBarButtons)
    : juce::DocumentWindow(title, background, titleBarButtons, true)
{
}

void ApplicationMainWindow::closeButtonPressed() { juce::JUCEApplicationBase::quit(); }
} // namespace ormolay
