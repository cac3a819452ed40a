#include "plinth/widgets/MainWindow.h"

#include <atomic>

namespace plinth
{
namespace
{
// Atomic: image loaders read it from their own threads while the message thread may set it.
std::atomic<juce::DocumentWindow*> registeredMainWindow { nullptr };
} // namespace

void setMainWindow(juce::DocumentWindow* window) { registeredMainWindow = window; }

juce::DocumentWindow* getMainWindow() { return registeredMainWindow; }
} // namespace plinth
