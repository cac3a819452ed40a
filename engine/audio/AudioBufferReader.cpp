/*
 * Serves a buffer in memory through the reader interface. The constructor publishes the format
 * fields once, so the buffer must keep its size and channel count while the reader lives. Each
 * read is cut into leading silence, copied samples and trailing silence.
 */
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
    // A negative count becomes 0, which keeps the upper limits below from falling under their
    // lower limit of 0.
    const juce::int64 count = std::max(numSamples, 0);
    // The part before the buffer and the part past its end read as silence.
    const int before = (int) juce::jlimit((juce::int64) 0, count, -startSampleInFile);
    // With 30 samples held, a read of 64 from -10 gives before 10, first 0 and available 30, then
    // 24 zeros at the end.
    const juce::int64 first = startSampleInFile + before;
    const int available = (int) juce::jlimit((juce::int64) 0, count - before, length - first);
    const int channels = std::min(numDestChannels, buffer.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
    {
        // The int pointers carry float data, as usesFloatingPointData announces to callers.
        auto* dest = reinterpret_cast<float*>(destChannels[ch]);
        if (dest == nullptr)
            continue;
        dest += startOffsetInDestBuffer;
        if (before > 0)
            std::memset(dest, 0, sizeof(float) * (size_t) before);
        if (available > 0)
            std::memcpy(dest + before, buffer.getReadPointer(ch, (int) first), sizeof(float) * (size_t) available);
        if (count > before + available)
            std::memset(dest + before + available, 0, sizeof(float) * (size_t) (count - before - available));
    }
    return startSampleInFile >= 0 && startSampleInFile + numSamples <= length
           && numDestChannels <= buffer.getNumChannels();
}
} // namespace tarvelion_engine
