#pragma once

// For tests that need the message thread: the test's own thread is the message thread
// (juce::ScopedJuceInitialiser_GUI creates the message manager on it), and these run its loop.

#include <juce_events/juce_events.h>

#include <functional>

namespace tarvelion::test
{
/** Runs the message loop for about ms milliseconds. */
inline void pump(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

/** Polls done() until it holds or timeoutMs passed, running the message loop meanwhile when called
    on the message thread (else sleeping briefly); returns done()'s last answer. */
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return done();
        if (juce::MessageManager::existsAndIsCurrentThread())
            pump(5);
        else
            juce::Thread::sleep(2);
    }
    return true;
}
} // namespace tarvelion::test
