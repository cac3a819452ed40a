#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace task
{
class Task;
class TaskManager;
class ThreadPoolTaskJob;

/** Told when a job leaves its manager. Called on the thread that removed the job (a pool worker
    after a run, or the caller of removeJob), never with the manager's lock held. */
class ThreadPoolTaskJobListener
{
public:
    virtual void jobStopped(ThreadPoolTaskJob* job) = 0;
    virtual void jobCompleted(ThreadPoolTaskJob* job) = 0;

protected:
    ~ThreadPoolTaskJobListener() = default;
};

/** One task queued on a task manager: bound to one worker (its lane), ordered by priority. The
    job neither owns its task nor its listener; the job's owner deletes it after it left the manager. */
class ThreadPoolTaskJob
{
public:
    enum class Result
    {
        stopped = 0,
        completed = 1,
        paused = 2
    };

    /** owner is the task whose recorded manager is handed to task when the job runs (may be null:
        the job's own manager is handed then). */
    ThreadPoolTaskJob(Task* task, Task* owner, int threadIndex, float priority);
    virtual ~ThreadPoolTaskJob() = default;

    /** Starts the task on the calling worker and classifies how its run ended. */
    virtual Result runJob();

    float getPriority() const noexcept { return priority; }
    int getThreadIndex() const noexcept { return threadIndex; }
    int64_t getSequence() const noexcept { return sequence; }
    void setSequence(int64_t newSequence) noexcept { sequence = newSequence; }
    /** Set only while the job is not in a manager. */
    const juce::String& getName() const noexcept { return name; }
    void setName(const juce::String& newName) { name = newName; }
    Task* getTask() const noexcept { return task; }
    /** The manager the job was added to, null once it left. */
    TaskManager* getManager() const noexcept { return manager.load(); }

    /** Marks the job as asked to stop and asks its task to stop. */
    void requestStop();
    /** Marks the job as asked to stop and asks its task to pause. */
    void requestPause();
    bool isPausable() const;

    void setListener(ThreadPoolTaskJobListener* newListener) noexcept { listener = newListener; }
    void clearListener() noexcept { listener = nullptr; }
    void notifyStopped();
    void notifyCompleted();

private:
    friend class TaskManager;

    juce::String name;
    std::atomic<TaskManager*> manager { nullptr };
    // Changed by the manager under its lock; atomic so that reads elsewhere are defined.
    std::atomic<bool> shouldStop { false };
    std::atomic<bool> isActive { false };
    std::atomic<bool> hasStopped { false };
    const float priority;
    const int threadIndex;
    Task* const task;
    Task* const owner;
    ThreadPoolTaskJobListener* listener = nullptr;
    int64_t sequence = -1; // set under the lock of the manager that inserts the job

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ThreadPoolTaskJob)
};
} // namespace task
