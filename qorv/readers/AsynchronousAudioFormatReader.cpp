/*
 * Reads a source either directly through readSamples or block by block through a queue.
 * requestRead puts a request into pendingRequests, readNextBlock fills one pool buffer for the
 * front request and moves it to readyRequests, and handleAsyncUpdate hands the block to the
 * callback on the message thread. An unfinished request then goes back to the end of
 * pendingRequests, so several requests take turns. Both lists own their requests and are guarded
 * by requestLock, while readLock covers only the source. The shared thread drives readNextBlock
 * through runStep.
 */
#include "qorv/readers/AsynchronousAudioFormatReader.h"

#include "qorv/readers/CachedAudioReader.h"
#include "qorv/readers/ReaderSupport.h"

namespace qorv
{
// --- AsynchronousAudioFormatReader ------------------------------------------------------------

AsynchronousAudioFormatReader::AsynchronousAudioFormatReader(juce::AudioFormatReader* sourceReader, bool deleteIt)
    : AudioFormatReaderDecorator<juce::AudioFormatReader>(sourceReader, deleteIt)
{
    // Settled once here; getCachedReader relies on it for its static_cast, and readSamples skips
    // readLock for such a source.
    sourceIsCached = dynamic_cast<CachedAudioReader*>(sourceReader) != nullptr;
    SharedAsynchronousAudioFormatReaderThread::add(this);
    lockSourceReads = !sourceIsCached;
}

AsynchronousAudioFormatReader::~AsynchronousAudioFormatReader()
{
    // The order matters: a block read still running on the thread could trigger another update, so
    // the thread has to let go of this reader before the update is cancelled and the requests are
    // freed.
    SharedAsynchronousAudioFormatReaderThread::remove(this);
    cancelPendingUpdate();
    const juce::ScopedLock sl(requestLock);
    for (auto* r : pendingRequests)
        freeRequest(r);
    for (auto* r : readyRequests)
        freeRequest(r);
    pendingRequests.clear();
    pendingCount.store(0, std::memory_order_release);
    readyRequests.clear();
}

void AsynchronousAudioFormatReader::freeRequest(Request* r)
{
    // A request can end with a block still attached, for instance when it is cancelled between
    // reading and delivery; the buffer goes back to the pool that lent it.
    if (r->buffer != nullptr && r->pool != nullptr)
        r->pool->release(r->buffer);
    delete r;
}

bool AsynchronousAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels, int offset,
                                                juce::int64 start, int numSamples)
{
    if (source == nullptr)
    {
        clearChannels(destChannels, numDestChannels, offset, numSamples);
        return false;
    }
    bool ok;
    if (lockSourceReads)
    {
        const juce::ScopedLock sl(readLock);
        ok = source->readSamples(destChannels, numDestChannels, offset, start, numSamples);
    }
    else
    {
        ok = source->readSamples(destChannels, numDestChannels, offset, start, numSamples);
    }
    // Only a request that waits (for a range the cache had not reached) has anything to take up
    // again after a read; otherwise the thread sleeps on, and the reader (the audio thread, block
    // by block) takes no lock of the thread's.
    if (pendingCount.load(std::memory_order_acquire) > 0)
        if (auto* t = SharedAsynchronousAudioFormatReaderThread::getInstanceWithoutCreating())
            t->wakeUp();
    return ok;
}

void AsynchronousAudioFormatReader::requestRead(ReadCallback* callback, juce::int64 startSample, int numSamples)
{
    const juce::ScopedLock sl(requestLock);
    auto* t = SharedAsynchronousAudioFormatReaderThread::getInstance();
    if (t == nullptr)
        return;
    auto* r = new Request();
    r->reader = this;
    r->startSample = startSample;
    // An empty request is still queued: it skips the read, delivers no block and ends with
    // readFinished.
    r->numSamples = juce::jmax(0, numSamples);
    r->pool = &t->getBufferPool();
    r->callback = callback;
    pendingRequests.push_back(r);
    pendingCount.store((int) pendingRequests.size(), std::memory_order_release);

    // With a cached source the front request is tried at once on the calling thread. On the
    // message thread this can run callbacks before requestRead returns. A false result, such as a
    // range not loaded yet, leaves the work to the shared thread.
    if (sourceIsCached && readNextBlock())
        return;
    t->wakeUp();
}

void AsynchronousAudioFormatReader::cancelRead(ReadCallback* callback)
{
    const juce::ScopedLock sl(requestLock);
    // Requests are only marked, because one of them may be in the middle of a read or a callback.
    // handleAsyncUpdate frees them when it reaches them.
    for (auto* r : pendingRequests)
        if (r->callback == callback)
            r->cancelled = true;
    for (auto* r : readyRequests)
        if (r->callback == callback)
            r->cancelled = true;
}

bool AsynchronousAudioFormatReader::isRangeLoaded(juce::int64 startSample, juce::int64 numSamples) const
{
    if (auto* cached = getCachedReader())
        return cached->isRangeLoaded(startSample, numSamples);
    // Without a cache there is no loading to wait for, so any range counts as loaded.
    return true;
}

CachedAudioReader* AsynchronousAudioFormatReader::getCachedReader() const noexcept
{
    return sourceIsCached ? static_cast<CachedAudioReader*>(source) : nullptr;
}

void AsynchronousAudioFormatReader::triggerDelivery()
{
    // On the message thread blocks are delivered directly; from other threads an update is posted.
    // The delivering flag keeps a callback that queues another read from starting a second
    // delivery loop inside the first.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (!delivering) // the delivery loop on the stack picks the block up
            handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

bool AsynchronousAudioFormatReader::readNextBlock()
{
    const juce::ScopedLock sl(requestLock);
    // During a read the request stays at the front of the list, where cancelRead can still find
    // it. The flag stops a second caller from reading the same block.
    if (pendingRequests.empty() || blockReadInProgress)
        return false;

    Request* r = pendingRequests.front();
    if (!r->cancelled && r->numSamples > r->samplesRead)
    {
        blockReadInProgress = true;
        bool ok = false;
        int n = 0;
        juce::AudioBuffer<float>* buffer = nullptr;
        bool notYetLoaded = false;
        {
            const juce::ScopedUnlock su(requestLock);
            buffer = r->pool->acquire();
            // With buffers of 32768 samples, a request for 100000 is read as three full blocks and
            // a last one of 1696.
            n = juce::jmin(r->numSamples - r->samplesRead, buffer->getNumSamples());
            const auto from = r->startSample + r->samplesRead;
            for (int attempt = 0; attempt < maxReadAttempts && !ok; ++attempt)
            {
                // A failing source gets up to maxReadAttempts tries. A cache whose loading has
                // failed counts as failing too, otherwise its request would wait for data that
                // never comes.
                ok = read(buffer, 0, n, from, true, true);
                // A cache that has not reached the range yet is not a failing source: try later.
                if (!ok && sourceIsCached && !getCachedReader()->hasLoadingFailed()
                    && !getCachedReader()->isRangeLoaded(from, n))
                {
                    notYetLoaded = true;
                    break;
                }
            }
            // r->buffer is set only after a successful read, so a buffer returned here is not
            // released again by freeRequest.
            if (!ok)
                r->pool->release(buffer);
        }
        blockReadInProgress = false;

        if (!ok)
        {
            if (notYetLoaded)
            {
                // The request keeps its place at the front with samplesRead unchanged, so a later
                // call tries the same block again.
                triggerDelivery();
                return false;
            }
            // The source keeps failing: the request ends and its callback hears of it.
            r->failed = true;
        }
        else
        {
            r->buffer = buffer;
            r->samplesRead += n;
        }
    }

    // Cancelled, empty and failed requests also pass through readyRequests, which leaves freeing
    // them and reporting a failure to handleAsyncUpdate.
    pendingRequests.remove(r);
    pendingCount.store((int) pendingRequests.size(), std::memory_order_release);
    readyRequests.push_back(r);
    triggerDelivery();
    return true;
}

void AsynchronousAudioFormatReader::handleAsyncUpdate()
{
    const juce::ScopedLock sl(requestLock);
    // Saved and restored so that a nested run leaves the flag set for the outer loop.
    const bool wasDelivering = delivering;
    delivering = true;
    while (!readyRequests.empty())
    {
        Request* r = readyRequests.front();
        if (r->cancelled)
        {
            readyRequests.pop_front();
            freeRequest(r);
            continue;
        }
        if (r->failed)
        {
            readyRequests.pop_front();
            // Copied out first, as the request is deleted before its callback runs.
            auto* cb = r->callback;
            const auto start = r->startSample;
            const auto length = r->numSamples;
            freeRequest(r);
            if (cb != nullptr)
            {
                const juce::ScopedUnlock su(requestLock);
                cb->readFailed(start, length);
            }
            continue;
        }

        {
            // For the second block of a long request samplesRead is 65536 and samplesDelivered
            // 32768, so 32768 samples are delivered at request offset 32768.
            const int k = r->samplesRead - r->samplesDelivered;
            auto* buffer = r->buffer;
            const juce::ScopedUnlock su(requestLock);
            if (buffer != nullptr && k > 0 && r->callback != nullptr)
                r->callback->readBlockReady(*buffer, 0, r->samplesDelivered, k, r->startSample, r->numSamples);
        }
        r->samplesDelivered = r->samplesRead;
        if (r->buffer != nullptr)
        {
            r->pool->release(r->buffer);
            r->buffer = nullptr;
        }

        // The callback may have cancelled its own request, so the flag is checked again; a
        // cancelled request is freed without readFinished.
        if (r->numSamples == r->samplesDelivered || r->cancelled)
        {
            readyRequests.remove(r);
            const bool complete = !r->cancelled;
            auto* cb = r->callback;
            const auto start = r->startSample;
            const auto length = r->numSamples;
            freeRequest(r);
            if (complete && cb != nullptr)
            {
                const juce::ScopedUnlock su(requestLock);
                cb->readFinished(start, length);
            }
        }
        else
        {
            readyRequests.remove(r);
            pendingRequests.push_back(r);
            pendingCount.store((int) pendingRequests.size(), std::memory_order_release);
            // Reads the next block right here, for whichever request is now in front. If that
            // succeeds, the request lands in readyRequests and this loop goes on with it.
            readNextBlock();
        }
    }
    delivering = wasDelivering;
}

int AsynchronousAudioFormatReader::getNumPendingRequests() const
{
    const juce::ScopedLock sl(requestLock);
    return (int) pendingRequests.size();
}

int AsynchronousAudioFormatReader::getNumReadyRequests() const
{
    const juce::ScopedLock sl(requestLock);
    return (int) readyRequests.size();
}

// --- SharedAsynchronousAudioFormatReaderThread ------------------------------------------------

SharedAsynchronousAudioFormatReaderThread* SharedAsynchronousAudioFormatReaderThread::getInstance()
{
    return static_cast<SharedAsynchronousAudioFormatReaderThread*>(Holder::get(&make));
}

SharedAsynchronousAudioFormatReaderThread* SharedAsynchronousAudioFormatReaderThread::getInstanceWithoutCreating()
{
    return static_cast<SharedAsynchronousAudioFormatReaderThread*>(Holder::getWithoutCreating());
}

SharedAsynchronousAudioFormatReaderThread* SharedAsynchronousAudioFormatReaderThread::make()
{
    return new SharedAsynchronousAudioFormatReaderThread();
}

SharedAsynchronousAudioFormatReaderThread::SharedAsynchronousAudioFormatReaderThread()
    : SharedWorkerThread({ .name = threadName, .priority = threadPriorityFor(priority) }),
      bufferPool(2, blockSize, initialBuffers)
{
    // Started in the constructor body, when bufferPool already exists for the thread to use.
    startWorker();
}

// The thread has to stop here, while bufferPool and this class's runStep still exist; in the base
// destructor both would be gone.
SharedAsynchronousAudioFormatReaderThread::~SharedAsynchronousAudioFormatReaderThread() { stopWorker(); }

void SharedAsynchronousAudioFormatReaderThread::add(AsynchronousAudioFormatReader* reader)
{
    registerWith(reader, &make);
}

void SharedAsynchronousAudioFormatReaderThread::remove(AsynchronousAudioFormatReader* reader)
{
    unregisterFrom(reader);
}

void SharedAsynchronousAudioFormatReaderThread::addReader(AsynchronousAudioFormatReader* reader)
{
    registerJob(reader);
}

void SharedAsynchronousAudioFormatReaderThread::removeReader(AsynchronousAudioFormatReader* reader)
{
    unregisterJob(reader);
}

SharedAsynchronousAudioFormatReaderThread::Step
SharedAsynchronousAudioFormatReaderThread::runStep(AsynchronousAudioFormatReader& reader)
{
    // Waiting covers an empty queue, a block read already running elsewhere and a cached range
    // that has not arrived; an immediate retry would help none of them.
    return reader.readNextBlock() ? Step::worked : Step::waiting;
}
} // namespace qorv
