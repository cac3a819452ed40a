/*
 * Holds a task's state and reports its changes through the notifier calls. Starting a task resets
 * its progress and requests, then runs the work on the calling thread. Stop and pause requests
 * only set flags, which the work has to poll. Texts and report values change under the lock, while
 * listeners are told after it is released.
 */
#include "foundation/task/Task.h"

namespace task
{
namespace
{
// Clears a flag only when it is set, as the state changes of a task are described.
void clearIfSet(std::atomic<int32_t>& flag)
{
    int32_t expected = 1;
    flag.compare_exchange_strong(expected, 0);
}

void setIfClear(std::atomic<int32_t>& flag)
{
    int32_t expected = 0;
    flag.compare_exchange_strong(expected, 1);
}
} // namespace

Task::Task(const juce::String& taskName) : name(taskName), title(taskName), description(taskName) {}

// By now the derived part is gone: a listener that calls a virtual getter reaches Task's own
// version, whose members are still alive.
Task::~Task() { sendTaskAboutToBeDeleted(this); }

juce::String Task::toString() const { return {}; }

bool Task::parse(slyde::TokenStream&) { return false; }

juce::String Task::getName() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return name;
}

juce::String Task::getDescription() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return description;
}

juce::String Task::getTitle() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return title;
}

bool Task::start(TaskManager* manager)
{
    taskManager.store(manager);
    setIfClear(running);
    progress.store(0.0f);
    // Both requests are cleared before run, so one made before the start is dropped and the first
    // poll of shouldContinue does not see it.
    stopRequested.store(0);
    pauseRequested.store(0);
    return run();
}

void Task::requestStop()
{
    stopRequested.store(1);
    // A stop overrides an earlier pause, so wasPauseRequested then answers false.
    pauseRequested.store(0);
}

void Task::requestPause()
{
    // A pause is a stop with a mark: shouldContinue reads only this flag, and pauseRequested tells
    // afterwards why run ended.
    stopRequested.store(1);
    pauseRequested.store(1);
}

void Task::setTitle(const juce::String& newTitle, bool notify)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (title == newTitle)
            return;
        title = newTitle;
    }
    // Sent outside the guarded block because the mutex is not recursive: a listener that calls
    // getTitle would otherwise lock it twice on the same thread.
    if (notify)
        sendTaskTitleChanged(this);
}

void Task::setDescription(const juce::String& newDescription, bool notify)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (description == newDescription)
            return;
        description = newDescription;
    }
    if (notify)
        sendTaskDescriptionChanged(this);
}

void Task::setProgress(float newProgress, bool notify)
{
    // The exchange gives each caller the very value it replaced, even when several threads report
    // at once.
    const float previous = progress.exchange(newProgress);
    // Written as a negated equality so that a NaN on either side counts as a change.
    if (!(previous == newProgress) && notify)
        sendTaskProgressChanged(this, progress.load());
}

void Task::setProgress(int64_t done, int64_t total, bool notify)
{
    // Converting before dividing keeps the fraction: 1 of 8 gives 12.5, where integer division
    // would give 12.
    setProgress(static_cast<float>(done) * 100.0f / static_cast<float>(total), notify);
}

bool Task::getReportData(const slyde::Id& identifier, slyde::Value& out) const
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = reportData.find(identifier);
    if (found == reportData.end())
        return false;
    out = found->second;
    return true;
}

void Task::setReportData(const slyde::Id& identifier, const slyde::Value& value, bool notify)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = reportData.find(identifier);
        if (found != reportData.end() && found->second == value)
            return;
        if (found == reportData.end())
            reportData.emplace(identifier, value);
        else
            found->second = value;
    }
    if (notify)
        sendTaskReportDataChanged(this, identifier);
}

void Task::notifyTaskStarted() { sendTaskStarted(this); }
void Task::notifyTitleChanged() { sendTaskTitleChanged(this); }
void Task::notifyDescriptionChanged() { sendTaskDescriptionChanged(this); }
void Task::notifyProgressChanged() { sendTaskProgressChanged(this, progress.load()); }
void Task::notifyReportDataChanged(const slyde::Id& identifier) { sendTaskReportDataChanged(this, identifier); }

void Task::markTerminated()
{
    // Flags and progress are set before the notification, so a listener already finds the task
    // completed, not running and at 100. The direct store sends no taskProgressChanged.
    setIfClear(completed);
    clearIfSet(running);
    progress.store(100.0f);
    sendTaskTerminated(this);
}

void Task::markCancelled()
{
    clearIfSet(completed);
    clearIfSet(running);
    progress.store(0.0f);
    sendTaskCancelled(this);
}
} // namespace task
