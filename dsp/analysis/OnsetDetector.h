#pragma once

#include "dsp/analysis/PeakPicker.h"
#include "dsp/analysis/SpectralFrame.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Onsets of one hop size for the tempo detector: per frame of hop samples a level, a spectral
    novelty and a peak pick; the per-frame flags and strengths become a lag histogram at the end.
    Every per-frame write is bounded by the capacity (frames + 1000). */
class OnsetDetector
{
public:
    /** kind 1: novelty over all bins with rising weights; kind 2: the lowest 25 bins. */
    OnsetDetector() = default;

    bool init(int length, int sampleRate, int hop, int kind);
    /** One piece of hop samples. With analyse false only the frame count advances. */
    void process(const float* piece, bool analyse, bool store);
    /** Correlates the onsets' neighbourhoods into the lag histogram and unbiases it. */
    void buildLagHistogram();

    int getHop() const { return hop; }
    int getFrameCount() const { return frameCount; }
    int getCapacity() const { return capacity; }
    const uint8_t* getOnsetFlags() const { return onsetFlags.data(); }
    const float* getStrengths() const { return strengths.data(); }
    const double* getLagHistogram() const { return lagHistogram.data(); }
    /** Histogram value at lag k; 0 outside the capacity. */
    double lagAt(int64_t k) const { return k >= 0 && k < capacity ? lagHistogram[static_cast<size_t>(k)] : 0.0; }
    /** Strength of frame i; 0 outside the capacity. */
    float strengthAt(int64_t i) const { return i >= 0 && i < capacity ? strengths[static_cast<size_t>(i)] : 0.0f; }
    int getNumListedOnsets() const { return static_cast<int>(listedCount); }

private:
    struct Onset
    {
        int frame;
        float strength;
    };

    int length = 0;
    int sampleRate = 0;
    int hop = 0;
    int kind = 1;
    int capacity = 0;
    int frameCount = 0;
    std::vector<uint8_t> onsetFlags;
    std::vector<float> strengths;
    std::vector<double> lagHistogram;
    SpectralFrame spectralFrame;
    std::vector<float> magnitudes;
    PeakPicker peakPicker { 0.2f };
    std::vector<Onset> listed; // kept as found; room fixed at init
    size_t listedCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OnsetDetector)
};
