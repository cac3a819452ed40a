#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_program
{
/** The program's own keys in the main window, tried after the keyboard mapping's and the skin's
    listeners; a key it does not use goes on to the window. Message thread. */
class MainWindowKeys : public juce::KeyListener
{
public:
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
};
} // namespace tarvelion_program
