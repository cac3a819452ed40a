#pragma once

#include "dsp/units/ChannelsBuffer.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace audio
{
/** A planar ring with one writer and two readers, all on one thread (no lock inside). Reader 0
    reads forwards from its position; reader 1 reads the samples just before its position, which
    follows the write position, so it always sees the latest audio. */
class SampleRing
{
public:
    SampleRing() = default;
    virtual ~SampleRing() = default;

    /** Empties the ring and sizes the storage; the counters restart at 0 and both readers wrap
        at numSamples. False (the ring stays empty) when the storage cannot be had. */
    bool setSize(int32_t numChannels, int32_t numSamples);
    /** Frees the storage and zeroes every counter. */
    void release();
    /** Off the audio thread: every page of the storage made present (touchPages), its samples and
        counters kept. */
    void touch() noexcept;

    /** Copies n samples of every channel at the write position (split at the capacity); a
        reader with more than the ring holds unread restarts at the oldest sample. */
    void write(const float* const* source, int32_t n);
    /** Reader 0: copies n samples from its position (split at its length); advance moves the
        position on and lowers its unread count. */
    void readNext(float* const* destination, int32_t n, bool advance);
    /** Reader 1: copies the n samples just before its position; advance moves it back by n. */
    void readLatest(float* const* destination, int32_t n, bool advance);

    /** The write position, both read positions and reader 0's unread count back to 0. */
    void rewind();

    int32_t getNumChannels() const { return storage.getNumChannels(); }
    int32_t getSize() const { return storage.getNumSamples(); }
    int32_t getCapacity() const { return capacity; }
    int32_t getWritePosition() const { return writePosition; }
    int32_t getReadPosition(int reader) const { return position[reader]; }
    int32_t getAvailable(int reader) const { return available[reader]; }

protected:
    ChannelsBuffer<float> storage;
    int32_t capacity = 0;
    int32_t writePosition = 0;
    int32_t length[2] = {};
    int32_t position[2] = {};
    int32_t available[2] = {};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SampleRing)
};
} // namespace audio
