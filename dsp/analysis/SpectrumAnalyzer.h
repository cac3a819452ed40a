#pragma once

#include <juce_core/juce_core.h>

/** Magnitude spectrum for the spectrum display: size samples in, size / 2 non-negative values out
    (the magnitudes of bins 0 .. size/2 - 1 of the real transform, unscaled), optionally
    normalised to 0..1. init and release run outside the audio thread; process allocates nothing. */
class SpectrumAnalyzer
{
public:
    SpectrumAnalyzer() = default;
    ~SpectrumAnalyzer();

    /** The transform has 2^trunc(log2(size)) points; false for a size below 2 or above 2^20. */
    bool init(int size);
    /** With normalise, output = (x - min) / (max - min); a flat spectrum gives all zeros. */
    void process(const float* input, float* output, bool normalise);
    void release();

    int getSize() const { return size; }

private:
    int size = 0;
    int fftSize = 0;
    void* plan = nullptr;    // fftwf_plan
    float* buffer = nullptr; // 2 x fftSize floats: the input, then the transform
    float* spectrum = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpectrumAnalyzer)
};
