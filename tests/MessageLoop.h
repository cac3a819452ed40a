#pragma once

// For tests that need the message thread: the test's own thread is the message thread
// (juce::ScopedJuceInitialiser_GUI creates the message manager on it), and these run its loop.

#include "tests/SlowWait.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>

namespace tarvelion::test
{
/** Runs the message loop for about ms milliseconds. */
inline void pump(int ms)
{
    const bool fixed = WaitClock::depth() == 0 && FixedWaitTotals::depth() == 0;
    const auto start = std::chrono::steady_clock::now();
    ++FixedWaitTotals::depth();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
    --FixedWaitTotals::depth();
    // A pump of a wait for a condition is the wait's, not a fixed one.
    if (fixed)
    {
        auto& totals = fixedWaitTotals();
        totals.pumpMicroseconds +=
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        ++totals.pumps;
    }
}

/** Polls done() until it holds or timeoutMs passed, running the message loop meanwhile when called
    on the message thread (else sleeping briefly); returns done()'s last answer. A wait that took
    long says so (tests/SlowWait.h). */
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000, WAIT_SITE_ARGUMENTS)
{
    const WaitClock clock(timeoutMs, file, line);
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
