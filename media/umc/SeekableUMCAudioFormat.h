#pragma once

#include "media/ffmpeg/FfmpegHeaders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace ffmpegutils
{
class Int16FrameConverter;
}

namespace media
{
class InputStreamDataReader;

/** AAC and MP4 audio (and files without an extension) read through a demuxer and decoder with
    sample-exact random access (read only). */
class SeekableUMCAudioFormat : public juce::AudioFormat
{
public:
    static constexpr const char* formatName = "Seekable UMC file";

    SeekableUMCAudioFormat();
    ~SeekableUMCAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override { return { 22050, 32000, 44100, 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    /** A reader when the stream holds an audio track that decodes, with a rate and a length;
        otherwise null, and the stream stays the caller's unless deleteStreamIfOpeningFails. */
    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SeekableUMCAudioFormat)
};

/** Reads the first audio track of its input stream (owned, as every framework reader owns its
    stream) sequentially, keeping decoded frames that a read did not need for the next one; a read
    that does not continue the previous one repositions the demuxer. */
class SeekableUMCReader : public juce::AudioFormatReader
{
public:
    static constexpr int defaultMaxFrameSize = 0x20000;
    /** The longest one demuxer read may block before the read ends as at the end of the stream. */
    static constexpr int readBoundMs = 10000;

    explicit SeekableUMCReader(juce::InputStream* stream);
    ~SeekableUMCReader() override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    /** How many reads repositioned the demuxer. */
    int getRepositionCount() const noexcept { return repositionCount; }
    bool isPcmTrack() const noexcept { return isPcm; }

private:
    void open();
    bool reposition(juce::int64 start);
    /** The next decoded frames at the read position: their count (0: none this time, -1: the end
        of the track or a stream that does not decode); samples points at them. */
    int decodeNext(const int16_t*& samples);
    void deliver(const int16_t* samples, int frames, float* const* dest, int numDestChannels, int offset);
    void stage(const int16_t* samples, int frames, juce::int64 firstPosition);
    void ensureScratch(int frames);

    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
    static int interruptCheck(void* opaque);

    std::unique_ptr<InputStreamDataReader> dataReader;
    AVIOContext* avio = nullptr;
    AVFormatContext* splitter = nullptr;
    int trackIndex = -1;
    const AVCodec* codec = nullptr;
    AVCodecContext* decoder = nullptr;
    std::unique_ptr<ffmpegutils::Int16FrameConverter> converter;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    bool isPcm = false;
    int maxFrameSize = defaultMaxFrameSize;
    juce::HeapBlock<int16_t> staging;
    int stagingFrames = 0;
    juce::int64 bufferedStart = 0;
    int bufferedCount = 0;
    juce::HeapBlock<float> scratch;
    int scratchFrames = 0;
    std::vector<float*> channelPointers;
    juce::int64 nextReadPosition = 0;
    juce::int64 dropBefore = -1; // after a repositioning: frames before this position are dropped
    juce::uint32 readDeadline = 0;
    bool drained = false;
    int repositionCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SeekableUMCReader)
};
} // namespace media
