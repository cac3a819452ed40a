#pragma once

// The one test environment of every test binary (tests/TestMain.cpp registers it). It starts what a
// binary keeps for its whole run and ends the process-wide objects after the last test, in a fixed
// order, so that no singleton outlives the run into static destruction (where JUCE's leak detector
// and singleton holders would report it):
//   1. the binary's own objects (pools, registries, a run-wide JUCE initialiser): EndStage::objects,
//      the latest added first;
//   2. JUCE's deleted-at-shutdown objects (shared threads, caches, the timer thread), then the
//      message manager: the shut-down of a JUCE program;
//   3. the signal library (qdp): EndStage::signalLibrary, last, because the threads ended before
//      may use it up to their end.
// Test files add their steps from static initialisers, before main runs.

#include <functional>

namespace tarvelion::test
{
enum class EndStage
{
    objects,
    signalLibrary
};

/** Adds a step run before the first test (in the order added); true, for a static initialiser. */
bool atStartOfRun(std::function<void()> step);

/** Adds a step run after the last test in its stage (a stage runs its steps latest added first);
    true, for a static initialiser. */
bool atEndOfRun(EndStage stage, std::function<void()> step);
} // namespace tarvelion::test
