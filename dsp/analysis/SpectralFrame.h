#pragma once

#include "dsp/analysis/FftAnalyzer.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Short-time magnitude spectrum over overlapping Hann-windowed frames: each call takes hop new
    samples and gives length / 2 magnitudes. All buffers come from init. */
class SpectralFrame
{
public:
    SpectralFrame() = default;

    /** length must be a power of two; hop becomes length / 2 when length < 2 x hop. */
    bool init(int length, int hop);
    /** hop new samples in, length / 2 magnitudes out. */
    void process(const float* newSamples, float* magnitudes);

    int getLength() const { return length; }
    int getHop() const { return hop; }

private:
    int length = 0;
    int hop = 0;
    std::vector<float> window;
    std::vector<float> frame;
    std::vector<float> tail;
    std::vector<float> swapped;
    FftAnalyzer fft;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpectralFrame)
};
