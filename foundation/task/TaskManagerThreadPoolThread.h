#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace task
{
class TaskManager;

/** One worker of a task manager: runs the jobs of its lane one at a time. Named "Pool". It ends
    by itself after the manager's quiet period and is started again by the next job. */
class TaskManagerThreadPoolThread : public juce::Thread
{
public:
    TaskManagerThreadPoolThread(TaskManager& manager, int threadIndex);
    ~TaskManagerThreadPoolThread() override;

    int getThreadIndex() const noexcept { return threadIndex; }
    void run() override;

    /** The framework priority for a priority on the scale 0 (lowest) to 10 (highest). */
    static juce::Thread::Priority toFrameworkPriority(int priority) noexcept;

private:
    friend class TaskManager;

    TaskManager& manager;
    const int threadIndex;
    // Guarded by the manager's lock. alive: the run loop will look at the queue again before the
    // thread ends (or a caller is about to start the thread). idleExitRequested: the quiet period
    // passed; the loop ends at its next look unless a new job cleared the request first.
    bool alive = false;
    bool idleExitRequested = false;
    // The framework applies a thread's priority only from the thread itself, so the loop does it.
    std::atomic<int> wantedPriority { 2 };
    int appliedPriority = -1; // worker thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TaskManagerThreadPoolThread)
};
} // namespace task
