#pragma once

#include "foundation/task/TaskListener.h"

#include <juce_events/juce_events.h>

#include <map>
#include <vector>

namespace task
{
class TaskTelltale;

/** Told when the telltale's registry or running-task count changed; the hook for a display of
    the running tasks. */
class TaskTelltaleListener
{
public:
    virtual ~TaskTelltaleListener() = default;
    virtual void telltaleTasksChanged(TaskTelltale* telltale) = 0;
    virtual void telltaleRunningTaskCountChanged(TaskTelltale* telltale, int count) = 0;
};

/** The process-wide registry of live tasks (each with the text name;description taken when it
    was registered) and of the number of running ones. Message thread only. */
class TaskTelltale : public TaskListener, public juce::DeletedAtShutdown
{
public:
    TaskTelltale() = default;
    /** Deletes the registered tasks nobody holds a reference to any more. */
    ~TaskTelltale() override;

    JUCE_DECLARE_SINGLETON(TaskTelltale, false)

    /** Registers the task (replacing an earlier text) and starts listening to it. */
    void watchTask(Task* task) override;
    void taskTerminated(const Task* task) override;
    void taskCancelled(const Task* task) override;
    void taskAboutToBeDeleted(const Task* task) override;

    /** Tells the listeners when the count changed. */
    void setRunningTaskCount(int count);
    int getRunningTaskCount() const noexcept { return runningTaskCount; }
    /** Appends each registered text not in out yet (case-sensitive); true when out is not empty. */
    bool getTaskTexts(juce::StringArray& out) const;
    bool isWatching(const Task* task) const { return registry.count(task) != 0; }
    int getNumWatchedTasks() const noexcept { return static_cast<int>(registry.size()); }

    /** Duplicates are allowed; removeListener removes the first occurrence. */
    void addListener(TaskTelltaleListener* listener);
    void removeListener(TaskTelltaleListener* listener);

private:
    void forget(const Task* task);
    void sendTasksChanged();

    std::vector<TaskTelltaleListener*> listeners;
    std::map<const Task*, juce::String> registry;
    int runningTaskCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TaskTelltale)
};
} // namespace task
