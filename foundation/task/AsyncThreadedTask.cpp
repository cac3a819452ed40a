#include "foundation/task/AsyncThreadedTask.h"

#include "foundation/task/TaskManager.h"

namespace task
{
AsyncThreadedTask::AsyncThreadedTask(std::unique_ptr<Task> wrapped, int threadIndex, float jobPriority)
    : DecoratedTask(std::move(wrapped)), priority(jobPriority)
{
    getDecoratedTask()->addListener(this);
    job = std::make_unique<ThreadPoolTaskJob>(getDecoratedTask(), this, threadIndex, priority);
    job->setListener(this);
}

AsyncThreadedTask::~AsyncThreadedTask()
{
    // A job still in a pool would go on running the wrapped task and reporting to this object
    // after both are freed: take it out first, however long its task takes to stop.
    if (auto* manager = job->getManager())
        manager->removeJob(job.get(), true, -1);

    handleUpdateNowIfNeeded();
    cancelPendingUpdate();
    getDecoratedTask()->removeListener(this);
    job.reset();
}

bool AsyncThreadedTask::run()
{
    if (auto* manager = getTaskManager())
        manager->addJob(job.get());
    return true;
}

void AsyncThreadedTask::onStop()
{
    getDecoratedTask()->stop();
    if (auto* manager = getTaskManager())
        manager->removeJob(job.get(), true, 10000);
}

void AsyncThreadedTask::addEvent(Event event)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        events.insert(event);
    }
    triggerAsyncUpdate();
}

void AsyncThreadedTask::taskStarted(const Task*) { addEvent(started); }

// The worker's texts, like its progress, reach the listeners on the message thread only.
void AsyncThreadedTask::taskTitleChanged(const Task* task)
{
    setTitle(task->getTitle(), false);
    addEvent(titleChanged);
}

void AsyncThreadedTask::taskDescriptionChanged(const Task* task)
{
    setDescription(task->getDescription(), false);
    addEvent(descriptionChanged);
}

void AsyncThreadedTask::taskProgressChanged(const Task*, float value)
{
    setProgress(value, false);
    addEvent(progressChanged);
}

void AsyncThreadedTask::taskReportDataChanged(const Task* task, const slyde::Id& identifier)
{
    slyde::Value value;
    if (task->getReportData(identifier, value))
        setReportData(identifier, value, false);
    {
        const std::lock_guard<std::mutex> guard(lock);
        changedIds.insert(identifier);
        events.insert(reportDataChanged);
    }
    triggerAsyncUpdate();
}

void AsyncThreadedTask::jobStopped(ThreadPoolTaskJob*) { addEvent(jobEndedStopped); }

void AsyncThreadedTask::jobCompleted(ThreadPoolTaskJob*) { addEvent(jobEndedCompleted); }

void AsyncThreadedTask::handleAsyncUpdate()
{
    std::set<int> taken;
    std::set<slyde::Id, IdOrder> ids;
    {
        const std::lock_guard<std::mutex> guard(lock);
        taken.swap(events);
        ids.swap(changedIds);
    }

    if (taken.count(started) != 0)
        notifyTaskStarted();
    if (taken.count(titleChanged) != 0)
        notifyTitleChanged();
    if (taken.count(descriptionChanged) != 0)
        notifyDescriptionChanged();
    if (taken.count(progressChanged) != 0)
        notifyProgressChanged();
    if (taken.count(reportDataChanged) != 0)
        for (const auto& identifier : ids)
            notifyReportDataChanged(identifier);
    if (taken.count(jobEndedCompleted) != 0)
        markTerminated();
    else if (taken.count(jobEndedStopped) != 0)
        markCancelled();
}
} // namespace task
