#include "qorv/readers/SharedSampleMemoryWritingThread.h"

#include "qorv/readers/ReaderSupport.h"
#include "qorv/readers/SampleMemoryReadWriter.h"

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
    const juce::ScopedLock il(instanceLock());
    if (instance != nullptr)
        instance->removeSampleMemory(sampleMemory);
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
    if (! sampleMemories.contains(sampleMemory))
    {
        sampleMemories.add(sampleMemory);
        if (juce::MessageManager::existsAndIsCurrentThread())
            stopTimer();
        if (isThreadRunning())
            setPriority(threadPriorityFor(priority));
        else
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
    while (! threadShouldExit())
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
            const juce::ScopedLock sl(lock);
            if (index >= sampleMemories.size() || sampleMemories[index] == nullptr)
            {
                sampleMemories.removeAllInstancesOf(nullptr);
                continue;
            }
            auto* m = sampleMemories[index];
            if (m->writeNextBlock())
                wrote = true;
            else
                removeSampleMemory(m);
        }
        if (wrote)
            juce::Thread::sleep(1);
    }
}

void SharedSampleMemoryWritingThread::timerCallback()
{
    stopTimer();
    {
        const juce::ScopedLock sl(lock);
        if (! sampleMemories.isEmpty())
            return;
    }
    const juce::ScopedLock il(instanceLock());
    if (instance == this)
    {
        instance = nullptr;
        delete this;
    }
}
} // namespace qorv
