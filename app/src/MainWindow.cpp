#include "app/src/MainWindow.h"

#include "app/src/TarvelionMenuBar.h"

namespace tarvelion_program
{
bool MainWindowKeys::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // The quit path of the window's close button and the menu's Quit item.
    if (key == TarvelionMenuBar::quitKey())
        if (auto* app = juce::JUCEApplicationBase::getInstance())
        {
            app->systemRequestedQuit();
            return true;
        }
    return false;
}
} // namespace tarvelion_program
