#pragma once

#include "foundation/realtime/SharedWorkerThread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace rec
{
/** An output stream that forwards everything to the stream it decorates (owned or not). */
class OutputStreamDecorator : public juce::OutputStream
{
public:
    OutputStreamDecorator(juce::OutputStream* wrapped, bool ownsWrapped);
    /** Flushes the wrapped stream; deletes it when owned. */
    ~OutputStreamDecorator() override;

    void flush() override { wrapped->flush(); }
    bool setPosition(juce::int64 position) override { return wrapped->setPosition(position); }
    juce::int64 getPosition() override { return wrapped->getPosition(); }
    bool write(const void* data, size_t numBytes) override { return wrapped->write(data, numBytes); }

protected:
    juce::OptionalScopedPointer<juce::OutputStream> wrapped;
};

/** Queues every write and repositioning of the stream it wraps and returns at once; the shared
    writer thread performs the queued requests, one per stream in turn. Flushing or destroying the
    stream performs what is left on the calling thread. A write or repositioning of the wrapped
    stream that fails is kept: from then on write returns false, onFailure (when given) is called once, on the thread
   that performed it, and of the rest of the queue only what rewrites bytes already written reaches the wrapped
   stream (a writer's header patch, which needs no more room), the rest is dropped. At most maxQueuedBytes wait: a
   producer that would queue more performs the oldest requests itself first, so it waits for the disk instead of filling
   the memory. */
class AsynchronousOutputStream : public OutputStreamDecorator
{
public:
    static constexpr size_t maxQueuedBytes = 16u << 20;

    AsynchronousOutputStream(juce::OutputStream* wrapped, bool ownsWrapped, std::function<void()> onFailure = {});
    ~AsynchronousOutputStream() override;

    /** Queues a copy of the bytes; false once a request has failed, but for a rewrite of bytes
        already written, the only writes that then reach the wrapped stream. */
    bool write(const void* data, size_t numBytes) override;
    /** Queues the repositioning (after a failure, performed only within the bytes written); always
        true. */
    bool setPosition(juce::int64 newPosition) override;
    /** The position with every queued write counted. */
    juce::int64 getPosition() override;
    /** Performs every queued request here, then flushes the wrapped stream. */
    void flush() override;

    /** Performs the oldest queued request on the wrapped stream; false when none waited. */
    bool performNextRequest();
    /** True once a write or repositioning of the wrapped stream failed (or a file stream reported
        a failure when flushed). */
    bool hasFailed() const noexcept { return failed.load(std::memory_order_acquire); }
    /** Bytes written to this stream that have not reached the wrapped stream yet. */
    size_t getQueuedBytes() const;

private:
    struct WriteRequest
    {
        virtual ~WriteRequest() = default;
        virtual bool isData() const = 0;
        virtual size_t size() const = 0;
        virtual bool performOn(juce::OutputStream& target) = 0;
    };
    struct PositionRequest;
    struct DataRequest;

    void append(std::unique_ptr<WriteRequest> request);
    void fail();
    bool rewritesWrittenBytes(const WriteRequest& request) const;
    void noteWritten(const WriteRequest& request);

    mutable juce::CriticalSection queueLock;
    juce::CriticalSection writeLock;
    juce::int64 wrappedPosition = 0;           // under writeLock: where the wrapped stream stands
    std::atomic<juce::int64> writtenEnd { 0 }; // set under writeLock: the end of the bytes it took
    bool wrappedPositionKnown = true;          // under writeLock: false after a write it refused or that was dropped
    juce::int64 position = 0;                  // under queueLock
    std::deque<std::unique_ptr<WriteRequest>> queue; // under queueLock
    size_t queuedBytes = 0;                          // under queueLock
    std::atomic<bool> failed { false };
    std::function<void()> onFailure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AsynchronousOutputStream)
};

/** The process-wide thread that performs the queued requests of every asynchronous stream, one
    request per stream per pass. It sleeps up to 500 ms when nothing waits; a write to an empty
    queue wakes it. */
class SharedAsynchronousOutputStreamThread : public realtime::SharedWorkerThread<AsynchronousOutputStream>
{
public:
    /** Within Linux's 15 bytes. */
    static constexpr const char* threadName = "RecAsyncWriter";
    static constexpr int priority = 2; // on the 0-10 scale
    static constexpr int idlePollMs = 500;

    static SharedAsynchronousOutputStreamThread* getInstance();
    /** Any thread: the thread when one exists; never creates it. */
    static SharedAsynchronousOutputStreamThread* getInstanceWithoutCreating();
    static bool registerStream(AsynchronousOutputStream* stream);
    /** Returns after a request of stream in progress has been performed. */
    static void unregisterStream(AsynchronousOutputStream* stream);

    ~SharedAsynchronousOutputStreamThread() override;

private:
    SharedAsynchronousOutputStreamThread();
    static SharedAsynchronousOutputStreamThread* make();
    Step runStep(AsynchronousOutputStream& stream) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SharedAsynchronousOutputStreamThread)
};
} // namespace rec
