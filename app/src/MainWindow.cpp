#include "app/src/MainWindow.h"

namespace tarvelion_program
{
MainWindow::MainWindow(const juce::String& title)
    : juce::DocumentWindow(title, juce::Colour(0xff24262b), juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar(true);
    setResizable(true, true);
    centreWithSize(1024, 640);
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace tarvelion_program
