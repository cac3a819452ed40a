#pragma once

#include "foundation/realtime/SharedWorkerThread.h"
#include "qorv/readers/SampleMemoryReadWriter.h"

namespace qorv
{
/** The one thread that writes every queued sample memory a block at a time, the most recently
    queued first. It deletes itself 5000 ms after its queue became empty (message-thread timer).
    A finished write's completion callback runs on this thread without its locks held. */
class SharedSampleMemoryWritingThread : public realtime::SharedWorkerThread<SampleMemoryReadWriter>
{
public:
    static constexpr int idleMs = 5000;
    static constexpr int stopTimeoutMs = 10000;
    static constexpr int priority = 4; // on the 0-10 scale
    /** Within Linux's 15 bytes. */
    static constexpr const char* threadName = "SampleMemWriter";

    static SharedSampleMemoryWritingThread* getInstance();
    static SharedSampleMemoryWritingThread* getInstanceWithoutCreating();
    /** Any thread: queues on the process-wide thread, creating it when needed. */
    static void add(SampleMemoryReadWriter* sampleMemory);
    /** Any thread: leaves the queue; waits for a block in progress and for the memory's completion
        callback while it runs (except from inside that callback). Hold no lock the callback takes. */
    static void remove(SampleMemoryReadWriter* sampleMemory);

    ~SharedSampleMemoryWritingThread() override;

    void addSampleMemory(SampleMemoryReadWriter* sampleMemory);
    void removeSampleMemory(SampleMemoryReadWriter* sampleMemory);

private:
    SharedSampleMemoryWritingThread();
    static SharedSampleMemoryWritingThread* make();
    Step runStep(SampleMemoryReadWriter& sampleMemory) override;
    void jobFinished(SampleMemoryReadWriter& sampleMemory) override;
    bool canEndWhenIdle() override;

    // The completion of the write that just finished, for jobFinished (this thread's own).
    SampleMemoryReadWriter::Completion finishedWrite;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SharedSampleMemoryWritingThread)
};
} // namespace qorv
