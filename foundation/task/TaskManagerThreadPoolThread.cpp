/*
 * Runs a pool worker's loop: each pass first applies a changed priority, then runs a job through
 * the manager, and sleeps only when the manager ran none and lets the worker wait.
 */
#include "foundation/task/TaskManagerThreadPoolThread.h"

#include "foundation/task/TaskManager.h"

namespace task
{
TaskManagerThreadPoolThread::TaskManagerThreadPoolThread(TaskManager& owner, int index)
    : juce::Thread("Pool"), manager(owner), threadIndex(index)
{
}

TaskManagerThreadPoolThread::~TaskManagerThreadPoolThread() { stopThread(500); }

juce::Thread::Priority TaskManagerThreadPoolThread::toFrameworkPriority(int priority) noexcept
{
    if (priority <= 1)
        return juce::Thread::Priority::background;
    if (priority <= 4)
        return juce::Thread::Priority::low;
    if (priority <= 6)
        return juce::Thread::Priority::normal;
    if (priority <= 8)
        return juce::Thread::Priority::high;
    return juce::Thread::Priority::highest;
}

void TaskManagerThreadPoolThread::run()
{
    while (!threadShouldExit())
    {
        // appliedPriority starts at -1, so the first pass applies the initial 2, which maps to
        // low; a change made during a job takes effect only after that job returns.
        const int wanted = wantedPriority.load();
        if (wanted != appliedPriority)
        {
            setPriority(toFrameworkPriority(wanted));
            appliedPriority = wanted;
        }

        if (manager.runNextJob(threadIndex))
            continue;
        if (!manager.workerMayWait(*this))
            return; // quiet period over: the manager has marked this worker as ended
        wait(500);
    }
}
} // namespace task
