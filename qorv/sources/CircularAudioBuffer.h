#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qorv
{
/** A ring of multichannel float audio holding a contiguous window of a longer signal, growable at
    either end. The filler extends a working view and publishes it as the ready view that readers
    use; one storage slot stays free, so the capacity is the storage size minus one.

    No lock: the owner serialises every change of the four view positions. The working region
    outside the ready view may be written while another thread reads the ready view. Callers keep
    n within the capacity and offsets inside the ready view; the copies check their ranges
    (VERIFY_OR_DEBUG_ASSERT: fatal in test builds, nothing copied in release) so that a wrong
    index never writes past a buffer, and getRms checks its channel. */
class CircularAudioBuffer
{
public:
    /** Storage of capacity + 1 samples per channel, cleared; all views empty at index 0. */
    CircularAudioBuffer(int numChannels, int capacity);

    /** Resizes the storage to capacity + 1 samples (the flags are the framework buffer's), then
        empties both views and clears the storage. */
    void setSize(int numChannels, int capacity, bool keepExisting = false, bool clearExtraSpace = false,
                 bool avoidReallocating = false);
    /** Empties both views and clears the storage. */
    void reset();

    int getNumChannels() const noexcept { return buffer.getNumChannels(); }
    /** Storage size minus one. */
    int getCapacity() const noexcept { return getStorageSize() - 1; }
    int getStorageSize() const noexcept { return buffer.getNumSamples(); }
    /** Storage size minus the working count minus one. */
    int getFreeSpace() const noexcept { return getStorageSize() - getNumWorkingSamples() - 1; }
    int getNumWorkingSamples() const noexcept { return count(workStart, workEnd); }
    int getNumReadySamples() const noexcept { return count(readyStart, readyEnd); }

    /** Storage indices of the views (first sample, one past the last). */
    int getReadyStart() const noexcept { return readyStart; }
    int getReadyEnd() const noexcept { return readyEnd; }
    int getWorkStart() const noexcept { return workStart; }
    int getWorkEnd() const noexcept { return workEnd; }

    /** Discards from the start whatever n exceeds the free space by (both views move); returns
        the number of samples discarded. */
    int makeRoomAtEnd(int n) noexcept;
    /** Discards from the end whatever n exceeds the free space by (both views move); returns the
        number of samples discarded. */
    int makeRoomAtStart(int n) noexcept;
    /** Drops n samples from the start of both views; returns how many times the index wrapped. */
    int consumeFromStart(int n) noexcept;
    /** Drops n samples from the end of both views; returns (storage size + workEnd - n) / storage size. */
    int dropFromEnd(int n) noexcept;
    /** Makes the working view the ready view. */
    void publish() noexcept;

    /** Fills n samples at the working end from source, read from position (the source is
        repositioned when it is elsewhere); one or two getNextAudioBlock calls. Make room first. */
    void appendFromSource(juce::PositionableAudioSource& source, juce::int64 position, int n);
    /** Fills the n samples just before the working start, in forward source order from position. */
    void prependFromSource(juce::PositionableAudioSource& source, juce::int64 position, int n);
    /** One getNextAudioBlock call filling n samples at a raw storage index (no wrap, no view change). */
    void readFromSource(int storageIndex, juce::PositionableAudioSource& source, juce::int64 position, int n);

    /** Copies n samples of every ring channel from source at sourceIndex to the working end. */
    void appendFromBuffer(const juce::AudioBuffer<float>& source, int sourceIndex, int n);
    /** Copies n samples to just before the working start. */
    void prependFromBuffer(const juce::AudioBuffer<float>& source, int sourceIndex, int n);
    /** Copies n samples to a raw storage index (no wrap, no view change). */
    void writeAt(int storageIndex, const juce::AudioBuffer<float>& source, int sourceIndex, int n);

    /** Copies n samples from window position offset of the ready view into destination. */
    void readInto(int offset, int n, juce::AudioBuffer<float>& destination, int destinationIndex) const;
    /** Copies n samples from a raw storage index (no wrap). */
    void copyOut(int storageIndex, int n, juce::AudioBuffer<float>& destination, int destinationIndex) const;
    /** Copies n samples starting at a storage index, wrapping at the storage end, into raw channel
        pointers; touches no buffer flag, so a reader may run it while the filler works elsewhere. */
    void copyWrappedTo(int storageIndex, int n, float* const* destinationChannels, int numDestinationChannels,
                       int destinationIndex) const noexcept;

    /** The sample at window position offset of the ready view. */
    float getSample(int offset, int channel) const noexcept;
    /** Root mean square of n samples from window position offset of the ready view; 0 for a bad
        channel or n < 1. */
    float getRms(int channel, int offset, int n) const noexcept;

    /** The ring's storage (capacity + 1 samples per channel). */
    const juce::AudioBuffer<float>& getStorage() const noexcept { return buffer; }

private:
    int count(int start, int end) const noexcept
    {
        const int size = getStorageSize();
        return size > 0 ? (size + end - start) % size : 0;
    }
    int wrap(int index) const noexcept;
    void copyIntoStorage(int storageIndex, const juce::AudioBuffer<float>& source, int sourceIndex, int n);
    void copyIntoStorageWrapped(int storageIndex, const juce::AudioBuffer<float>& source, int sourceIndex, int n);
    void fillFromSource(int storageIndex, juce::PositionableAudioSource& source, juce::int64 position, int n);

    int readyStart = 0;
    int readyEnd = 0;
    int workStart = 0;
    int workEnd = 0;
    juce::AudioBuffer<float> buffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CircularAudioBuffer)
};
} // namespace qorv
