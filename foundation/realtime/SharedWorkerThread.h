#pragma once

#include "foundation/realtime/SharedInstance.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

namespace realtime
{
/** The process-wide thread that serves every registered job of type Job in turn, the most recently
    registered first: a class derives from it, says what one step of a job is (runStep) and is
    reached through the static calls here, which keep the instance in a SharedInstance.

    Each step runs with the jobs lock held, so once unregister returns the thread never touches that
    job again. The thread sets its own priority at the start of run() (JUCE lets only a thread set
    its priority). With an idle timeout the object deletes itself that long after its list became
    empty (a message-thread timer); without one it lives until the framework's shut-down or
    endInstance. While the object ends, registrations are refused and the thread is not restarted. */
template <typename Job>
class SharedWorkerThread : public juce::DeletedAtShutdown, public juce::Thread, private juce::Timer
{
public:
    using Holder = SharedInstance<SharedWorkerThread>;

    struct Options
    {
        /** Within Linux's 15 bytes. */
        const char* name = "SharedWorker";
        juce::Thread::Priority priority = juce::Thread::Priority::normal;
        /** How long ending waits for the thread (-1: no limit). */
        int stopTimeoutMs = -1;
        /** How long after the list became empty the object deletes itself (0: never). */
        int idleMs = 0;
        /** How long the thread sleeps when it has jobs and none did any work (-1: until woken). */
        int pollMs = -1;
    };

    /** What one step did. */
    enum class Step
    {
        worked,  // did something; the thread comes back soon
        waiting, // nothing to do now; the job stays registered
        finished // the job is done and leaves the list (jobFinished follows, without the lock)
    };

    /** Stops the thread if the derived destructor has not (it must, before its own members go). */
    ~SharedWorkerThread() override { stopWorker(); }

    /** Any thread: registers job with the process-wide thread, making it with create() (which
        returns a new derived object) when there is none; false when the thread refuses (it is
        ending, or this is a nested creation). */
    template <typename Create>
    static bool registerWith(Job* job, Create&& create)
    {
        bool added = false;
        Holder::use(create, [&](SharedWorkerThread& thread) { added = thread.registerJob(job); });
        return added;
    }

    /** Any thread: unregisters job from the process-wide thread when there is one; returns after a
        step of job in progress has finished. */
    static void unregisterFrom(Job* job)
    {
        Holder::useIfExists([&](SharedWorkerThread& thread) { thread.unregisterJob(job); });
    }

    /** Any thread: wakes the process-wide thread when there is one. */
    static void wakeShared()
    {
        Holder::useIfExists([](SharedWorkerThread& thread) { thread.wakeUp(); });
    }

    /** Ends the process-wide thread if there is one (waiting for it). */
    static void endInstance() { Holder::end(); }

    /** Any thread: adds job once and (re)starts the thread; false while the object ends. */
    bool registerJob(Job* job)
    {
        {
            const juce::ScopedLock sl(jobLock);
            if (ending)
                return false;
            if (std::find(jobs.begin(), jobs.end(), job) == jobs.end())
                jobs.push_back(job);
            // The timer is touched only on the message thread; elsewhere the idle check sees the
            // non-empty list and keeps the object.
            if (juce::MessageManager::existsAndIsCurrentThread())
                stopTimer();
            if (!isThreadRunning())
                startThread(options.priority);
        }
        wakeUp();
        return true;
    }

    /** Any thread: removes job; returns after a step of it in progress has finished. */
    void unregisterJob(Job* job)
    {
        bool empty;
        {
            const juce::ScopedLock sl(jobLock);
            jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
            empty = jobs.empty();
        }
        if (empty)
            startIdleTimer();
    }

    /** Any thread: whether job is registered. */
    bool isRegistered(const Job* job) const
    {
        const juce::ScopedLock sl(jobLock);
        return std::find(jobs.begin(), jobs.end(), job) != jobs.end();
    }

    int getNumJobs() const
    {
        const juce::ScopedLock sl(jobLock);
        return (int) jobs.size();
    }

    /** Any thread: wakes the loop. */
    void wakeUp()
    {
        wakeEvent.signal();
        juce::Thread::notify();
    }

    const Options& getOptions() const noexcept { return options; }

    void run() override
    {
        setPriority(options.priority);
        while (!threadShouldExit())
        {
            beginPass();
            const bool worked = runPass();
            if (threadShouldExit())
                break;
            if (worked)
                juce::Thread::sleep(1);
            else if (getNumJobs() == 0)
                wakeEvent.wait(-1);
            else if (!isPassWanted())
                wakeEvent.wait(options.pollMs);
        }
    }

protected:
    explicit SharedWorkerThread(const Options& threadOptions)
        : juce::Thread(threadOptions.name), options(threadOptions), wakeEvent(false)
    {
    }

    /** Worker thread, jobs lock held: one step of job. */
    virtual Step runStep(Job& job) = 0;
    /** Worker thread, without the jobs lock: job has left the list after a finished step. */
    virtual void jobFinished(Job&) {}
    /** Worker thread, at the start of each pass over the jobs. */
    virtual void beginPass() {}
    /** Worker thread, after a pass without work: true to start the next pass at once. */
    virtual bool isPassWanted() { return false; }
    /** Message thread, when the idle timeout ends with an empty list: false keeps the object for
        another timeout. */
    virtual bool canEndWhenIdle() { return true; }
    /** Any thread: posts call to the message thread (the idle timer's start from the worker); false
        when there is no message loop to take it. */
    virtual bool postToMessageThread(std::function<void()> call)
    {
        return juce::MessageManager::callAsync(std::move(call));
    }

    /** Starts the thread now (for an object whose thread runs from its creation). */
    void startWorker()
    {
        const juce::ScopedLock sl(jobLock);
        if (!ending && !isThreadRunning())
            startThread(options.priority);
    }

    /** Refuses further registrations, stops the thread and lets the holder forget this object.
        The derived destructor calls it first, before anything the steps use goes; again a no-op. */
    void stopWorker()
    {
        {
            const juce::ScopedLock sl(jobLock);
            ending = true;
        }
        stopTimer();
        signalThreadShouldExit();
        wakeUp();
        stopThread(options.stopTimeoutMs);
        Holder::forget(this);
    }

private:
    // Latest registered first. A registration or removal during the pass may make the pass skip
    // or repeat one job; the next pass catches up.
    bool runPass()
    {
        bool worked = false;
        int index;
        {
            const juce::ScopedLock sl(jobLock);
            index = (int) jobs.size() - 1;
        }
        for (; index >= 0; --index)
        {
            if (threadShouldExit())
                return worked;
            Job* finished = nullptr;
            bool empty = false;
            {
                const juce::ScopedLock sl(jobLock);
                if (index >= (int) jobs.size())
                    continue;
                Job* job = jobs[(size_t) index];
                const Step step = runStep(*job);
                if (step == Step::worked)
                    worked = true;
                if (step == Step::finished)
                {
                    jobs.erase(jobs.begin() + index);
                    finished = job;
                    empty = jobs.empty();
                }
            }
            if (finished != nullptr)
                jobFinished(*finished);
            if (empty)
                startIdleTimer();
        }
        return worked;
    }

    void startIdleTimer()
    {
        if (options.idleMs <= 0)
            return;
        {
            const juce::ScopedLock sl(jobLock);
            if (ending)
                return;
        }
        if (juce::MessageManager::existsAndIsCurrentThread())
            startTimer(options.idleMs);
        else if (!idleStartPosted.exchange(true))
        {
            // One start waits in the message queue at a time: a job that registers and finishes
            // again and again while the message thread is busy would otherwise post a start for
            // every time the list empties, and draining a queue of millions freezes that thread.
            const bool posted = postToMessageThread([] {
                Holder::useIfExists([](SharedWorkerThread& thread) {
                    thread.idleStartPosted = false;
                    thread.startTimer(thread.options.idleMs);
                });
            });
            if (!posted)
                idleStartPosted = false; // no message loop yet: a later emptying tries again
        }
    }

    void timerCallback() override
    {
        stopTimer();
        bool endNow = false;
        // The holder's lock, then the jobs lock: the order registerWith takes them, so nothing is
        // registered between the check and the end.
        Holder::useIfExists([&](SharedWorkerThread& current) {
            if (&current != this)
                return;
            {
                const juce::ScopedLock sl(jobLock);
                if (!jobs.empty() || ending)
                    return;
            }
            if (!canEndWhenIdle())
            {
                startTimer(options.idleMs);
                return;
            }
            Holder::forget(this);
            endNow = true;
        });
        if (endNow)
            delete this;
    }

    const Options options;
    std::vector<Job*> jobs;
    juce::CriticalSection jobLock; // guards jobs and ending; held during every step
    bool ending = false;
    std::atomic<bool> idleStartPosted { false }; // a start of the idle timer waits in the message queue
    juce::WaitableEvent wakeEvent;

    JUCE_DECLARE_NON_COPYABLE(SharedWorkerThread)
};
} // namespace realtime
