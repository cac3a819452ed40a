#pragma once

#include "foundation/slyde/Id.h"

namespace task
{
class Task;

/** Told about a task's life. Called on the thread that notifies: the pool worker running the
    task for its own reports, the message thread for the asynchronous wrapper's re-published ones. */
class TaskListener
{
public:
    virtual ~TaskListener() = default;

    virtual void taskStarted(const Task* /*task*/) {}
    virtual void taskCancelled(const Task* task) = 0;
    virtual void taskTerminated(const Task* task) = 0;
    virtual void taskTitleChanged(const Task* /*task*/) {}
    virtual void taskDescriptionChanged(const Task* /*task*/) {}
    /** progress in percent, 0 to 100. */
    virtual void taskProgressChanged(const Task* /*task*/, float /*progress*/) {}
    virtual void taskReportDataChanged(const Task* /*task*/, const slyde::Id& /*identifier*/) {}
    /** Sent first thing by the task's destructor; the task's data are still readable. */
    virtual void taskAboutToBeDeleted(const Task* /*task*/) {}
    /** Asks a listener that keeps a registry of tasks to start watching task; others ignore it. */
    virtual void watchTask(Task* /*task*/) {}
};
} // namespace task
