#pragma once

// Helpers of the tests that need the message thread: the test's own thread is the message thread
// (juce::ScopedJuceInitialiser_GUI creates the message manager on it), and these run its loop.

#include <juce_events/juce_events.h>

#include <functional>

namespace plinth::test
{
/** Runs the message loop for about ms milliseconds. */
inline void pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

/** Runs the message loop until done() holds or timeoutMs passed; true when it held. */
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump(5);
    }
    return true;
}
} // namespace plinth::test
