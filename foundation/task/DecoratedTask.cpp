#include "foundation/task/DecoratedTask.h"

namespace task
{
namespace
{
juce::String nameOf(const Task* task) { return task != nullptr ? task->getName() : juce::String(); }
} // namespace

DecoratedTask::DecoratedTask(std::unique_ptr<Task> wrapped) : Task(nameOf(wrapped.get())), decorated(std::move(wrapped))
{
    jassert(decorated != nullptr);
}

DecoratedTask::~DecoratedTask()
{
    if (decorated != nullptr)
        decorated->removeListener(this);
    decorated.reset();
}

juce::String DecoratedTask::getName() const { return decorated != nullptr ? decorated->getName() : Task::getName(); }

juce::String DecoratedTask::getDescription() const
{
    return decorated != nullptr ? decorated->getDescription() : Task::getDescription();
}

juce::String DecoratedTask::getTitle() const { return decorated != nullptr ? decorated->getTitle() : Task::getTitle(); }

void DecoratedTask::taskTitleChanged(const Task* task) { setTitle(task->getTitle(), true); }

void DecoratedTask::taskDescriptionChanged(const Task* task) { setDescription(task->getDescription(), true); }

void DecoratedTask::taskProgressChanged(const Task*, float value) { setProgress(value, true); }

void DecoratedTask::taskReportDataChanged(const Task* task, const slyde::Id& identifier)
{
    slyde::Value value;
    if (task->getReportData(identifier, value))
        setReportData(identifier, value, true);
}
} // namespace task
