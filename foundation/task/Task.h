#pragma once

#include "foundation/slyde/Id.h"
#include "foundation/slyde/ObjectInterfaces.h"
#include "foundation/slyde/Value.h"
#include "foundation/task/TaskNotifier.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace task
{
class TaskManager;

/** Orders identifiers by their 64-bit value. */
struct IdOrder
{
    bool operator()(const slyde::Id& a, const slyde::Id& b) const noexcept { return a.getValue() < b.getValue(); }
};

/** A unit of background work with display texts, a progress, a table of report values and stop
    and pause requests. run executes on a pool worker; the flags and the progress may be read and
    written from any thread, the texts and the report table are guarded by the task's lock. */
class Task : public slyde::Serializable, public TaskNotifier
{
public:
    /** The title and the description start equal to name. */
    explicit Task(const juce::String& name);
    /** Sends taskAboutToBeDeleted first. */
    ~Task() override;

    /** A task has no text form: the empty text. */
    juce::String toString() const override;
    /** A task cannot be read from text: always false. */
    bool parse(slyde::TokenStream& stream) override;

    virtual juce::String getName() const;
    virtual juce::String getDescription() const;
    virtual juce::String getTitle() const;
    /** Does the work on the calling thread; true when it completed, false when it stopped early
        (a pause when wasPauseRequested is then true; the next start begins run again). */
    virtual bool run() = 0;
    /** Called by stop. */
    virtual void onStop() {}
    /** A task answering false is never asked to pause. */
    virtual bool isPausable() const { return true; }

    /** Records the manager, marks the task running, resets progress and both requests, then runs it. */
    bool start(TaskManager* manager);
    void stop() { onStop(); }
    void requestStop();
    void requestPause();
    /** What run polls: no stop or pause was requested. */
    bool shouldContinue() const { return stopRequested.load() == 0; }
    bool wasPauseRequested() const { return pauseRequested.load() != 0; }
    TaskManager* getTaskManager() const { return taskManager.load(); }
    bool isRunning() const { return running.load() != 0; }
    bool isCompleted() const { return completed.load() != 0; }

    /** Stores a different title; taskTitleChanged when notify is set. Equal text changes nothing. */
    void setTitle(const juce::String& title, bool notify);
    void setDescription(const juce::String& description, bool notify);
    /** progress in percent; taskProgressChanged when it differs (NaN always does) and notify is set. */
    void setProgress(float progress, bool notify);
    /** done × 100 ÷ total; callers pass a positive total. */
    void setProgress(int64_t done, int64_t total, bool notify);
    float getProgress() const { return progress.load(); }

    /** Copies the value stored for identifier; false (out untouched) when there is none. */
    bool getReportData(const slyde::Id& identifier, slyde::Value& out) const;
    /** Stores value when the identifier is new or its value differs; taskReportDataChanged when notify is set. */
    void setReportData(const slyde::Id& identifier, const slyde::Value& value, bool notify);

    void notifyTaskStarted();
    void notifyTitleChanged();
    void notifyDescriptionChanged();
    /** Sends the current progress. */
    void notifyProgressChanged();
    void notifyReportDataChanged(const slyde::Id& identifier);

    /** Completed: progress 100, taskTerminated. */
    void markTerminated();
    /** Stopped: progress 0, taskCancelled. */
    void markCancelled();

private:
    std::map<slyde::Id, slyde::Value, IdOrder> reportData;
    std::atomic<TaskManager*> taskManager { nullptr };
    const juce::String name;
    juce::String title;
    juce::String description;
    mutable std::mutex lock; // guards title, description and reportData
    std::atomic<int32_t> running { 0 };
    std::atomic<int32_t> completed { 0 };
    std::atomic<int32_t> stopRequested { 0 };
    std::atomic<int32_t> pauseRequested { 0 };
    std::atomic<float> progress { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Task)
};
} // namespace task
