#include "qorv/readers/SharedSampleMemoryWritingThread.h"

#include "qorv/readers/ReaderSupport.h"
#include "qorv/readers/SampleMemoryReadWriter.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace qorv
{
namespace
{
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
    return static_cast<SharedSampleMemoryWritingThread*>(Holder::get(&make));
}

SharedSampleMemoryWritingThread* SharedSampleMemoryWritingThread::getInstanceWithoutCreating()
{
    return static_cast<SharedSampleMemoryWritingThread*>(Holder::getWithoutCreating());
}

SharedSampleMemoryWritingThread* SharedSampleMemoryWritingThread::make()
{
    return new SharedSampleMemoryWritingThread();
}

void SharedSampleMemoryWritingThread::add(SampleMemoryReadWriter* sampleMemory) { registerWith(sampleMemory, &make); }

void SharedSampleMemoryWritingThread::remove(SampleMemoryReadWriter* sampleMemory)
{
    unregisterFrom(sampleMemory);
    // Out of the queue now, so no completion of it can start; one that started before is waited
    // for with no lock held.
    waitForCompletionOf(sampleMemory);
}

SharedSampleMemoryWritingThread::SharedSampleMemoryWritingThread()
    : SharedWorkerThread({ .name = threadName,
                           .priority = threadPriorityFor(priority),
                           .stopTimeoutMs = stopTimeoutMs,
                           .idleMs = idleMs })
{
}

SharedSampleMemoryWritingThread::~SharedSampleMemoryWritingThread() { stopWorker(); }

void SharedSampleMemoryWritingThread::addSampleMemory(SampleMemoryReadWriter* sampleMemory)
{
    registerJob(sampleMemory);
}

void SharedSampleMemoryWritingThread::removeSampleMemory(SampleMemoryReadWriter* sampleMemory)
{
    unregisterJob(sampleMemory);
}

SharedSampleMemoryWritingThread::Step SharedSampleMemoryWritingThread::runStep(SampleMemoryReadWriter& sampleMemory)
{
    finishedWrite = {};
    if (sampleMemory.writeNextBlock(finishedWrite))
        return Step::worked;
    // Marked before the lock goes: whoever takes the memory out of the queue from here on waits
    // for the callback.
    if (finishedWrite.callback != nullptr)
        beginCompletion(&sampleMemory);
    return Step::finished;
}

void SharedSampleMemoryWritingThread::jobFinished(SampleMemoryReadWriter& sampleMemory)
{
    if (finishedWrite.callback == nullptr)
        return;
    const auto done = std::exchange(finishedWrite, {});
    done.callback(done.userData, &sampleMemory, done.errorMessage);
    endCompletion();
}

// A memory that has left the queue may still be in its completion callback on this thread.
bool SharedSampleMemoryWritingThread::canEndWhenIdle() { return !isCompleting(); }
} // namespace qorv
