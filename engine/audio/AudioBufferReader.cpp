#include "engine/audio/AudioBufferReader.h"

#include <algorithm>
#include <cstring>

namespace tarvelion_engine
{
AudioBufferReader::AudioBufferReader(const juce::AudioBuffer<float>& source, double rate)
    : juce::AudioFormatReader(nullptr, "AudioBufferReader"), buffer(source)
{
    sampleRate = rate;
    bitsPerSample = 32;
    usesFloatingPointData = true;
    numChannels = (unsigned int) buffer.getNumChannels();
    lengthInSamples = buffer.getNumSamples();
}

bool AudioBufferReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    const juce::int64 length = buffer.getNumSamples();
    // A start before the buffer reads as silence, like one past its end.
    const int available =
        startSampleInFile < 0
            ? 0
            : (int) juce::jlimit((juce::int64) 0, (juce::int64) std::max(numSamples, 0), length - startSampleInFile);
    const int channels = std::min(numDestChannels, buffer.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* dest = reinterpret_cast<float*>(destChannels[ch]);
        if (dest == nullptr)
            continue;
        dest += startOffsetInDestBuffer;
        if (available > 0)
            std::memcpy(dest, buffer.getReadPointer(ch, (int) startSampleInFile), sizeof(float) * (size_t) available);
        if (numSamples > available)
            std::memset(dest + available, 0, sizeof(float) * (size_t) (numSamples - available));
    }
    return startSampleInFile >= 0 && startSampleInFile + numSamples <= length
           && numDestChannels <= buffer.getNumChannels();
}
} // namespace tarvelion_engine
