#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_program
{
/** The program's main window; closing it asks the application to quit. */
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow(const juce::String& title);
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
};
} // namespace tarvelion_program
