/*
 * Enters kiosk mode by making the window full screen and stretching it over its display, and
 * leaves by undoing both from saved state. When entering, the flag and the saved state are written
 * only after the platform call succeeds, so a failed attempt changes neither. The static helpers
 * apply the same platform calls to the main window.
 */
#include "plinth/windows/WindowKioskMode.h"

#include "platform/windows/FullScreen.h"
#include "plinth/widgets/MainWindow.h"

namespace plinth
{
WindowKioskMode::WindowKioskMode(juce::ResizableWindow* w) : window(w) {}

bool WindowKioskMode::isKioskMode() const
{
    return kiosk || (window != nullptr && juce::Desktop::getInstance().getKioskModeComponent() == window);
}

bool WindowKioskMode::setKioskMode(bool on)
{
    if (on == kiosk)
        return true;
    if (window == nullptr)
        return false;

    if (!on)
    {
        kiosk = false;
        // The saved state goes first and the full-screen mode last, so the window ends in the mode
        // it had on entry.
        window->restoreWindowStateFromString(restoreState);
        platform::setFullScreen(window, wasFullScreen);
        return true;
    }

    // For a window across two displays the centre decides: with 1920-wide displays side by side, a
    // centre at x 2000 picks the second.
    const auto centre = window->localPointToGlobal(window->getLocalBounds().getCentre());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(centre);
    if (display == nullptr)
        display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return false;
    const bool alreadyFullScreen = window->isFullScreen();
    // Read before the switch, because afterwards the text would describe the full-screen window.
    const juce::String state = window->getWindowStateAsString();
    if (!platform::setFullScreen(window, true))
        return false;
    kiosk = true;
    wasFullScreen = alreadyFullScreen;
    if (!alreadyFullScreen)
        restoreState = state;
    // No menu-bar strip to leave free: on Linux the menu bar is inside the window.
    window->setBounds(display->totalArea);
    window->toFront(true);
    return true;
}

bool FullScreenLionUtility::toggleFullScreen()
{
    auto* main = getMainWindow();
    return platform::setFullScreen(main, !platform::isFullScreen(main));
}

bool FullScreenLionUtility::isFullScreen() { return platform::isFullScreen(getMainWindow()); }
} // namespace plinth
