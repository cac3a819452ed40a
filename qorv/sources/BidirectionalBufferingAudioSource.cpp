#include "qorv/sources/BidirectionalBufferingAudioSource.h"

#include "dsp/qdp/VectorOps.h"
#include "qorv/readers/ReaderSupport.h"

#include <functional>
#include <mutex>
#include <thread>

namespace qorv
{
namespace
{
/** Zeros n samples of every channel from start on, unless the buffer is marked clear. */
void clearSamples(juce::AudioBuffer<float>& buffer, int firstChannel, int start, int n)
{
    if (n <= 0 || buffer.hasBeenCleared())
        return;
    for (int ch = firstChannel; ch < buffer.getNumChannels(); ++ch)
        qdp::zero<float>(buffer.getWritePointer(ch, start), (uint64_t) n);
}

// Set by audio blocks and position changes, taken by the buffering thread at the start of a pass.
// A process-wide flag rather than a member of the thread, so the audio thread never touches an
// object that shut-down may be deleting.
std::atomic<bool> passRequested { false };
} // namespace

// --- BidirectionalBufferingAudioSource ---------------------------------------------------------

BidirectionalBufferingAudioSource::BidirectionalBufferingAudioSource(juce::PositionableAudioSource* slowSource,
                                                                     bool owns, int channels, int wantedSize)
    : source(slowSource), ownsSource(owns), bufferSize(wantedSize), numChannels(juce::jmax(1, channels))
{
    jassert(source != nullptr);
}

BidirectionalBufferingAudioSource::~BidirectionalBufferingAudioSource()
{
    unregister();
    if (ownsSource)
        delete source;
}

void BidirectionalBufferingAudioSource::unregister()
{
    SharedBidirectionalBufferingAudioSourceThread::unregisterFrom(this);
}

void BidirectionalBufferingAudioSource::prepareToPlay(int samplesPerBlockExpected, double rate)
{
    auto* thread = SharedBidirectionalBufferingAudioSourceThread::getInstance();
    if (thread != nullptr)
        thread->removeSource(this);

    source->prepareToPlay(samplesPerBlockExpected, rate);
    sampleRate = rate;

    // A jump refills up to chunkSize samples into the emptied ring without making room, so the
    // window never gets smaller than that.
    const int capacity = juce::jmax(2 * samplesPerBlockExpected, bufferSize, chunkSize);
    ring.setSize(numChannels, capacity, false, false, true);
    validStart = validEnd = 0;
    publishWindow(0, 0, 0);

    if (thread != nullptr)
        thread->addSource(this);
}

void BidirectionalBufferingAudioSource::releaseResources()
{
    unregister();
    validStart = validEnd = 0;
    publishWindow(0, 0, 0);
    ring.setSize(2, 0);
    source->releaseResources();
}

void BidirectionalBufferingAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    const int n = info.numSamples;
    if (n > 0 && info.buffer != nullptr)
    {
        auto& buffer = *info.buffer;
        audioBlockSequence.fetch_add(1, std::memory_order_seq_cst);
        // Pairs with the fence in publishWindow: either that thread sees this block in progress
        // and waits for it, or this block takes the window it published.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        windows.acquire();
        const Window& window = windows.get();
        const int64_t start = window.start;
        const int64_t end = window.end;
        const int startIndex = window.startIndex;
        int64_t position = nextPlayPosition.load(std::memory_order_relaxed);

        // [a, b): the part of the block that is buffered.
        const int64_t a64 = juce::jlimit(start, juce::jmax(start, end), position) - position;
        const int64_t b64 = juce::jlimit(start, juce::jmax(start, end), position + n) - position;

        if (a64 == b64)
        {
            clearSamples(buffer, 0, info.startSample, n);
        }
        else
        {
            const int a = (int) a64; // both within [0, n] once they differ
            const int b = (int) b64;
            clearSamples(buffer, 0, info.startSample, a);
            clearSamples(buffer, 0, info.startSample + b, n - b);

            const int storageSize = ring.getStorageSize();
            const int storageIndex = (int) (((int64_t) startIndex + (position + a - start)) % storageSize);
            const int copied = juce::jmin(buffer.getNumChannels(), ring.getNumChannels());
            ring.copyWrappedTo(storageIndex, b - a, buffer.getArrayOfWritePointers(), copied, info.startSample + a);
            for (int ch = copied; ch < buffer.getNumChannels(); ++ch)
                qdp::zero<float>(buffer.getWritePointer(ch, info.startSample + a), (uint64_t) (b - a));

            // A seek made meanwhile on another thread wins over the advance.
            nextPlayPosition.compare_exchange_strong(position, position + n, std::memory_order_relaxed);
        }

        audioBlockSequence.fetch_add(1, std::memory_order_release);
    }
    SharedBidirectionalBufferingAudioSourceThread::requestPass();
}

void BidirectionalBufferingAudioSource::setNextReadPosition(juce::int64 newPosition)
{
    nextPlayPosition.store(newPosition, std::memory_order_relaxed);
    SharedBidirectionalBufferingAudioSourceThread::requestPass();
}

juce::int64 BidirectionalBufferingAudioSource::getNextReadPosition() const
{
    const juce::int64 position = nextPlayPosition.load(std::memory_order_relaxed);
    if (source->isLooping() && position > 0)
        if (const juce::int64 length = source->getTotalLength(); length != 0)
            return position % length;
    return position;
}

juce::int64 BidirectionalBufferingAudioSource::getTotalLength() const { return source->getTotalLength(); }

bool BidirectionalBufferingAudioSource::isLooping() const { return source->isLooping(); }

void BidirectionalBufferingAudioSource::waitForAudioBlock() const
{
    // Odd: the audio thread is inside a block and may hold the previous window; it finishes its
    // copy in microseconds, and this thread is the one allowed to wait.
    const uint32_t seen = audioBlockSequence.load(std::memory_order_seq_cst);
    if ((seen & 1u) == 0)
        return;
    while (audioBlockSequence.load(std::memory_order_acquire) == seen)
        std::this_thread::yield();
}

void BidirectionalBufferingAudioSource::publishWindow(int64_t start, int64_t end, int startIndex)
{
    windows.write({ start, end, startIndex });
    {
        const std::lock_guard<realtime::RealtimeSpinLock> guard(queryLock);
        queryWindow = { start, end, startIndex };
    }
    // A block that took an earlier window may still copy from ring space this one gave up; wait
    // for it before that space is reused.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    waitForAudioBlock();
}

juce::Range<juce::int64> BidirectionalBufferingAudioSource::getBufferedRange() const
{
    const std::lock_guard<realtime::RealtimeSpinLock> guard(queryLock);
    return { queryWindow.start, juce::jmax(queryWindow.start, queryWindow.end) };
}

bool BidirectionalBufferingAudioSource::isBuffered(juce::int64 start, int n) const
{
    const auto range = getBufferedRange();
    return start >= range.getStart() && start + n <= range.getEnd();
}

bool BidirectionalBufferingAudioSource::readNextChunk()
{
    const int64_t length = source->getTotalLength();
    const int capacity = ring.getCapacity();
    if (length <= 0 || capacity < chunkSize)
        return false;

    const int64_t p = juce::jlimit<int64_t>(0, length - 1, nextPlayPosition.load(std::memory_order_relaxed));
    bool prepend = false;
    int64_t readStart = 0;
    int k = 0;

    if (p < validStart || p >= validEnd)
    {
        // Jump: the audio thread leaves the old window before the ring is emptied.
        if (validStart != validEnd)
            publishWindow(0, 0, 0);
        ring.reset();
        validStart = validEnd = 0;
        const int64_t behind = juce::jmin<int64_t>(p, missBehind);
        readStart = p - behind;
        k = (int) (behind + juce::jmin<int64_t>(chunkSize - behind, length - p));
    }
    else
    {
        const int half = capacity / 2;
        const int64_t wantedAhead =
            juce::jlimit<int64_t>(0, juce::jmax<int64_t>(0, length - validEnd), (capacity - half) - (validEnd - p));
        const int64_t wantedBehind = juce::jlimit<int64_t>(0, validStart, half - (p - validStart));
        if (wantedAhead > wantedBehind)
        {
            k = (int) juce::jmin<int64_t>(wantedAhead, chunkSize);
            if (const int discarded = ring.makeRoomAtEnd(k); discarded > 0)
            {
                validStart += discarded;
                publishWindow(validStart, validEnd, ring.getWorkStart());
            }
            readStart = validEnd;
        }
        else
        {
            k = (int) juce::jmin<int64_t>(wantedBehind, chunkSize);
            if (k <= 0)
                return false;
            if (const int discarded = ring.makeRoomAtStart(k); discarded > 0)
            {
                validEnd -= discarded;
                publishWindow(validStart, validEnd, ring.getWorkStart());
            }
            readStart = validStart - k;
            prepend = true;
        }
    }

    if (k <= 0)
        return false;

    // The slow read writes only into free ring space, outside the published window.
    if (prepend)
    {
        ring.prependFromSource(*source, readStart, k);
        validStart = readStart;
    }
    else
    {
        ring.appendFromSource(*source, readStart, k);
        if (validStart == validEnd)
            validStart = readStart;
        validEnd = readStart + k;
    }
    ring.publish();
    publishWindow(validStart, validEnd, ring.getWorkStart());
    return true;
}

// --- SharedBidirectionalBufferingAudioSourceThread ---------------------------------------------

SharedBidirectionalBufferingAudioSourceThread* SharedBidirectionalBufferingAudioSourceThread::getInstance()
{
    return static_cast<SharedBidirectionalBufferingAudioSourceThread*>(Holder::get(&make));
}

SharedBidirectionalBufferingAudioSourceThread*
SharedBidirectionalBufferingAudioSourceThread::getInstanceWithoutCreating()
{
    return static_cast<SharedBidirectionalBufferingAudioSourceThread*>(Holder::getWithoutCreating());
}

SharedBidirectionalBufferingAudioSourceThread* SharedBidirectionalBufferingAudioSourceThread::make()
{
    return new SharedBidirectionalBufferingAudioSourceThread();
}

SharedBidirectionalBufferingAudioSourceThread::SharedBidirectionalBufferingAudioSourceThread()
    : SharedWorkerThread({ .name = threadName, .priority = threadPriorityFor(priority), .pollMs = idlePollMs })
{
    startWorker();
}

SharedBidirectionalBufferingAudioSourceThread::~SharedBidirectionalBufferingAudioSourceThread() { stopWorker(); }

void SharedBidirectionalBufferingAudioSourceThread::addSource(BidirectionalBufferingAudioSource* source)
{
    registerJob(source);
}

void SharedBidirectionalBufferingAudioSourceThread::removeSource(BidirectionalBufferingAudioSource* source)
{
    // Waits for a chunk of it in progress.
    unregisterJob(source);
}

void SharedBidirectionalBufferingAudioSourceThread::notify() { wakeUp(); }

void SharedBidirectionalBufferingAudioSourceThread::requestPass() noexcept
{
    passRequested.store(true, std::memory_order_release);
}

SharedBidirectionalBufferingAudioSourceThread::Step
SharedBidirectionalBufferingAudioSourceThread::runStep(BidirectionalBufferingAudioSource& source)
{
    return source.readNextChunk() ? Step::worked : Step::waiting;
}

void SharedBidirectionalBufferingAudioSourceThread::beginPass()
{
    passRequested.store(false, std::memory_order_relaxed);
}

bool SharedBidirectionalBufferingAudioSourceThread::isPassWanted()
{
    return passRequested.load(std::memory_order_acquire);
}
} // namespace qorv
