/*
 * Turns successive 1024-sample pieces into one level and four band values per block. init sizes
 * the storage and fixes the rate, setBand then translates Hz into bin ranges, and process fills
 * the next block, which bandAt can read from then on.
 */
#include "dsp/analysis/BandEnergyAnalyser.h"

#include <algorithm>
#include <cmath>

bool BandEnergyAnalyser::init(int newLength, int rate)
{
    if (newLength < 0 || rate <= 0)
        return false;
    length = newLength;
    sampleRate = rate;
    // Only whole blocks count: a length of 5000 gives 4, and the last 904 samples get none.
    blocks = length / frameSize;
    capacity = blocks + 1000;
    blockCount = 0;
    level.assign(static_cast<size_t>(capacity), 0.0f);
    for (auto& values : bandValues)
        values.assign(static_cast<size_t>(capacity), 0.0f);
    magnitudes.assign(frameSize, 0.0f);
    return spectralFrame.init(2 * frameSize, frameSize);
}

void BandEnergyAnalyser::setBand(int band, double lowHz, double highHz, double exponent)
{
    if (band < 1 || band > numBands)
        return;
    // Needs the rate from init. At 22050 Hz a bin is about 10.77 Hz wide, so 100 to 200 Hz gives
    // bins 9 up to but not including 19.
    const double binWidth = sampleRate / (2.0 * frameSize);
    Band& b = bands[band - 1];
    b.firstBin = std::clamp(static_cast<int>(std::floor(lowHz / binWidth)), 0, frameSize);
    b.lastBin = std::clamp(static_cast<int>(std::ceil(highHz / binWidth)), 0, frameSize);
    b.exponent = static_cast<int>(std::floor(exponent));
}

void BandEnergyAnalyser::process(const float* piece, int count, bool analyse)
{
    if (count != frameSize || blockCount >= blocks)
        return;
    if (!analyse)
    {
        // The skipped block keeps its zeros from init, and later blocks keep their index.
        ++blockCount;
        return;
    }
    float absolute = 0.0f;
    for (int i = 0; i < frameSize; i += 4)
        absolute += std::fabs(piece[i]);
    const size_t block = static_cast<size_t>(blockCount);
    // Every fourth of 1024 samples makes 256 values, so this is their mean.
    level[block] = absolute / 256.0f;

    spectralFrame.process(piece, magnitudes.data());
    for (int b = 0; b < numBands; ++b)
    {
        double s = 0.0;
        for (int i = bands[b].firstBin; i < bands[b].lastBin; ++i)
            s += magnitudes[static_cast<size_t>(i)];
        bandValues[b][block] = static_cast<float>(std::pow(s, bands[b].exponent));
    }
    ++blockCount;
}

float BandEnergyAnalyser::bandAt(int band, int64_t block) const
{
    if (band < 1 || band > numBands || block < 0 || block >= blockCount)
        return 0.0f;
    return bandValues[band - 1][static_cast<size_t>(block)];
}
