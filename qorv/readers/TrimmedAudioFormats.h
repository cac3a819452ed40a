#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qorv
{
/** The framework's AIFF format whose readers give the frames a file cut short actually holds
    (ReadableLength::ofAiff) rather than the count its header claims. Its chunks are screened first:
    the framework's parser reads as many cues and comments as a chunk's count says, past the chunk
    and the stream, and allocates what an instrument chunk's size says; a file whose chunks (but
    the sound data) leave the stream, are larger than 16 MB or count more than they hold is
    refused before it sees them. */
class TrimmedAiffAudioFormat : public juce::AiffAudioFormat
{
public:
    TrimmedAiffAudioFormat() = default;

    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader(const juce::File& file) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader(juce::FileInputStream* stream) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TrimmedAiffAudioFormat)
};

/** The framework's FLAC format whose readers end with the last whole frame of a file cut short
    (ReadableLength::ofFlac); its own reader takes the total of the stream information. */
class TrimmedFlacAudioFormat : public juce::FlacAudioFormat
{
public:
    TrimmedFlacAudioFormat() = default;

    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TrimmedFlacAudioFormat)
};

/** The framework's Ogg Vorbis format, which also takes the ".oga" name that Ogg audio files carry. */
class OggVorbisFileFormat : public juce::OggVorbisAudioFormat
{
public:
    OggVorbisFileFormat() = default;

    bool canHandleFile(const juce::File& file) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OggVorbisFileFormat)
};

/** The formats of sound files read from outside: WAV through its header screen (the default
    format), AIFF and FLAC trimmed to what a cut-off file holds, and Ogg Vorbis. */
void registerSoundFileFormats(juce::AudioFormatManager& manager);
} // namespace qorv
