#pragma once

#include "media/ffmpeg/FfmpegHeaders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ffmpegutils
{
class InputStreamAvio;
class Int16FrameConverter;

/** The sound of compressed audio files and of video files, decoded by FFmpeg (read only). A video
    without a usable audio stream reads as silence of the video's length. */
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    static constexpr const char* formatName = "FFMPEG Audio format";

    FfmpegAudioFormat();
    ~FfmpegAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override { return { 22050, 32000, 44100, 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16, 24, 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    /** A reader when FFmpeg opens the stream and it has a sample rate; otherwise null, and the
        stream stays the caller's unless deleteStreamIfOpeningFails. */
    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FfmpegAudioFormat)
};

/** Decodes the first audio stream of its input stream (owned, as every framework reader owns its
    stream) and serves it as float samples with random access: a read that does not continue the
    previous one seeks, slightly early, and drops what lies before its first frame. */
class FfmpegAudioFormatReader : public juce::AudioFormatReader
{
public:
    static constexpr int ioBufferSize = 262144;

    explicit FfmpegAudioFormatReader(juce::InputStream* stream);
    ~FfmpegAudioFormatReader() override;

    /** True when the input was opened and examined (a silent reader counts as opened). */
    bool isOpened() const noexcept { return opened; }
    /** True when the reader serves silence (no audio stream, or no decoder for it). */
    bool isSilent() const noexcept { return silent; }
    /** How many times a read sought the input. */
    int getSeekCount() const noexcept { return seekCount; }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

private:
    void open();
    void examineStreams();
    void becomeSilent();
    /** Whether the container is an MP3 file (MPEG audio frames, perhaps behind an ID3 tag). */
    bool isMp3Container() const;
    bool reopenDecoder();
    juce::int64 scanPacketEnd(int streamIndex, bool fromNinetyPercent);
    int64_t streamOffsetUnits(int laterStream, int earlierStream) const;
    int64_t targetTimestamp(juce::int64 position) const;
    void seekTo(int64_t target);
    int decode(uint8_t* output, int bytes, int64_t target);
    void appendPending(const uint8_t* data, int bytes);

    AVFormatContext* formatContext = nullptr;
    std::unique_ptr<InputStreamAvio> avio;
    int audioStreamIndex = -1;
    int videoStreamIndex = -1;
    AVCodecContext* codecContext = nullptr;
    const AVCodec* codec = nullptr;
    AVSampleFormat decoderFormat = AV_SAMPLE_FMT_NONE;
    std::unique_ptr<Int16FrameConverter> converter;
    juce::HeapBlock<uint8_t> conversion;
    size_t conversionCapacity = 0;
    juce::HeapBlock<uint8_t> pending;
    int pendingBytes = 0;
    int pendingCapacity = 0;
    juce::HeapBlock<float> scratch;
    int scratchCapacity = 0;
    juce::int64 nextReadPosition = 0;
    int samplesPerPacket = 960;
    juce::int64 totalStreamLength = 0;
    int seekCount = 0;
    bool opened = false;
    bool silent = false;
    bool drained = false; // the decoder was given the end of the input

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FfmpegAudioFormatReader)
};
} // namespace ffmpegutils
