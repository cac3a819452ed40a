#include "qorv/readers/SharedCachableLoadingThread.h"

#include "qorv/readers/ReaderSupport.h"

#include <algorithm>
#include <atomic>

namespace qorv
{
namespace
{
std::atomic<double> cachedBytes { 0.0 };

juce::CriticalSection& instanceLock()
{
    static juce::CriticalSection l;
    return l;
}
SharedCachableLoadingThread* instance = nullptr;
bool creating = false;
} // namespace

double getCachedBytes() noexcept { return cachedBytes.load(); }

void addCachedBytes(double bytes) noexcept
{
    auto old = cachedBytes.load();
    while (!cachedBytes.compare_exchange_weak(old, old + bytes)) {}
}

SharedCachableLoadingThread* SharedCachableLoadingThread::getInstance()
{
    const juce::ScopedLock sl(instanceLock());
    if (instance == nullptr)
    {
        if (creating)
            return nullptr;
        creating = true;
        instance = new SharedCachableLoadingThread();
        creating = false;
    }
    return instance;
}

SharedCachableLoadingThread* SharedCachableLoadingThread::getInstanceWithoutCreating()
{
    const juce::ScopedLock sl(instanceLock());
    return instance;
}

SharedCachableLoadingThread::SharedCachableLoadingThread() : juce::Thread(threadName), wakeEvent(false) {}

SharedCachableLoadingThread::~SharedCachableLoadingThread()
{
    stopTimer();
    signalThreadShouldExit();
    wakeUp();
    stopThread(stopTimeoutMs);
    const juce::ScopedLock sl(instanceLock());
    if (instance == this)
        instance = nullptr;
}

void SharedCachableLoadingThread::add(Cachable* cachable)
{
    // Under the instance lock, so the idle timer cannot delete the thread between the look-up and the add.
    const juce::ScopedLock il(instanceLock());
    if (auto* t = getInstance())
        t->addCachable(cachable);
}

void SharedCachableLoadingThread::remove(Cachable* cachable)
{
    const juce::ScopedLock il(instanceLock());
    if (instance != nullptr)
        instance->removeCachable(cachable);
}

void SharedCachableLoadingThread::wakeUp()
{
    wakeEvent.signal();
    notify();
}

void SharedCachableLoadingThread::addCachable(Cachable* cachable)
{
    const juce::ScopedLock sl(lock);
    if (std::find(cachables.begin(), cachables.end(), cachable) == cachables.end())
    {
        cachables.push_back(cachable);
        // The timer is touched only from the message thread; elsewhere the idle check in
        // timerCallback sees the non-empty list and keeps the thread.
        if (juce::MessageManager::existsAndIsCurrentThread())
            stopTimer();
        if (!isThreadRunning())
            startThread(threadPriorityFor(priority));
    }
    wakeUp();
}

void SharedCachableLoadingThread::removeCachable(Cachable* cachable)
{
    const juce::ScopedLock sl(lock);
    cachables.erase(std::remove(cachables.begin(), cachables.end(), cachable), cachables.end());
    if (cachables.empty())
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            startTimer(idleMs);
        else
            juce::MessageManager::callAsync([] {
                const juce::ScopedLock il(instanceLock());
                if (instance != nullptr)
                    instance->startTimer(idleMs);
            });
    }
}

void SharedCachableLoadingThread::run()
{
    // A thread's priority is set by the thread itself (JUCE asserts this): the loop runs at the
    // loading priority also when the thread was started without it.
    setPriority(threadPriorityFor(priority));
    while (!threadShouldExit())
    {
        bool empty;
        {
            const juce::ScopedLock sl(lock);
            empty = cachables.empty();
        }
        if (empty)
        {
            wakeEvent.wait(-1);
            continue;
        }

        bool busy = false;
        int index;
        {
            const juce::ScopedLock sl(lock);
            index = (int) cachables.size() - 1;
        }
        for (; index >= 0; --index)
        {
            if (threadShouldExit())
                return;
            const juce::ScopedLock sl(lock);
            if (index >= (int) cachables.size() || cachables[(size_t) index] == nullptr)
            {
                removeCachable(nullptr);
                continue;
            }
            auto* c = cachables[(size_t) index];
            if (c->loadNextChunk())
                busy = true;
            else
                removeCachable(c);
        }

        if (busy)
            juce::Thread::sleep(1);
        else
            wakeEvent.wait(-1);
    }
}

void SharedCachableLoadingThread::timerCallback()
{
    stopTimer();
    bool empty;
    {
        const juce::ScopedLock sl(lock);
        empty = cachables.empty();
    }
    if (!empty)
        return;
    const juce::ScopedLock il(instanceLock());
    if (instance == this)
    {
        instance = nullptr;
        delete this;
    }
}
} // namespace qorv
