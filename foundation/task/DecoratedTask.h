#pragma once

#include "foundation/task/Task.h"

#include <memory>

namespace task
{
/** Wraps another task, which it owns, and mirrors its display state. It reports the wrapped
    task's name, title and description; subclasses register it as the wrapped task's listener and
    implement run. */
class DecoratedTask : public Task, public TaskListener
{
public:
    /** Takes the wrapped task's name as its own. */
    explicit DecoratedTask(std::unique_ptr<Task> decorated);
    /** Deletes the wrapped task. */
    ~DecoratedTask() override;

    juce::String getName() const override;
    juce::String getDescription() const override;
    juce::String getTitle() const override;

    Task* getDecoratedTask() const noexcept { return decorated.get(); }

    // The wrapped task's life itself is left to subclasses.
    void taskStarted(const Task*) override {}
    void taskTerminated(const Task*) override {}
    void taskCancelled(const Task*) override {}
    // Display state is copied and notified at once, on the calling thread.
    void taskTitleChanged(const Task* task) override;
    void taskDescriptionChanged(const Task* task) override;
    void taskProgressChanged(const Task* task, float progress) override;
    void taskReportDataChanged(const Task* task, const slyde::Id& identifier) override;

private:
    std::unique_ptr<Task> decorated;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DecoratedTask)
};
} // namespace task
