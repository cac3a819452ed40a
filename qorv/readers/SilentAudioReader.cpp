/*
 * Stands in for a real reader by delivering zeros for every request, whatever the position, while
 * reporting a fixed format or one copied from a template.
 */
#include "qorv/readers/SilentAudioReader.h"

namespace qorv
{
SilentAudioReader::SilentAudioReader(double lengthMs) : juce::AudioFormatReader(nullptr, defaultFormatName)
{
    sampleRate = 44100.0;
    bitsPerSample = 16;
    numChannels = 2;
    usesFloatingPointData = false;
    readGranularity = 1;
    // The cast drops the fraction: 10.01 ms gives 441.441, hence 441 samples.
    lengthInSamples = sourceLength = (juce::int64)(lengthMs * 44100.0 / 1000.0);
}

SilentAudioReader::SilentAudioReader(const juce::AudioFormatReader& t, juce::int64 start, juce::int64 length,
                                     const juce::String& name)
    : juce::AudioFormatReader(nullptr, name.isEmpty() ? juce::String(defaultFormatName) : name), startInSource(start),
      sourceLength(t.lengthInSamples)
{
    sampleRate = t.sampleRate;
    bitsPerSample = t.bitsPerSample;
    numChannels = t.numChannels;
    usesFloatingPointData = t.usesFloatingPointData;
    readGranularity = getReadGranularity(&t);
    // The requested length is what readers see; the template's own length stays apart in
    // sourceLength.
    lengthInSamples = length;
}

bool SilentAudioReader::readSamples(int* const* destChannels, int numDestChannels, int offset, juce::int64,
                                    int numSamples)
{
    // All-zero bits mean silence both as integers and as floats, so this suits either setting of
    // usesFloatingPointData.
    clearChannels(destChannels, numDestChannels, offset, numSamples);
    return true;
}

void SilentAudioReader::readMaxLevels(juce::int64, juce::int64, float& lowestLeft, float& highestLeft,
                                      float& lowestRight, float& highestRight)
{
    lowestLeft = highestLeft = lowestRight = highestRight = 0.0f;
}
} // namespace qorv
