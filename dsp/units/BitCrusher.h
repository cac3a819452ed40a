#pragma once

#include "dsp/units/ProcessBuffer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace audio
{
/** Sample-and-hold at the down-sampling rate with quantisation to 2^-bits steps. One phase is
    shared by all channels; the held values persist from block to block (audio thread). */
class BitCrusher
{
public:
    BitCrusher() = default;

    /** Stores both, zeroes the held values and the phase (allocates). */
    void prepare(int32_t channels, double rate);
    void reset();
    void release();
    void process(ProcessBuffer<float>& view);

    /** The value a new sample x is held at, on the grid of step 2^-bits. */
    static float quantise(float x, float step);

    int32_t bits = 8;
    double downsamplingFrequency = 4000.0; // Hz

private:
    double sampleRate = 0.0;
    float phase = 0.0f;
    int32_t numChannels = 0;
    std::unique_ptr<float[]> held;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BitCrusher)
};
} // namespace audio
