/*
 * Holds a sliding stretch of audio in a ring whose ends can grow, shrink and wrap independently.
 * Appends and prepends write samples first and then move the work indices; publish copies those to
 * the ready indices, from which offset-based reads count. Giving samples up moves both pairs
 * together. A writer therefore makes room, fills from a source or a buffer, then publishes. A
 * transfer that crosses the end of the storage is split into a run up to the end and a run from
 * index 0.
 */
#include "qorv/sources/CircularAudioBuffer.h"

#include "dsp/qdp/VectorOps.h"
#include "foundation/core/Assert.h"

#include <cmath>

namespace qorv
{
namespace
{
/** Whether n samples from index lie inside a buffer of size samples. */
bool isInside(int index, int n, int size) noexcept { return index >= 0 && n <= size - index; }

/** Zeros n samples of every channel of buffer from index on, unless it is marked clear. */
void clearRegion(juce::AudioBuffer<float>& buffer, int numChannels, int index, int n)
{
    // Asking for a write pointer would drop the buffer's clear mark, so a buffer already marked
    // clear is left alone.
    if (n <= 0 || buffer.hasBeenCleared())
        return;
    VERIFY_OR_DEBUG_ASSERT(numChannels <= buffer.getNumChannels() && isInside(index, n, buffer.getNumSamples()))
    {
        return;
    }
    for (int ch = 0; ch < numChannels; ++ch)
        qdp::zero<float>(buffer.getWritePointer(ch, index), (uint64_t) n);
}

/** The framework's copy rule: from a buffer marked clear the destination region is cleared (unless
    it is marked clear itself); real samples are copied and mark the destination not clear. */
void copyRegion(juce::AudioBuffer<float>& dest, int destIndex, const juce::AudioBuffer<float>& source, int sourceIndex,
                int numChannels, int n)
{
    if (n <= 0)
        return;
    // A source with too few channels is not refused here; its missing channels are filled with
    // zeros below.
    VERIFY_OR_DEBUG_ASSERT(numChannels <= dest.getNumChannels() && isInside(destIndex, n, dest.getNumSamples())
                           && isInside(sourceIndex, n, source.getNumSamples()))
    {
        return;
    }
    const int copied = source.hasBeenCleared() ? 0 : juce::jmin(numChannels, source.getNumChannels());
    jassert(source.getNumChannels() >= numChannels);
    // getWritePointer drops the destination's clear mark, so once one channel is copied, the
    // zeroing below also runs for a destination that started out marked clear.
    for (int ch = 0; ch < copied; ++ch)
        qdp::copy<float>(dest.getWritePointer(ch, destIndex), source.getReadPointer(ch, sourceIndex), (uint64_t) n);
    // Channels the source lacks are silence rather than whatever the ring held before.
    if (copied < numChannels && !dest.hasBeenCleared())
        for (int ch = copied; ch < numChannels; ++ch)
            qdp::zero<float>(dest.getWritePointer(ch, destIndex), (uint64_t) n);
}
} // namespace

// One slot more than the capacity is allocated: equal start and end indices mean empty, so a full
// ring needs a spare slot to keep them apart.
CircularAudioBuffer::CircularAudioBuffer(int numChannels, int capacity)
    : buffer(juce::jmax(0, numChannels), juce::jmax(0, capacity) + 1)
{
    buffer.clear();
}

void CircularAudioBuffer::setSize(int numChannels, int capacity, bool keepExisting, bool clearExtraSpace,
                                  bool avoidReallocating)
{
    buffer.setSize(juce::jmax(0, numChannels), juce::jmax(0, capacity) + 1, keepExisting, clearExtraSpace,
                   avoidReallocating);
    // Old indices may lie beyond the new storage, so both windows restart empty.
    reset();
}

void CircularAudioBuffer::reset()
{
    readyStart = readyEnd = workStart = workEnd = 0;
    if (!buffer.hasBeenCleared())
        buffer.clear();
}

// Expects a non-negative index, because % keeps the sign in C++. Callers that step backwards add
// the storage size first.
int CircularAudioBuffer::wrap(int index) const noexcept
{
    const int size = getStorageSize();
    return size > 0 ? index % size : 0;
}

// Gives up the oldest samples until n more fit, and returns how many went so that the caller can
// move its own start position. With storage 11, workStart 9, 2 free and n = 5, 3 are discarded and
// workStart becomes 12 % 11 = 1. n must not exceed the capacity, or the start would pass the end.
int CircularAudioBuffer::makeRoomAtEnd(int n) noexcept
{
    const int free = getFreeSpace();
    if (n <= free)
        return 0;
    const int discarded = n - free;
    workStart = wrap(workStart + discarded);
    readyStart = wrap(readyStart + discarded);
    return discarded;
}

// Mirror of makeRoomAtEnd: the latest samples go, to make space for a prepend. With storage 11,
// workEnd 1 and 3 to discard, the end moves to (11 + 1 - 3) % 11 = 9.
int CircularAudioBuffer::makeRoomAtStart(int n) noexcept
{
    const int free = getFreeSpace();
    if (n <= free)
        return 0;
    const int discarded = n - free;
    const int size = getStorageSize();
    workEnd = wrap(size + workEnd - discarded);
    readyEnd = wrap(size + readyEnd - discarded);
    return discarded;
}

// Returns how often the start passed the end of the storage: with storage 11, workStart 9 and n =
// 5, moved is 14, giving index 3 and result 1. The caller keeps n within the samples held.
int CircularAudioBuffer::consumeFromStart(int n) noexcept
{
    const int size = getStorageSize();
    const int moved = workStart + n;
    workStart = readyStart = wrap(moved);
    return size > 0 ? moved / size : 0;
}

// The result is 1 while the end stays at or above index 0 and 0 once it steps back past it. With
// storage 11 and workEnd 4, n = 2 gives 13, so index 2 and result 1; n = 6 gives 9, so index 9 and
// result 0.
int CircularAudioBuffer::dropFromEnd(int n) noexcept
{
    const int size = getStorageSize();
    const int moved = size + workEnd - n;
    workEnd = readyEnd = wrap(moved);
    return size > 0 ? moved / size : 0;
}

// Until this runs, offset 0 of the reading methods still means the old first sample, even after a
// prepend.
void CircularAudioBuffer::publish() noexcept
{
    readyStart = workStart;
    readyEnd = workEnd;
}

void CircularAudioBuffer::fillFromSource(int storageIndex, juce::PositionableAudioSource& source, juce::int64 position,
                                         int n)
{
    if (n <= 0)
        return;
    VERIFY_OR_DEBUG_ASSERT(isInside(storageIndex, n, getStorageSize())) { return; }
    // Seeks only when the source is elsewhere, so consecutive runs, such as both halves of a
    // wrapped read, continue without a new seek.
    if (source.getNextReadPosition() != position)
        source.setNextReadPosition(position);
    const juce::AudioSourceChannelInfo info(&buffer, storageIndex, n);
    source.getNextAudioBlock(info);
}

// The caller must have made room for n samples, since nothing here protects the oldest ones. With
// storage 11, workEnd 9 and n = 5, 2 samples go to index 9, 3 to index 0, and workEnd becomes 3.
void CircularAudioBuffer::appendFromSource(juce::PositionableAudioSource& source, juce::int64 position, int n)
{
    if (n <= 0)
        return;
    const int first = juce::jmin(n, getStorageSize() - workEnd);
    fillFromSource(workEnd, source, position, first);
    fillFromSource(0, source, position + first, n - first);
    workEnd = wrap(workEnd + n);
}

void CircularAudioBuffer::prependFromSource(juce::PositionableAudioSource& source, juce::int64 position, int n)
{
    if (n <= 0)
        return;
    const int size = getStorageSize();
    // With storage 11, workStart 2 and n = 5, start is 8: 3 samples fill 8 to 10 and the other 2
    // fill 0 and 1, ending right before the old start.
    const int start = wrap(size + workStart - n);
    // The part that lands at the top of the storage holds the earlier samples: it is read first.
    const int first = juce::jmin(n, size - start);
    fillFromSource(start, source, position, first);
    fillFromSource(0, source, position + first, n - first);
    workStart = start;
}

// Moves no index and does not wrap, so the range must fit between storageIndex and the end of the
// storage.
void CircularAudioBuffer::readFromSource(int storageIndex, juce::PositionableAudioSource& source, juce::int64 position,
                                         int n)
{
    fillFromSource(storageIndex, source, position, n);
}

void CircularAudioBuffer::copyIntoStorage(int storageIndex, const juce::AudioBuffer<float>& source, int sourceIndex,
                                          int n)
{
    copyRegion(buffer, storageIndex, source, sourceIndex, getNumChannels(), n);
}

void CircularAudioBuffer::copyIntoStorageWrapped(int storageIndex, const juce::AudioBuffer<float>& source,
                                                 int sourceIndex, int n)
{
    // Needs storageIndex inside the storage. When everything fits before the end, the second copy
    // gets n = 0 and does nothing.
    const int first = juce::jmin(n, getStorageSize() - storageIndex);
    copyIntoStorage(storageIndex, source, sourceIndex, first);
    copyIntoStorage(0, source, sourceIndex + first, n - first);
}

void CircularAudioBuffer::appendFromBuffer(const juce::AudioBuffer<float>& source, int sourceIndex, int n)
{
    if (n <= 0)
        return;
    copyIntoStorageWrapped(workEnd, source, sourceIndex, n);
    workEnd = wrap(workEnd + n);
}

// The samples keep their order: sourceIndex lands at the new start and the last one just before
// the old start. As with the source version, room must exist beforehand.
void CircularAudioBuffer::prependFromBuffer(const juce::AudioBuffer<float>& source, int sourceIndex, int n)
{
    if (n <= 0)
        return;
    const int start = wrap(getStorageSize() + workStart - n);
    copyIntoStorageWrapped(start, source, sourceIndex, n);
    workStart = start;
}

void CircularAudioBuffer::writeAt(int storageIndex, const juce::AudioBuffer<float>& source, int sourceIndex, int n)
{
    copyIntoStorage(storageIndex, source, sourceIndex, n);
}

// The offset counts from readyStart and is not compared with readyEnd, so the caller keeps offset
// + n within the published length.
void CircularAudioBuffer::readInto(int offset, int n, juce::AudioBuffer<float>& destination, int destinationIndex) const
{
    if (n <= 0)
        return;
    const int start = wrap(readyStart + offset);
    const int first = juce::jmin(n, getStorageSize() - start);
    copyOut(start, first, destination, destinationIndex);
    copyOut(0, n - first, destination, destinationIndex + first);
}

void CircularAudioBuffer::copyOut(int storageIndex, int n, juce::AudioBuffer<float>& destination,
                                  int destinationIndex) const
{
    if (n <= 0)
        return;
    VERIFY_OR_DEBUG_ASSERT(isInside(storageIndex, n, getStorageSize())
                           && isInside(destinationIndex, n, destination.getNumSamples()))
    {
        return;
    }
    // Channels the destination has beyond the ring's keep their contents.
    const int channels = juce::jmin(getNumChannels(), destination.getNumChannels());
    jassert(destination.getNumChannels() >= getNumChannels());
    if (buffer.hasBeenCleared())
    {
        clearRegion(destination, channels, destinationIndex, n);
        return;
    }
    for (int ch = 0; ch < channels; ++ch)
        qdp::copy<float>(destination.getWritePointer(ch, destinationIndex), buffer.getReadPointer(ch, storageIndex),
                         (uint64_t) n);
}

// Takes a storage index instead of an offset, so it does not depend on the ready or work indices.
// A reader holding its own published start index can copy while another thread moves those,
// provided the samples it reads are not overwritten.
void CircularAudioBuffer::copyWrappedTo(int storageIndex, int n, float* const* destinationChannels,
                                        int numDestinationChannels, int destinationIndex) const noexcept
{
    if (n <= 0)
        return;
    // The destination's length is the caller's to keep; the storage side is checked here.
    VERIFY_OR_DEBUG_ASSERT(storageIndex >= 0 && storageIndex < getStorageSize() && n <= getStorageSize()
                           && destinationIndex >= 0)
    {
        return;
    }
    const int first = juce::jmin(n, getStorageSize() - storageIndex);
    // Surplus destination channels are left for the caller to fill.
    const int channels = juce::jmin(getNumChannels(), numDestinationChannels);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* src = buffer.getReadPointer(ch);
        float* dst = destinationChannels[ch] + destinationIndex;
        qdp::copy<float>(dst, src + storageIndex, (uint64_t) first);
        if (n > first)
            qdp::copy<float>(dst + first, src, (uint64_t) (n - first));
    }
}

float CircularAudioBuffer::getSample(int offset, int channel) const noexcept
{
    return buffer.getSample(channel, wrap(readyStart + offset));
}

// Root mean square of n samples of one channel, counted from readyStart: 0.6 and 0.8 sum to 1.0 as
// squares, halve to 0.5 and give about 0.707. A bad channel or an empty range yields 0, which also
// avoids dividing by zero. n must not exceed the storage size.
float CircularAudioBuffer::getRms(int channel, int offset, int n) const noexcept
{
    if (channel < 0 || channel >= getNumChannels() || n < 1)
        return 0.0f;
    const float* data = buffer.getReadPointer(channel);
    const int start = wrap(readyStart + offset);
    const int first = juce::jmin(n, getStorageSize() - start);
    // Squares are summed in double precision: a long window of float squares loses the quiet tail.
    double sum = 0.0;
    for (int i = 0; i < first; ++i)
        sum += (double) data[start + i] * (double) data[start + i];
    for (int i = 0; i < n - first; ++i)
        sum += (double) data[i] * (double) data[i];
    return (float) std::sqrt(sum / (double) n);
}
} // namespace qorv
