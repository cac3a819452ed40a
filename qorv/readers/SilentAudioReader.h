#pragma once

#include "qorv/readers/ReaderSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace qorv
{
/** Silence of a given length: 44100 Hz, 16 bits, stereo, or the format of a template reader. */
class SilentAudioReader : public juce::AudioFormatReader, public ReadGranularity
{
public:
    static constexpr const char* defaultFormatName = "SilentAudioReader";

    /** lengthMs x 44100 / 1000 samples, truncated. */
    explicit SilentAudioReader(double lengthMs);
    /** The template's format (not kept) with length samples; name "" gives the default name. */
    SilentAudioReader(const juce::AudioFormatReader& templateReader, juce::int64 startInSource, juce::int64 length,
                      const juce::String& name);

    /** Writes zeros; always succeeds. */
    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;
    void readMaxLevels(juce::int64 startSample, juce::int64 numSamples, float& lowestLeft, float& highestLeft,
                       float& lowestRight, float& highestRight) override;
    using juce::AudioFormatReader::readMaxLevels;

    juce::int64 getStartInSource() const noexcept { return startInSource; }
    juce::int64 getSourceLength() const noexcept { return sourceLength; }

private:
    juce::int64 startInSource = 0;
    juce::int64 sourceLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SilentAudioReader)
};
} // namespace qorv
