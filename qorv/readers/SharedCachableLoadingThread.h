#pragma once

#include "qorv/readers/Cachable.h"

#include "foundation/realtime/SharedWorkerThread.h"

namespace qorv
{
/** The one thread that runs every cachable's loading steps, most recently added first. It deletes
    itself 5000 ms after its list became empty (message-thread timer). */
class SharedCachableLoadingThread : public realtime::SharedWorkerThread<Cachable>
{
public:
    static constexpr int idleMs = 5000;
    static constexpr int stopTimeoutMs = 10000;
    static constexpr int priority = 4; // on the 0-10 scale
    /** Within Linux's 15 bytes. */
    static constexpr const char* threadName = "CacheLoading";

    /** The process-wide thread, created (not started) on first use; null during a nested creation. */
    static SharedCachableLoadingThread* getInstance();
    /** The instance if it exists. */
    static SharedCachableLoadingThread* getInstanceWithoutCreating();

    ~SharedCachableLoadingThread() override;

    /** Any thread: adds to the process-wide thread, creating it when needed. */
    static void add(Cachable* cachable);
    /** Any thread: removes from the process-wide thread when there is one. */
    static void remove(Cachable* cachable);

    /** Any thread: queues it once and (re)starts the thread. */
    void addCachable(Cachable* cachable);
    /** Any thread: removes every occurrence; returns only after a step in progress has finished. */
    void removeCachable(Cachable* cachable);

private:
    SharedCachableLoadingThread();
    static SharedCachableLoadingThread* make();
    Step runStep(Cachable& cachable) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SharedCachableLoadingThread)
};
} // namespace qorv
