#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tarvelion_engine
{
/** An audio buffer already in memory read as a file reader (32-bit float), so that writers, sample
    memory and resamplers made for readers can take it. The buffer is not owned and must outlive
    the reader. */
class AudioBufferReader : public juce::AudioFormatReader
{
public:
    AudioBufferReader(const juce::AudioBuffer<float>& buffer, double sampleRate);

    /** Copies the buffer's channels into the non-null destinations below both channel counts;
        samples past the buffer's end come out as zeros. True when the whole range lies inside the
        buffer and the buffer has every channel asked for. */
    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

private:
    const juce::AudioBuffer<float>& buffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioBufferReader)
};
} // namespace tarvelion_engine
