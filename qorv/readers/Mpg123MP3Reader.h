#pragma once

#include "qorv/readers/ReaderSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

struct mpg123_handle_struct;

namespace qorv
{
/** Decodes MP3 with libmpg123 from a JUCE stream (through replaced I/O functions) to 16-bit
    samples, delivered as floats. One thread at a time per reader. */
class Mpg123MP3Reader : public juce::AudioFormatReader, public ReadGranularity
{
public:
    static constexpr const char* formatName = "qorv MP3 file (mpg123)";
    static constexpr int maxChannels = 8;
    static constexpr int maxFramesPerRound = 65536; // keeps every byte count far inside 32 bits

    /** Takes the stream (deleted with the reader). On failure sampleRate is 0. */
    explicit Mpg123MP3Reader(juce::InputStream* stream);
    ~Mpg123MP3Reader() override;

    /** False when the decoder fails or delivers less than the range holds; undelivered samples
        read as zeros. Positions outside the stream read as zeros. */
    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    int getStreamId() const noexcept { return streamId; }
    /** The latest diagnostic (step label and the library's text), empty when none. */
    const juce::String& getLastDiagnostic() const noexcept { return lastDiagnostic; }
    /** Lets createReaderFor hand the stream back to its caller. */
    void releaseStream() noexcept { input = nullptr; }

private:
    void diagnose(const char* label);
    bool decodeRange(float* const* dest, int numDest, juce::int64 p, int l);

    mpg123_handle_struct* handle = nullptr;
    juce::InputStream* stream = nullptr;
    int16_t* decodeBuffer = nullptr;
    int32_t decodeBufferSize = 0; // in 16-bit samples
    int32_t streamId = -1;
    float* channelPointers[maxChannels + 1] = {};
    bool positionKnown = false;
    juce::int64 nextPosition = 0;
    juce::String lastDiagnostic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Mpg123MP3Reader)
};
} // namespace qorv
