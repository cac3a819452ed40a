#pragma once

#include "plinth/windows/Window.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_program
{
/** The program's main window, registered as the main window (plinth::setMainWindow) while it
    exists; closing it asks the application to quit. */
class MainWindow : public plinth::Window
{
public:
    explicit MainWindow(const juce::String& title);
    ~MainWindow() override;
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
};
} // namespace tarvelion_program
