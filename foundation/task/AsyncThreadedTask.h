#pragma once

#include "foundation/task/DecoratedTask.h"
#include "foundation/task/ThreadPoolTaskJob.h"
#include "foundation/task/ThreadSafeAsyncUpdater.h"

#include <memory>
#include <mutex>
#include <set>

namespace task
{
/** Runs a wrapped task as a pool job and re-publishes its life on the message thread, so that
    user-interface code can listen to it: started, progress, report data and the end arrive there,
    merged per turn of the message loop (title and description changes arrive on the worker).
    Starting it queues the job on the given manager. Create and destroy it on the message thread. */
class AsyncThreadedTask : public DecoratedTask, public ThreadSafeAsyncUpdater, public ThreadPoolTaskJobListener
{
public:
    /** Owns wrapped; its job runs on lane threadIndex with the given priority. */
    AsyncThreadedTask(std::unique_ptr<Task> wrapped, int threadIndex, float priority);
    /** Delivers a pending update first. */
    ~AsyncThreadedTask() override;

    /** Queues the job on the manager recorded by start; returns at once. */
    bool run() override;
    /** Stops the wrapped task and takes the job out of its manager (waiting up to 10 s for a
        running one). The end still arrives as taskCancelled or taskTerminated. */
    void onStop() override;
    bool isPausable() const override { return true; }

    ThreadPoolTaskJob& getJob() const noexcept { return *job; }
    float getPriority() const noexcept { return priority; }

    // The wrapped task's reports, on the pool worker.
    void taskStarted(const Task* task) override;
    void taskTitleChanged(const Task* task) override;
    void taskDescriptionChanged(const Task* task) override;
    void taskProgressChanged(const Task* task, float progress) override;
    void taskReportDataChanged(const Task* task, const slyde::Id& identifier) override;

    // The job's end, on the thread that removed it.
    void jobStopped(ThreadPoolTaskJob* job) override;
    void jobCompleted(ThreadPoolTaskJob* job) override;

    /** Message thread: delivers what arrived since the last delivery, each kind at most once, in
        the order started, title, description, progress, report data (by identifier), end. */
    void handleAsyncUpdate() override;

private:
    enum Event
    {
        started = 0,
        jobEndedStopped = 1,
        jobEndedCompleted = 2,
        progressChanged = 3,
        reportDataChanged = 4,
        titleChanged = 5,
        descriptionChanged = 6
    };

    void addEvent(Event event);

    std::set<int> events;
    std::set<slyde::Id, IdOrder> changedIds;
    std::mutex lock; // guards events and changedIds; nothing else is locked while it is held
    std::unique_ptr<ThreadPoolTaskJob> job;
    const float priority;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AsyncThreadedTask)
};
} // namespace task
