#pragma once

// The one test environment of every test binary (tests/TestMain.cpp registers it). It starts what a
// binary keeps for its whole run and ends the process-wide objects after the last test, in the
// program's order (engine/program/ProcessWideObjects.h states it), so that no singleton outlives
// the run into static destruction (where JUCE's leak detector and singleton holders would report
// it). The stages:
//   1. the binary's own objects (control centre, shared worker threads, pools, a run-wide JUCE
//      initialiser): EndStage::objects, the latest added first;
//   2. JUCE's deleted-at-shutdown objects (caches, the timer thread), then the message manager:
//      the shut-down of a JUCE program;
//   3. the signal library (qdp): EndStage::signalLibrary, last, because everything ended before
//      may use it up to its end.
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
