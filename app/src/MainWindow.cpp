#include "app/src/MainWindow.h"

namespace tarvelion_program
{
bool MainWindowKeys::keyPressed(const juce::KeyPress&, juce::Component*) { return false; }
} // namespace tarvelion_program
