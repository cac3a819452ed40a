/*
 * Runs one queued task on a pool worker and classifies how its run ended, and passes stop and
 * pause requests on to that task. Both paths tolerate a null task.
 */
#include "foundation/task/ThreadPoolTaskJob.h"

#include "foundation/task/Task.h"

namespace task
{
ThreadPoolTaskJob::ThreadPoolTaskJob(Task* jobTask, Task* jobOwner, int lane, float jobPriority)
    : name(jobTask != nullptr ? jobTask->getName() : juce::String()), priority(jobPriority), threadIndex(lane),
      task(jobTask), owner(jobOwner)
{
    jassert(task != nullptr);
}

ThreadPoolTaskJob::Result ThreadPoolTaskJob::runJob()
{
    if (task == nullptr)
        return Result::stopped;
    TaskManager* recorded = owner != nullptr ? owner->getTaskManager() : manager.load();
    if (task->start(recorded))
        return Result::completed;
    // A run that did not complete counts as paused only when a pause had been requested; a false
    // from start without one is a stop.
    return task->wasPauseRequested() ? Result::paused : Result::stopped;
}

void ThreadPoolTaskJob::requestStop()
{
    shouldStop = true;
    if (task != nullptr)
        task->requestStop();
}

void ThreadPoolTaskJob::requestPause()
{
    shouldStop = true;
    if (task != nullptr)
        task->requestPause();
}

bool ThreadPoolTaskJob::isPausable() const { return task != nullptr && task->isPausable(); }

void ThreadPoolTaskJob::notifyStopped()
{
    if (listener != nullptr)
        listener->jobStopped(this);
}

void ThreadPoolTaskJob::notifyCompleted()
{
    if (listener != nullptr)
        listener->jobCompleted(this);
}
} // namespace task
