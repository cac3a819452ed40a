#pragma once

#include "dsp/units/SampleRing.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace audio
{
/** The capture ring of the mini effects and of the spectrum provider: a SampleRing with one
    pointer per channel to hand a reader's samples on, and the reader whose count it reports. */
class PingPongBuffer : public SampleRing
{
public:
    PingPongBuffer() = default;
    ~PingPongBuffer() override { release(); }

    /** Counters to 0, storage reallocated; false (the buffer stays empty) on failure. */
    bool setSize(int32_t numChannels, int32_t numSamples);
    /** The unread count of the reader currentHalf selects. */
    int32_t getNumReady() const { return available[currentHalf]; }
    void setCurrentHalf(uint8_t half) { currentHalf = half > 1 ? 1 : half; }
    uint8_t getCurrentHalf() const { return currentHalf; }
    int32_t getLength() const { return storage.getNumSamples(); }
    /** The whole ring counts as written; both readers start at the oldest sample. */
    void reset();
    /** The write position, both read positions and both unread counts back to 0. */
    void clearCounters();
    /** Frees the half pointers and the storage and zeroes every counter. */
    void release();

    float** getHalfPointers() const { return halfPointers.get(); }

private:
    std::unique_ptr<float*[]> halfPointers;
    uint8_t currentHalf = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PingPongBuffer)
};
} // namespace audio
