#pragma once

#include "dsp/analysis/SpectralFrame.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Level and four band energies per block of 1024 half-rate samples, for the tempo detector's
    beat grid. Writes stop at the block count the length allows. */
class BandEnergyAnalyser
{
public:
    static constexpr int numBands = 4;
    static constexpr int frameSize = 1024;

    BandEnergyAnalyser() = default;

    bool init(int length, int sampleRate);
    /** Band 1..4 from low to high Hz; the sum of its magnitudes is raised to floor(exponent). */
    void setBand(int band, double lowHz, double highHz, double exponent);
    /** One piece; pieces of another length than 1024 are ignored. */
    void process(const float* piece, int count, bool analyse);

    int getBlockCount() const { return blockCount; }
    int getBlocks() const { return blocks; }
    /** Band value of block i (band 1..4); 0 outside what was written. */
    float bandAt(int band, int64_t block) const;

private:
    struct Band
    {
        int firstBin = 0, lastBin = 0, exponent = 1;
    };

    int length = 0;
    int sampleRate = 0;
    int blocks = 0;
    int capacity = 0;
    int blockCount = 0;
    std::vector<float> level;
    std::vector<float> bandValues[numBands];
    Band bands[numBands];
    SpectralFrame spectralFrame;
    std::vector<float> magnitudes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BandEnergyAnalyser)
};
