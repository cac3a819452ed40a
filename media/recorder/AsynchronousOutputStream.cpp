/*
 * Writes and repositionings become request objects in a queue, and performNextRequest later
 * carries them out on the wrapped stream. It is called by the shared worker through runStep, by a
 * producer whose queue is full and by flush. queueLock guards the queue and the position the
 * producer sees; writeLock guards the wrapped stream and the place where it really stands. Where
 * both are held, writeLock is taken first, and append lets go of queueLock before it performs a
 * request itself. Construction registers the stream with the worker, and destruction unregisters
 * it before draining the rest.
 */
#include "media/recorder/AsynchronousOutputStream.h"

#include "qorv/readers/ReaderSupport.h"

#include <vector>

namespace rec
{
// --- OutputStreamDecorator ----------------------------------------------------------------------

OutputStreamDecorator::OutputStreamDecorator(juce::OutputStream* stream, bool owns) : wrapped(stream, owns)
{
    jassert(stream != nullptr);
}

OutputStreamDecorator::~OutputStreamDecorator() { wrapped->flush(); }

// --- AsynchronousOutputStream -------------------------------------------------------------------

struct AsynchronousOutputStream::PositionRequest final : WriteRequest
{
    explicit PositionRequest(juce::int64 p) : target(p) {}
    bool isData() const override { return false; }
    // Zero keeps repositionings from using up the byte bound.
    size_t size() const override { return 0; }
    bool performOn(juce::OutputStream& stream) override { return stream.setPosition(target); }

    juce::int64 target;
};

struct AsynchronousOutputStream::DataRequest final : WriteRequest
{
    // The copy lets the caller reuse its buffer as soon as write returns.
    DataRequest(const void* data, size_t n) : bytes(static_cast<const char*>(data), static_cast<const char*>(data) + n)
    {
    }
    bool isData() const override { return true; }
    size_t size() const override { return bytes.size(); }
    bool performOn(juce::OutputStream& stream) override { return stream.write(bytes.data(), bytes.size()); }

    std::vector<char> bytes;
};

AsynchronousOutputStream::AsynchronousOutputStream(juce::OutputStream* stream, bool owns,
                                                   std::function<void()> failureCallback)
    : OutputStreamDecorator(stream, owns), wrappedPosition(stream->getPosition()), writtenEnd(wrappedPosition),
      position(wrappedPosition), onFailure(std::move(failureCallback))
{
    // Comes last because the worker may call performNextRequest as soon as it knows the stream.
    // What lies before the stream's starting position already counts as written: opened at byte
    // 1000, writtenEnd begins at 1000.
    SharedAsynchronousOutputStreamThread::registerStream(this);
}

AsynchronousOutputStream::~AsynchronousOutputStream()
{
    // After this the shared thread never touches the stream; what is left is written here.
    SharedAsynchronousOutputStreamThread::unregisterStream(this);
    // The base destructor flushes only the wrapped stream, and by then the queue is gone, so the
    // requests have to be performed here.
    flush();
}

bool AsynchronousOutputStream::write(const void* data, size_t numBytes)
{
    if (numBytes == 0)
        return !hasFailed();
    // Read before append moves the position on. The two calls take queueLock separately, so the
    // sum below is right only with one producer at a time. After a failure with writtenEnd at
    // 1000, 4 bytes at position 4 end at 8 and give true; 4 bytes at 998 end at 1002 and give
    // false.
    const juce::int64 start = getPosition();
    // Queued after a failure too, for a rewrite of bytes already written (a header's patch).
    append(std::make_unique<DataRequest>(data, numBytes));
    // True for such a rewrite: writers stop patching their header at the first false.
    return !hasFailed() || start + (juce::int64) numBytes <= writtenEnd.load(std::memory_order_acquire);
}

bool AsynchronousOutputStream::setPosition(juce::int64 newPosition)
{
    // True even after a failure: writers that patch their header when they end treat a refused
    // repositioning as a programming error, and write already says false.
    append(std::make_unique<PositionRequest>(newPosition));
    return true;
}

void AsynchronousOutputStream::append(std::unique_ptr<WriteRequest> request)
{
    for (;;)
    {
        {
            const juce::ScopedLock sl(queueLock);
            // An empty queue takes a request of any size. Without that, a 20 MiB write could never
            // fit the 16 MiB bound and this loop would not end.
            if (queue.empty() || queuedBytes + request->size() <= maxQueuedBytes)
            {
                const bool wasEmpty = queue.empty();
                if (request->isData())
                    position += (juce::int64) request->size();
                else
                    position = static_cast<PositionRequest&>(*request).target;
                queuedBytes += request->size();
                queue.push_back(std::move(request));
                if (!wasEmpty)
                    return;
                break;
            }
        }
        // Full: wait for the disk by writing the oldest request here.
        performNextRequest();
    }
    // Reached only by a request that found the queue empty, since later ones join a queue the
    // thread was already woken for. queueLock is released by now, so the woken thread does not run
    // straight into it.
    SharedAsynchronousOutputStreamThread::wakeShared();
}

juce::int64 AsynchronousOutputStream::getPosition()
{
    const juce::ScopedLock sl(queueLock);
    return position;
}

size_t AsynchronousOutputStream::getQueuedBytes() const
{
    const juce::ScopedLock sl(queueLock);
    return queuedBytes;
}

void AsynchronousOutputStream::flush()
{
    // Ends only when the queue is found empty, so a producer still writing on another thread
    // prolongs it.
    while (performNextRequest()) {}
    const juce::ScopedLock sl(writeLock);
    wrapped->flush();
    // A file stream buffers, so a write can succeed and its bytes still fail to reach the disk.
    // flush returns nothing, which leaves the status as the only sign of it.
    if (auto* file = dynamic_cast<juce::FileOutputStream*>(wrapped.get());
        file != nullptr && file->getStatus().failed())
        fail();
}

bool AsynchronousOutputStream::performNextRequest()
{
    // Held from taking the request to the end of its write. Otherwise two threads could take
    // requests in order and perform them out of order.
    const juce::ScopedLock wl(writeLock);
    std::unique_ptr<WriteRequest> request;
    {
        // Released before the disk is touched, so producers can go on queueing during a slow
        // write.
        const juce::ScopedLock ql(queueLock);
        if (queue.empty())
            return false;
        request = std::move(queue.front());
        queue.pop_front();
    }
    if (!hasFailed())
    {
        if (request->performOn(*wrapped))
            noteWritten(*request);
        else
        {
            // A refused request may have moved the stream part of the way, so no data is written
            // after it until a repositioning succeeds.
            wrappedPositionKnown = false;
            fail();
        }
    }
    else if (rewritesWrittenBytes(*request) && request->performOn(*wrapped))
        // After a failure only what lands on bytes already written goes on: a format writer's
        // header, patched as it ends, then tells the length of what the file holds up to there.
        noteWritten(*request);
    else if (request->isData())
        wrappedPositionKnown = false;
    // Counted until written, so that the bound covers the request in progress too.
    const juce::ScopedLock ql(queueLock);
    queuedBytes -= request->size();
    // True for a failed or dropped request as well: it has left the queue, and the loops that
    // drain it must carry on.
    return true;
}

// Called under writeLock. With writtenEnd at 1000, a repositioning to 4 passes, and 4 bytes
// written there pass because they end at 8.
bool AsynchronousOutputStream::rewritesWrittenBytes(const WriteRequest& request) const
{
    if (!request.isData())
        return static_cast<const PositionRequest&>(request).target <= writtenEnd.load();
    return wrappedPositionKnown && wrappedPosition + (juce::int64) request.size() <= writtenEnd.load();
}

void AsynchronousOutputStream::noteWritten(const WriteRequest& request)
{
    if (!request.isData())
    {
        wrappedPosition = static_cast<const PositionRequest&>(request).target;
        wrappedPositionKnown = true;
        return;
    }
    // The end only grows: patching bytes 4 to 8 of a 1000-byte file leaves writtenEnd at 1000.
    wrappedPosition += (juce::int64) request.size();
    if (wrappedPosition > writtenEnd.load())
        writtenEnd.store(wrappedPosition, std::memory_order_release);
}

void AsynchronousOutputStream::fail()
{
    if (failed.exchange(true, std::memory_order_acq_rel))
        return;
    // Both callers hold writeLock here, so the callback must not wait for another thread that
    // performs requests of this stream. It can also run from the destructor's flush, so whatever
    // it captures must outlive the stream.
    if (onFailure)
        onFailure();
}

// --- SharedAsynchronousOutputStreamThread -------------------------------------------------------

SharedAsynchronousOutputStreamThread::SharedAsynchronousOutputStreamThread()
    : SharedWorkerThread({ .name = threadName,
                           .priority = qorv::threadPriorityFor(priority),
                           .stopTimeoutMs = -1,
                           .pollMs = idlePollMs })
{
}

// Stopped here and not left to the base destructor, because the worker calls runStep, which is
// gone once this class is destroyed.
SharedAsynchronousOutputStreamThread::~SharedAsynchronousOutputStreamThread() { stopWorker(); }

SharedAsynchronousOutputStreamThread* SharedAsynchronousOutputStreamThread::make()
{
    return new SharedAsynchronousOutputStreamThread();
}

SharedAsynchronousOutputStreamThread* SharedAsynchronousOutputStreamThread::getInstance()
{
    return static_cast<SharedAsynchronousOutputStreamThread*>(Holder::get(&make));
}

SharedAsynchronousOutputStreamThread* SharedAsynchronousOutputStreamThread::getInstanceWithoutCreating()
{
    return static_cast<SharedAsynchronousOutputStreamThread*>(Holder::getWithoutCreating());
}

bool SharedAsynchronousOutputStreamThread::registerStream(AsynchronousOutputStream* stream)
{
    return registerWith(stream, &make);
}

void SharedAsynchronousOutputStreamThread::unregisterStream(AsynchronousOutputStream* stream)
{
    unregisterFrom(stream);
}

SharedAsynchronousOutputStreamThread::Step
SharedAsynchronousOutputStreamThread::runStep(AsynchronousOutputStream& stream)
{
    return stream.performNextRequest() ? Step::worked : Step::waiting;
}
} // namespace rec
