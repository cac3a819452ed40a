#pragma once

#include "qorv/readers/AudioBufferPool.h"
#include "qorv/readers/AudioFormatReaderDecorator.h"

#include "foundation/realtime/SharedWorkerThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <list>
#include <vector>

namespace qorv
{
class CachedAudioReader;

/** The one door through which a source reader is read: direct reads are serialised on a lock
    (unless the source is a CachedAudioReader), and ranges can be queued for block-wise delivery
    on the message thread. */
class AsynchronousAudioFormatReader : public AudioFormatReaderDecorator<juce::AudioFormatReader>,
                                      public juce::AsyncUpdater
{
public:
    /** Receives the blocks of a queued request, on the message thread. */
    class ReadCallback
    {
    public:
        virtual ~ReadCallback() = default;
        /** buffer [startInBuffer, +numSamples) holds request samples [offsetInRequest, +numSamples);
            the buffer is valid only during the call. */
        virtual void readBlockReady(const juce::AudioBuffer<float>& buffer, int startInBuffer, int offsetInRequest,
                                    int numSamples, juce::int64 requestStart, int requestLength) = 0;
        /** Every sample of the request has been delivered. */
        virtual void readFinished(juce::int64 requestStart, int requestLength) = 0;
        /** The source kept failing: the request ends here, without readFinished. */
        virtual void readFailed(juce::int64 requestStart, int requestLength)
        {
            juce::ignoreUnused(requestStart, requestLength);
        }
    };

    /** Times a block read is tried before its request is given up. */
    static constexpr int maxReadAttempts = 3;

    AsynchronousAudioFormatReader(juce::AudioFormatReader* source, bool deleteSource);
    ~AsynchronousAudioFormatReader() override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    /** Any thread: queues [startSample, +numSamples) for delivery to callback. */
    void requestRead(ReadCallback* callback, juce::int64 startSample, int numSamples);
    /** Any thread: nothing more is called back for the requests of callback. */
    void cancelRead(ReadCallback* callback);

    bool isRangeLoaded(juce::int64 startSample, juce::int64 numSamples) const;
    CachedAudioReader* getCachedReader() const noexcept;

    /** Reads the next block of the first pending request; true when a request moved on. */
    bool readNextBlock();

    void handleAsyncUpdate() override;

    int getNumPendingRequests() const;
    int getNumReadyRequests() const;

private:
    struct Request
    {
        bool cancelled = false;
        bool failed = false;
        AsynchronousAudioFormatReader* reader = nullptr;
        juce::int64 startSample = 0;
        int numSamples = 0;
        int samplesRead = 0;
        int samplesDelivered = 0;
        juce::AudioBuffer<float>* buffer = nullptr;
        AudioBufferPool* pool = nullptr;
        ReadCallback* callback = nullptr;
    };

    void triggerDelivery();
    void freeRequest(Request* r);

    juce::CriticalSection readLock;
    juce::CriticalSection requestLock;
    std::list<Request*> pendingRequests;
    std::atomic<int> pendingCount { 0 }; // pendingRequests' size, set under requestLock, read without
    std::list<Request*> readyRequests;
    bool sourceIsCached = false;
    bool lockSourceReads = true;
    bool blockReadInProgress = false; // under requestLock: one block of this reader at a time
    bool delivering = false;          // message thread: handleAsyncUpdate is on the stack

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AsynchronousAudioFormatReader)
};

/** The process-wide thread that serves the queues of every asynchronous reader and owns the pool
    of block buffers (2 channels x 32768 samples, 16 made up front). */
class SharedAsynchronousAudioFormatReaderThread : public realtime::SharedWorkerThread<AsynchronousAudioFormatReader>
{
public:
    static constexpr int blockSize = 32768;
    static constexpr int initialBuffers = 16;
    static constexpr int priority = 6; // on the 0-10 scale
    /** Within Linux's 15 bytes. */
    static constexpr const char* threadName = "AsyncAudioRead";

    /** The process-wide instance, created and started on first use; null during a nested creation. */
    static SharedAsynchronousAudioFormatReaderThread* getInstance();
    static SharedAsynchronousAudioFormatReaderThread* getInstanceWithoutCreating();

    ~SharedAsynchronousAudioFormatReaderThread() override;

    /** Any thread: adds to the process-wide thread, creating it when needed. */
    static void add(AsynchronousAudioFormatReader* reader);
    /** Any thread: removes from the process-wide thread when there is one; returns after a block
        read of it in progress has finished. */
    static void remove(AsynchronousAudioFormatReader* reader);

    void addReader(AsynchronousAudioFormatReader* reader);
    /** Returns after a block read in progress on this thread has finished; the thread never
        touches the reader again. */
    void removeReader(AsynchronousAudioFormatReader* reader);

    AudioBufferPool& getBufferPool() noexcept { return bufferPool; }

private:
    SharedAsynchronousAudioFormatReaderThread();
    static SharedAsynchronousAudioFormatReaderThread* make();
    Step runStep(AsynchronousAudioFormatReader& reader) override;

    AudioBufferPool bufferPool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SharedAsynchronousAudioFormatReaderThread)
};
} // namespace qorv
