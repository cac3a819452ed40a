#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/task/TaskListener.h"

#include <juce_core/juce_core.h>

namespace task
{
/** A task's listener list. Delivery is synchronous on the calling thread. Not locked: listeners
    are added before the task starts and removed after it ended. */
class TaskNotifier
{
public:
    TaskNotifier() = default;
    virtual ~TaskNotifier() = default;

    void addListener(TaskListener* listener) { notifier.addListener(listener); }
    void removeListener(TaskListener* listener) { notifier.removeListener(listener); }
    bool isListening(const TaskListener* listener) const { return notifier.isListening(listener); }
    int getNumListeners() const { return notifier.getNumListeners(); }

protected:
    void sendTaskStarted(const Task* task);
    void sendTaskCancelled(const Task* task);
    void sendTaskTerminated(const Task* task);
    void sendTaskTitleChanged(const Task* task);
    void sendTaskDescriptionChanged(const Task* task);
    void sendTaskProgressChanged(const Task* task, float progress);
    void sendTaskReportDataChanged(const Task* task, const slyde::Id& identifier);
    void sendTaskAboutToBeDeleted(const Task* task);

private:
    core::Notifier<Task, TaskListener> notifier;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TaskNotifier)
};
} // namespace task
