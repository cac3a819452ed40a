#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace media
{
/** A writer of compressed audio: float samples in, encoded frames out onto its output stream.
    "UMC MP3 Writer" encodes MPEG-1 Layer III with LAME as a plain MPEG audio stream (the LAME tag
    frame written over the first frame when the writer ends); any other name encodes AAC-LC with
    FFmpeg's encoder into an MP4 file. The encoder is drained before the container is finished, so
    every frame written reaches the file. A writer whose encoder or container could not be set up
    fails every write. */
class UMCWriter : public juce::AudioFormatWriter
{
public:
    UMCWriter(const juce::String& formatName, juce::OutputStream* stream, int numChannels, int bitsPerSample,
              int bitRate, double sampleRate);
    /** Drains the encoder, completes the container; the framework then deletes the stream. */
    ~UMCWriter() override;

    /** samples are float channel pointers (the writer takes floating-point data). */
    bool write(const int** samples, int numFrames) override;

    /** True when the encoder and container were set up. */
    bool isUsable() const noexcept;

    class Encoder;

private:
    std::unique_ptr<Encoder> encoder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UMCWriter)
};

/** What the two compressed formats share: stereo and mono, no reader, writers of the format's
    name at the bit rate of the chosen quality option (metadata is ignored). */
class UMCWriterAudioFormat : public juce::AudioFormat
{
public:
    UMCWriterAudioFormat(const char* name, const juce::StringArray& extensions);

    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }
    /** None: the format only writes (a stream given to delete is deleted). */
    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* stream, double sampleRate, unsigned int numChannels,
                                             int bitsPerSample, const juce::StringPairArray& metadata,
                                             int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;
};

/** "UMC MP3 Writer": MPEG-1 Layer III at 128 kbps in a plain MPEG audio stream. */
class MP3WriterUMCAudioFormat : public UMCWriterAudioFormat
{
public:
    static constexpr const char* formatName = "UMC MP3 Writer";

    MP3WriterUMCAudioFormat() : UMCWriterAudioFormat(formatName, { ".mp3" }) {}

    juce::Array<int> getPossibleSampleRates() override { return { 22050, 32000, 44100, 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    juce::StringArray getQualityOptions() override { return { "128 kbps" }; }
};

/** "UMC AAC Writer": AAC Low Complexity at 64-320 kbps in an MP4 file. */
class AACWriterUMCAudioFormat : public UMCWriterAudioFormat
{
public:
    static constexpr const char* formatName = "UMC AAC Writer";

    AACWriterUMCAudioFormat() : UMCWriterAudioFormat(formatName, { ".m4a", ".aac" }) {}

    juce::Array<int> getPossibleSampleRates() override { return { 22050, 32000, 44100, 48000, 88200, 96000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 24 }; }
    juce::StringArray getQualityOptions() override
    {
        return { "64 kbps", "96 kbps", "128 kbps", "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps" };
    }
};

/** The bit rate a quality option names, in bits per second: its leading digits x 1000; 0 for an
    index outside the options. */
int bitRateOfQualityOption(const juce::StringArray& options, int index);
} // namespace media
