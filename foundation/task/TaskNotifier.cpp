/*
 * Turns each send method into one notifier.notify call that pairs the task with a callable naming
 * the TaskListener member to invoke. Callbacks that take only the task share the Nullary alias,
 * while progress and report changes carry one extra argument.
 */
#include "foundation/task/TaskNotifier.h"

namespace task
{
namespace
{
// Member is a template argument, so every event gets its own type, fixed when compiled; a member
// with another signature than void (const Task*) does not fit here.
template <void (TaskListener::*Member)(const Task*)>
using Nullary = core::NullaryNotification<Task, TaskListener, Member>;
} // namespace

void TaskNotifier::sendTaskStarted(const Task* task) { notifier.notify(task, Nullary<&TaskListener::taskStarted>()); }
void TaskNotifier::sendTaskCancelled(const Task* task)
{
    notifier.notify(task, Nullary<&TaskListener::taskCancelled>());
}
void TaskNotifier::sendTaskTerminated(const Task* task)
{
    notifier.notify(task, Nullary<&TaskListener::taskTerminated>());
}
void TaskNotifier::sendTaskTitleChanged(const Task* task)
{
    notifier.notify(task, Nullary<&TaskListener::taskTitleChanged>());
}

void TaskNotifier::sendTaskDescriptionChanged(const Task* task)
{
    notifier.notify(task, Nullary<&TaskListener::taskDescriptionChanged>());
}

void TaskNotifier::sendTaskProgressChanged(const Task* task, float progress)
{
    notifier.notify(task,
                    core::UnaryNotification<Task, TaskListener, float, &TaskListener::taskProgressChanged>(progress));
}

void TaskNotifier::sendTaskReportDataChanged(const Task* task, const slyde::Id& identifier)
{
    notifier.notify(task,
                    core::UnaryNotification<Task, TaskListener, const slyde::Id&, &TaskListener::taskReportDataChanged>(
                        identifier));
}

void TaskNotifier::sendTaskAboutToBeDeleted(const Task* task)
{
    notifier.notify(task, Nullary<&TaskListener::taskAboutToBeDeleted>());
}
} // namespace task
