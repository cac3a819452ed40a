#include "qorv/readers/SharedSampleMemoryWritingThread.h"

#include "qorv/readers/ReaderSupport.h"
#include "qorv/readers/SampleMemoryReadWriter.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qorv
{
namespace
{
juce::CriticalSection& instanceLock()
{
    static juce::CriticalSection l;
    return l;
}
SharedSampleMemoryWritingThread* instance = nullptr;
bool creating = false;

// The completion the writing thread is calling, without any of its locks (the callback may take
// other locks, such as the reader registry's, whose holders in turn leave the queue). A sample
// memory leaving the queue waits here until its own completion has returned, so it is never
// destroyed under the callback; a wait holds no lock. Process-wide like the thread, and never
// destroyed, so that a memory destroyed late in shutdown can still ask.
struct CompletionInProgress
{
    std::mutex mutex;
    std::condition_variable finished;
    const SampleMemoryReadWriter* memory = nullptr;
    std::thread::id thread;
};

CompletionInProgress& completionInProgress()
{
    static auto* c = new CompletionInProgress();
    return *c;
}

void beginCompletion(const SampleMemoryReadWriter* memory)
{
    auto& c = completionInProgress();
    const std::lock_guard<std::mutex> l(c.mutex);
    c.memory = memory;
    c.thread = std::this_thread::get_id();
}

void endCompletion()
{
    auto& c = completionInProgress();
    {
        const std::lock_guard<std::mutex> l(c.mutex);
        c.memory = nullptr;
        c.thread = {};
    }
    c.finished.notify_all();
}

bool isCompleting()
{
    auto& c = completionInProgress();
    const std::lock_guard<std::mutex> l(c.mutex);
    return c.memory != nullptr;
}

void waitForCompletionOf(const SampleMemoryReadWriter* memory)
{
    auto& c = completionInProgress();
    std::unique_lock<std::mutex> l(c.mutex);
    // From inside its own completion (the callback deleting the memory) there is nothing to wait
    // for: the writing thread does not touch the memory once the callback returns.
    if (c.memory == memory && c.thread == std::this_thread::get_id())
        return;
    c.finished.wait(l, [&] { return c.memory != memory; });
}
} // namespace

SharedSampleMemoryWritingThread* SharedSampleMemoryWritingThread::getInstance()
{
    const juce::ScopedLock sl(instanceLock());
    if (instance == nullptr)
    {
        if (creating)
            return nullptr;
        creating = true;
        instance = new SharedSampleMemoryWritingThread();
        creating = false;
    }
    return instance;
}

SharedSampleMemoryWritingThread* SharedSampleMemoryWritingThread::getInstanceWithoutCreating()
{
    const juce::ScopedLock sl(instanceLock());
    return instance;
}

void SharedSampleMemoryWritingThread::add(SampleMemoryReadWriter* sampleMemory)
{
    // Under the instance lock, so the idle timer cannot delete the thread between look-up and add.
    const juce::ScopedLock il(instanceLock());
    if (auto* t = getInstance())
        t->addSampleMemory(sampleMemory);
}

void SharedSampleMemoryWritingThread::remove(SampleMemoryReadWriter* sampleMemory)
{
    {
        const juce::ScopedLock il(instanceLock());
        if (instance != nullptr)
            instance->removeSampleMemory(sampleMemory);
    }
    // Out of the queue now, so no completion of it can start; one that started before is waited
    // for with no lock held.
    waitForCompletionOf(sampleMemory);
}

SharedSampleMemoryWritingThread::SharedSampleMemoryWritingThread() : juce::Thread(threadName), wakeUpEvent(false) {}

SharedSampleMemoryWritingThread::~SharedSampleMemoryWritingThread()
{
    stopTimer();
    signalThreadShouldExit();
    wakeUp();
    stopThread(stopTimeoutMs);
    const juce::ScopedLock sl(instanceLock());
    if (instance == this)
        instance = nullptr;
}

void SharedSampleMemoryWritingThread::wakeUp()
{
    wakeUpEvent.signal();
    notify();
}

void SharedSampleMemoryWritingThread::addSampleMemory(SampleMemoryReadWriter* sampleMemory)
{
    const juce::ScopedLock sl(lock);
    if (!sampleMemories.contains(sampleMemory))
    {
        sampleMemories.add(sampleMemory);
        if (juce::MessageManager::existsAndIsCurrentThread())
            stopTimer();
        if (!isThreadRunning())
            startThread(threadPriorityFor(priority));
    }
    wakeUp();
}

void SharedSampleMemoryWritingThread::removeSampleMemory(SampleMemoryReadWriter* sampleMemory)
{
    const juce::ScopedLock sl(lock);
    sampleMemories.removeAllInstancesOf(sampleMemory);
    sampleMemories.minimiseStorageOverheads();
    if (sampleMemories.isEmpty())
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

void SharedSampleMemoryWritingThread::run()
{
    // A thread's priority is set by the thread itself (JUCE asserts this): the loop runs at the
    // writing priority also when the thread was started without it.
    setPriority(threadPriorityFor(priority));
    while (!threadShouldExit())
    {
        int index;
        {
            const juce::ScopedLock sl(lock);
            index = sampleMemories.size() - 1;
        }
        if (index < 0)
        {
            wakeUpEvent.wait(-1);
            continue;
        }

        bool wrote = false;
        for (; index >= 0; --index)
        {
            if (threadShouldExit())
                return;
            SampleMemoryReadWriter* finished = nullptr;
            SampleMemoryReadWriter::Completion done;
            {
                const juce::ScopedLock sl(lock);
                if (index >= sampleMemories.size() || sampleMemories[index] == nullptr)
                {
                    sampleMemories.removeAllInstancesOf(nullptr);
                    continue;
                }
                auto* m = sampleMemories[index];
                if (m->writeNextBlock(done))
                {
                    wrote = true;
                    continue;
                }
                removeSampleMemory(m);
                if (done.callback == nullptr)
                    continue;
                // Marked before the lock goes: whoever takes m out of the queue from here on
                // waits for the callback.
                beginCompletion(m);
                finished = m;
            }
            done.callback(done.userData, finished, done.errorMessage);
            endCompletion();
        }
        if (wrote)
            juce::Thread::sleep(1);
    }
}

void SharedSampleMemoryWritingThread::timerCallback()
{
    stopTimer();
    // Under the instance lock, in the order add takes the locks, so nothing is queued between the
    // check and the deletion.
    const juce::ScopedLock il(instanceLock());
    {
        const juce::ScopedLock sl(lock);
        if (!sampleMemories.isEmpty())
            return;
    }
    if (isCompleting())
    {
        // Its memory has left the queue, but its callback is still running on this thread.
        startTimer(idleMs);
        return;
    }
    if (instance == this)
    {
        instance = nullptr;
        delete this;
    }
}
} // namespace qorv
