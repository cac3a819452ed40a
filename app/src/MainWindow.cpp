#include "app/src/MainWindow.h"

#include "plinth/widgets/MainWindow.h"

namespace tarvelion_program
{
MainWindow::MainWindow(const juce::String& title)
    : plinth::Window(title, juce::Colour(0xff24262b), juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar(true);
    setResizable(true, true);
    centreWithSize(1024, 640);
    plinth::setMainWindow(this);
}

MainWindow::~MainWindow()
{
    if (plinth::getMainWindow() == this)
        plinth::setMainWindow(nullptr);
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace tarvelion_program
