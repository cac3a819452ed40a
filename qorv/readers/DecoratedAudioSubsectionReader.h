#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qorv
{
/** JUCE's subsection reader over a shared reader: at its end an engine extended reader goes back
    to the reader registry; any other source is deleted. */
class DecoratedAudioSubsectionReader : public juce::AudioSubsectionReader
{
public:
    DecoratedAudioSubsectionReader(juce::AudioFormatReader* source, juce::int64 startSample, juce::int64 length);
    ~DecoratedAudioSubsectionReader() override;

    juce::AudioFormatReader* getExtendedSource() const noexcept { return extendedSource; }
    juce::int64 getSubsectionStart() const noexcept { return subsectionStart; }

private:
    juce::AudioFormatReader* extendedSource;
    juce::int64 subsectionStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DecoratedAudioSubsectionReader)
};
} // namespace qorv
