#pragma once

#include "foundation/task/TaskManagerThreadPoolThread.h"
#include "foundation/task/ThreadPoolTaskJob.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace task
{
/** Runs jobs on a fixed set of workers. Each job is bound to one worker by its lane; a worker runs
    the jobs of its lane one at a time, the highest priority first and, among equal priorities, the
    one added last. Workers start with the first job and end by themselves after a quiet period.
    Thread-safe. Job listeners are called without the manager's lock, so they may call back into it.
    Waits that run on the message thread keep dispatching messages meanwhile. Time-outs are in
    milliseconds; a negative one means no limit. */
class TaskManager
{
public:
    /** threadCount workers (at least 1), not started yet. */
    explicit TaskManager(int threadCount);
    /** Removes every job (interrupting running ones, up to 4 s), then stops the workers. */
    ~TaskManager();

    /** Queues the job (or holds it while deferring) and makes sure the workers run. A job that
        already has a manager is left alone. */
    void addJob(ThreadPoolTaskJob* job);
    /** A queued job is removed at once and told jobStopped; for a running one, asks it to stop when
        interrupt is set and waits up to timeoutMs for it to leave. */
    bool removeJob(ThreadPoolTaskJob* job, bool interrupt, int timeoutMs);
    /** Removes every queued job without telling its listener, asks running ones to stop when
        interrupt is set, and waits until no job is left; false on time-out. */
    bool removeAllJobs(bool interrupt, int timeoutMs);
    bool contains(const ThreadPoolTaskJob* job) const;
    bool isJobRunning(const ThreadPoolTaskJob* job) const;
    /** True once the job has left the manager and its listener has been told; false on time-out. */
    bool waitForJobToFinish(const ThreadPoolTaskJob* job, int timeoutMs) const;
    int getNumJobs() const;

    /** Stops picking jobs and asks the running pausable ones to pause, then waits until they did.
        Nests; false on time-out (the manager stays paused). */
    bool pause(int timeoutMs);
    /** Ends one pause; paused jobs may be picked again and start their work afresh. */
    void resume();
    bool isPaused() const;

    /** While deferring no job is picked and new jobs are held back, to be queued in order of
        addition when the outermost deferral ends. */
    void beginDeferring();
    void endDeferring();
    bool isDeferring() const;

    /** On the scale 0 (lowest) to 10 (highest); 2 by default. */
    void setThreadPriority(int priority);
    int getThreadPriority() const;
    int getThreadCount() const noexcept { return threadCount; }
    /** 5000 ms: the quiet period after which the workers end. */
    int getIdleStopTimeout() const noexcept { return idleStopTimeout; }

    /** Called by the worker of lane threadIndex: runs its next job; false when there was none. */
    bool runNextJob(int threadIndex);

    /** One line on standard output: time of day, " : ", first, " - ", second. Credentials in the
        texts (tokens, passwords, keys, signatures, authorisation values) are masked. */
    void trace(const juce::String& first, const juce::String& second);
    /** The masking of core::redactCredentials, which the failure log shares. */
    static juce::String redactCredentials(const juce::String& text);

private:
    friend class TaskManagerThreadPoolThread;

    using Job = ThreadPoolTaskJob;
    using Worker = TaskManagerThreadPoolThread;

    struct JobOrder
    {
        bool operator()(const Job* a, const Job* b) const noexcept;
    };
    using JobSet = std::set<Job*, JobOrder>;

    /** The worker's last look before it waits; false when it must end now (it is marked ended). */
    bool workerMayWait(Worker& worker);

    // All with the lock held.
    JobSet::const_iterator findJob(const Job* job) const;
    /** Whether another thread is telling the job's listener that it left. */
    bool isFinishing(const Job* job) const;
    void insertJob(Job* job);
    static void detachJob(Job* job);
    std::vector<Worker*> claimWorkersToStart();

    // Without the lock: starts what claimWorkersToStart reserved.
    void startWorkers(const std::vector<Worker*>& workers, int priority);
    void wakeWorkers();
    /** Tells the job's listener that it left, with the job marked as finishing meanwhile. */
    void notifyJobLeft(std::unique_lock<std::mutex>& held, Job* job, bool completed);

    const int threadCount;
    const int idleStopTimeout = 5000;
    int threadPriority = 2;
    juce::OwnedArray<Worker> threads;
    JobSet jobs;
    std::vector<Job*> deferredJobs;
    // Jobs that left the set and whose listener is being told, with the telling thread. Waits for
    // a job on other threads include this time, so that its owner never deletes it under a running
    // notification; the telling thread itself (a listener that waits for its own job) does not wait.
    struct Finishing
    {
        const Job* job;
        std::thread::id thread;
    };
    std::vector<Finishing> finishingJobs;
    mutable std::mutex lock;
    uint32_t lastJobEnd = 0; // framework millisecond counter
    int pauseDepth = -1;
    int deferDepth = -1;
    std::mutex traceLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TaskManager)
};

/** Pauses a manager (without time limit) for its lifetime. */
class TaskManagerScopedPause
{
public:
    explicit TaskManagerScopedPause(TaskManager& manager);
    virtual ~TaskManagerScopedPause();

private:
    TaskManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TaskManagerScopedPause)
};
} // namespace task
