/*
 * Shows a chip viewer's content in a window that deletes itself, and so must be created with new.
 */
#include "mapping/PopupWindow.h"

namespace mapped
{
PopupWindow::PopupWindow(const juce::String& title, juce::Component* content)
    : DocumentWindow(title, juce::Colour(211, 211, 211), juce::DocumentWindow::closeButton, true)
{
    setContentOwned(content, false);
}

void PopupWindow::showCentred(int width, int height)
{
    centreAroundComponent(juce::TopLevelWindow::getActiveTopLevelWindow(), width, height);
    setVisible(true);
    setAlwaysOnTop(true);
}

void PopupWindow::closeButtonPressed()
{
    listeners.notify(
        this,
        core::NullaryNotification<PopupWindow, PopupWindowListener, &PopupWindowListener::windowCloseRequested>());
    // Comes last so that the listeners still receive a live window; no member may be touched after
    // it.
    delete this;
}
} // namespace mapped
