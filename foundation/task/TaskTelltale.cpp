#include "foundation/task/TaskTelltale.h"

#include "foundation/task/Task.h"

#include <algorithm>

namespace task
{
JUCE_IMPLEMENT_SINGLETON(TaskTelltale)

TaskTelltale::~TaskTelltale()
{
    auto taken = std::move(registry);
    registry.clear();
    for (const auto& entry : taken)
    {
        // The registry holds no reference. A task somebody still references is left to that
        // holder: deleting it here would leave the holder with a dangling reference.
        auto* task = const_cast<Task*>(entry.first);
        task->removeListener(this);
        if (!task->hasReferences())
            delete task;
    }
    sendTasksChanged();
    clearSingletonInstance();
}

void TaskTelltale::watchTask(Task* task)
{
    if (task == nullptr)
        return;
    registry[task] = task->getName() + ";" + task->getDescription();
    task->addListener(this);
    sendTasksChanged();
}

void TaskTelltale::forget(const Task* task)
{
    const auto found = registry.find(task);
    if (found != registry.end())
    {
        // The listener list belongs to the task; stopping to listen does not change the task.
        const_cast<Task*>(task)->removeListener(this);
        registry.erase(found);
    }
    sendTasksChanged();
}

void TaskTelltale::taskTerminated(const Task* task) { forget(task); }
void TaskTelltale::taskCancelled(const Task* task) { forget(task); }
void TaskTelltale::taskAboutToBeDeleted(const Task* task) { forget(task); }

void TaskTelltale::setRunningTaskCount(int count)
{
    if (count == runningTaskCount)
        return;
    runningTaskCount = count;
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->telltaleRunningTaskCountChanged(this, count);
}

bool TaskTelltale::getTaskTexts(juce::StringArray& out) const
{
    for (const auto& entry : registry)
        out.addIfNotAlreadyThere(entry.second, false);
    return !out.isEmpty();
}

void TaskTelltale::addListener(TaskTelltaleListener* listener) { listeners.push_back(listener); }

void TaskTelltale::removeListener(TaskTelltaleListener* listener)
{
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

void TaskTelltale::sendTasksChanged()
{
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->telltaleTasksChanged(this);
}
} // namespace task
