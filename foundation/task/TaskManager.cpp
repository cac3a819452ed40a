#include "foundation/task/TaskManager.h"

#include "foundation/core/Redaction.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

namespace task
{
namespace
{
// Shared by every manager; each insertion into a job set takes the next value (1, 2, 3, ...).
std::atomic<int64_t> lastSequence { 0 };

uint32_t now() { return juce::Time::getMillisecondCounter(); }

// Polls every 2 ms until done() holds or the limit passed (negative: no limit). On the message
// thread the messages keep being dispatched meanwhile: the thread the caller waits for may itself
// be waiting for a call it made to the message thread, and the user interface stays alive.
template <typename Condition>
bool pollUntil(Condition done, int timeoutMs)
{
    const uint32_t start = now();
    for (;;)
    {
        if (done())
            return true;
        if (timeoutMs >= 0 && now() - start >= static_cast<uint32_t>(timeoutMs))
            return false;
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            // After a quit message the loop returns at once; fall back to sleeping.
            if (!juce::MessageManager::getInstance()->runDispatchLoopUntil(2))
                juce::Thread::sleep(2);
        }
        else
        {
            juce::Thread::sleep(2);
        }
    }
}
} // namespace

bool TaskManager::JobOrder::operator()(const Job* a, const Job* b) const noexcept
{
    if (a->getPriority() != b->getPriority())
        return a->getPriority() < b->getPriority();
    if (a->getSequence() != b->getSequence())
        return a->getSequence() < b->getSequence();
    return std::less<const Job*>()(a, b);
}

TaskManager::TaskManager(int requestedThreads) : threadCount(requestedThreads > 0 ? requestedThreads : 1)
{
    for (int i = threadCount - 1; i >= 0; --i)
        threads.add(new Worker(*this, i));
}

TaskManager::~TaskManager()
{
    removeAllJobs(true, 4000);
    for (auto* worker : threads)
    {
        worker->signalThreadShouldExit();
        worker->notify();
    }
    for (auto* worker : threads)
        worker->stopThread(500);
    threads.clear();
}

//==============================================================================
// Lock held.

TaskManager::JobSet::const_iterator TaskManager::findJob(const Job* job) const
{
    // By address, not by the set's order: a caller may hold a job that already left and was
    // deleted, and the order would read it.
    return std::find(jobs.begin(), jobs.end(), job);
}

bool TaskManager::isFinishing(const Job* job) const
{
    const auto self = std::this_thread::get_id();
    return std::any_of(finishingJobs.begin(), finishingJobs.end(),
                       [job, self](const Finishing& f) { return f.job == job && f.thread != self; });
}

void TaskManager::insertJob(Job* job)
{
    job->setSequence(++lastSequence);
    jobs.insert(job);
}

void TaskManager::detachJob(Job* job)
{
    job->isActive = false;
    job->shouldStop = true;
    job->hasStopped = true;
    job->manager.store(nullptr);
}

std::vector<TaskManager::Worker*> TaskManager::claimWorkersToStart()
{
    // A worker that is still alive takes the new work: clearing its exit request is enough, as it
    // decides to end under this lock. One that ended (or never ran) is reserved for starting.
    std::vector<Worker*> toStart;
    for (auto* worker : threads)
    {
        worker->idleExitRequested = false;
        if (!worker->alive)
        {
            worker->alive = true;
            toStart.push_back(worker);
        }
    }
    return toStart;
}

void TaskManager::notifyJobLeft(std::unique_lock<std::mutex>& held, Job* job, bool completed)
{
    finishingJobs.push_back({ job, std::this_thread::get_id() });
    held.unlock();
    if (completed)
        job->notifyCompleted();
    else
        job->notifyStopped();
    held.lock();
    // Only the address is used from here on: the listener may have deleted the job.
    const auto self = std::this_thread::get_id();
    finishingJobs.erase(std::find_if(finishingJobs.begin(), finishingJobs.end(),
                                     [job, self](const Finishing& f) { return f.job == job && f.thread == self; }));
}

//==============================================================================
// Lock not held.

void TaskManager::startWorkers(const std::vector<Worker*>& workers, int priority)
{
    for (auto* worker : workers)
    {
        // A worker that ended its loop may still be leaving its thread function (it needs no lock
        // for that); the framework starts a thread object only once that is over.
        worker->waitForThreadToExit(-1);
        worker->wantedPriority = priority;
        if (!worker->startThread(Worker::toFrameworkPriority(priority)))
        {
            const std::lock_guard<std::mutex> guard(lock);
            worker->alive = false;
        }
    }
}

void TaskManager::wakeWorkers()
{
    for (auto* worker : threads)
        worker->notify();
}

//==============================================================================

void TaskManager::addJob(Job* job)
{
    if (job == nullptr)
        return;
    TaskManager* none = nullptr;
    if (!job->manager.compare_exchange_strong(none, this))
        return; // already in a manager

    std::vector<Worker*> toStart;
    int priority = 0;
    {
        const std::lock_guard<std::mutex> guard(lock);
        job->shouldStop = false;
        job->isActive = false;
        job->hasStopped = false;
        if (deferDepth != -1)
        {
            deferredJobs.push_back(job);
        }
        else
        {
            insertJob(job);
            toStart = claimWorkersToStart();
            priority = threadPriority;
        }
    }
    startWorkers(toStart, priority);
    wakeWorkers();
}

bool TaskManager::removeJob(Job* job, bool interrupt, int timeoutMs)
{
    if (job == nullptr)
        return true;

    std::unique_lock<std::mutex> held(lock);
    bool removed = false;
    if (deferDepth != -1)
    {
        const auto deferred = std::find(deferredJobs.begin(), deferredJobs.end(), job);
        if (deferred != deferredJobs.end())
        {
            deferredJobs.erase(deferred);
            removed = true;
        }
    }

    const auto queued = findJob(job);
    if (queued != jobs.end())
    {
        if (job->isActive)
        {
            if (interrupt)
                job->requestStop();
            held.unlock();
            return waitForJobToFinish(job, timeoutMs);
        }
        jobs.erase(queued);
        removed = true;
    }

    if (removed)
    {
        detachJob(job);
        notifyJobLeft(held, job, false);
        return true;
    }
    if (isFinishing(job))
    {
        // It is leaving on another thread: return once its listener was told, so that the caller
        // may delete it.
        held.unlock();
        return waitForJobToFinish(job, timeoutMs);
    }
    return true;
}

bool TaskManager::removeAllJobs(bool interrupt, int timeoutMs)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (auto* job : deferredJobs)
            detachJob(job);
        deferredJobs.clear();

        for (auto it = jobs.begin(); it != jobs.end();)
        {
            Job* job = *it;
            if (!job->isActive)
            {
                detachJob(job);
                it = jobs.erase(it);
                continue;
            }
            if (interrupt)
                job->requestStop();
            ++it;
        }
    }
    return pollUntil(
        [this] {
            const std::lock_guard<std::mutex> guard(lock);
            const auto self = std::this_thread::get_id();
            return jobs.empty() && std::none_of(finishingJobs.begin(), finishingJobs.end(), [self](const Finishing& f) {
                       return f.thread != self;
                   });
        },
        timeoutMs);
}

bool TaskManager::contains(const Job* job) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return findJob(job) != jobs.end();
}

bool TaskManager::isJobRunning(const Job* job) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return findJob(job) != jobs.end() && job->isActive;
}

bool TaskManager::waitForJobToFinish(const Job* job, int timeoutMs) const
{
    if (job == nullptr)
        return true;
    return pollUntil(
        [this, job] {
            const std::lock_guard<std::mutex> guard(lock);
            return findJob(job) == jobs.end() && !isFinishing(job);
        },
        timeoutMs);
}

int TaskManager::getNumJobs() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(jobs.size());
}

//==============================================================================

bool TaskManager::pause(int timeoutMs)
{
    std::vector<const Job*> pausing;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (++pauseDepth != 0)
            return true;
        for (auto* job : jobs)
        {
            if (job->isActive && job->isPausable())
            {
                job->requestPause();
                pausing.push_back(job);
            }
        }
    }
    return pollUntil(
        [this, &pausing] {
            const std::lock_guard<std::mutex> guard(lock);
            for (const auto* job : pausing)
            {
                // A job that left the set (it completed or stopped instead) is no longer waited for.
                if (findJob(job) != jobs.end() && !job->hasStopped)
                    return false;
            }
            return true;
        },
        timeoutMs);
}

void TaskManager::resume()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (pauseDepth < 0)
            return; // not paused: an unbalanced resume must not leave the manager paused for good
        for (auto* job : jobs)
        {
            if (job->shouldStop && job->hasStopped)
            {
                job->shouldStop = false;
                job->hasStopped = false;
            }
        }
        --pauseDepth;
    }
    wakeWorkers();
}

bool TaskManager::isPaused() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return pauseDepth != -1;
}

void TaskManager::beginDeferring()
{
    const std::lock_guard<std::mutex> guard(lock);
    ++deferDepth;
}

void TaskManager::endDeferring()
{
    std::vector<Worker*> toStart;
    int priority = 0;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (deferDepth < 0)
            return;
        if (--deferDepth != -1)
            return;
        // From the last added to the first, so that among equal priorities the first one runs first.
        for (auto it = deferredJobs.rbegin(); it != deferredJobs.rend(); ++it)
            insertJob(*it);
        deferredJobs.clear();
        toStart = claimWorkersToStart();
        priority = threadPriority;
    }
    // The running workers see the jobs at their next poll.
    startWorkers(toStart, priority);
}

bool TaskManager::isDeferring() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return deferDepth != -1;
}

void TaskManager::setThreadPriority(int priority)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (priority == threadPriority)
        return;
    threadPriority = priority;
    for (auto* worker : threads)
        worker->wantedPriority = priority;
}

int TaskManager::getThreadPriority() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return threadPriority;
}

//==============================================================================

bool TaskManager::runNextJob(int threadIndex)
{
    std::unique_lock<std::mutex> held(lock);
    if (pauseDepth != -1 || deferDepth != -1)
        return false;

    Job* next = nullptr;
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
    {
        Job* job = *it;
        if (job->getThreadIndex() == threadIndex && !job->isActive && !job->shouldStop)
        {
            next = job;
            break;
        }
    }

    if (next == nullptr)
    {
        if (idleStopTimeout > 0 && jobs.empty() && now() - lastJobEnd > static_cast<uint32_t>(idleStopTimeout))
        {
            for (auto* worker : threads)
                if (worker->alive)
                    worker->idleExitRequested = true;
            held.unlock();
            wakeWorkers(); // so that the waiting ones end now rather than after their wait
        }
        return false;
    }

    next->isActive = true;
    held.unlock();
    const Job::Result result = next->runJob();
    held.lock();
    lastJobEnd = now();

    const auto queued = findJob(next);
    if (queued != jobs.end())
    {
        next->isActive = false;
        if (result == Job::Result::paused)
        {
            next->hasStopped = true; // stays queued; not picked again before resume
        }
        else
        {
            jobs.erase(queued);
            detachJob(next);
            notifyJobLeft(held, next, result == Job::Result::completed);
        }
    }
    return true;
}

bool TaskManager::workerMayWait(Worker& worker)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!worker.idleExitRequested)
        return true;
    worker.idleExitRequested = false;
    worker.alive = false;
    return false;
}

//==============================================================================

juce::String TaskManager::redactCredentials(const juce::String& text) { return core::redactCredentials(text); }

void TaskManager::trace(const juce::String& first, const juce::String& second)
{
    // Trace lines end up in logs that users send around: credentials never reach them.
    const juce::String line = juce::Time::getCurrentTime().formatted("%I:%M:%S") + " : " + redactCredentials(first)
                              + " - " + redactCredentials(second) + "\n";
    const std::lock_guard<std::mutex> guard(traceLock);
    std::fputs(line.toRawUTF8(), stdout);
    std::fflush(stdout);
}

//==============================================================================

TaskManagerScopedPause::TaskManagerScopedPause(TaskManager& m) : manager(m) { manager.pause(-1); }

TaskManagerScopedPause::~TaskManagerScopedPause() { manager.resume(); }
} // namespace task
