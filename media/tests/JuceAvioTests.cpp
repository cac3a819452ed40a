/*
 * Checks the adapters through which FFmpeg reads from and writes to JUCE streams, and the bound on
 * FFmpeg's allocations. The seek function is called directly first, with a table of origins. Then
 * a WAV file goes the whole way: its packets are read through InputStreamAvio, written through
 * OutputStreamAvio into memory, and read back both by FFmpeg and by JUCE's own WAV reader.
 */
#include "media/ffmpeg/AvWrapper.h"
#include "media/ffmpeg/JuceAvio.h"
#include "media/tests/MediaTestSupport.h"

#include <gtest/gtest.h>

namespace ffmpegutils
{
namespace
{
TEST(InputStreamAvio, SeeksFromEachOriginAndAnswersTheSize)
{
    struct Case
    {
        int whence;
        int64_t offset;
        int64_t answer;
        juce::int64 position;
    };
    // All cases start at position 100 of 1000 bytes, so SEEK_CUR with 10 ends at 110 and SEEK_END
    // with -10 at 990. A seek that succeeds answers 0, not the new position. Asking for the size
    // or giving an unknown origin leaves the position alone, and AVSEEK_FORCE makes no difference
    // to the origin it is combined with.
    const Case cases[] = {
        { SEEK_SET, 50, 0, 50 },       { SEEK_CUR, 10, 0, 110 }, { SEEK_END, -10, 0, 990 },
        { AVSEEK_SIZE, 0, 1000, 100 }, { 7, 0, -1, 100 },        { SEEK_SET | AVSEEK_FORCE, 20, 0, 20 },
    };
    juce::MemoryBlock bytes(1000, true);
    for (const auto& c : cases)
    {
        juce::MemoryInputStream stream(bytes, false);
        stream.setPosition(100);
        EXPECT_EQ(InputStreamAvio::seekStream(stream, c.offset, c.whence), c.answer) << c.whence;
        EXPECT_EQ(stream.getPosition(), c.position) << c.whence;
    }
}

/** The packets' bytes of the first stream of an input read through InputStreamAvio. */
juce::MemoryBlock avioPacketBytes(juce::InputStream& stream, AVCodecParameters* parametersOut = nullptr)
{
    auto& av = AvWrapper::getInstance();
    InputStreamAvio avio(stream);
    // The context is made by hand because its pb has to be set before the input is opened; the
    // name passed for opening is therefore empty.
    AVFormatContext* input = avformat_alloc_context();
    input->pb = avio.get();
    juce::MemoryBlock bytes;
    // Nothing is closed on this path, since avformat_open_input itself frees a context the caller
    // supplied when it fails. The caller sees an empty block.
    if (av.openInput(&input, "", nullptr, nullptr) < 0)
        return bytes;
    av.findStreamInfo(input);
    // The parameters are copied because those of the stream go away with the input at closeInput.
    if (parametersOut != nullptr)
        avcodec_parameters_copy(parametersOut, input->streams[0]->codecpar);
    AVPacket* packet = av.allocPacket();
    while (av.readFrame(input, packet) >= 0)
    {
        // The bytes are copied out before the packet is released for the next read.
        bytes.append(packet->data, static_cast<size_t>(packet->size));
        av.unrefPacket(packet);
    }
    av.freePacket(&packet);
    av.closeInput(&input);
    return bytes;
}

TEST(JuceAvio, RemuxesThroughJuceStreamsBothWays)
{
    const auto wav = media::test::makeLavfiFixture("avio.wav", "sine=frequency=440:duration=0.5:sample_rate=44100");
    ASSERT_TRUE(wav.existsAsFile());
    juce::FileInputStream source(wav);
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    const auto original = avioPacketBytes(source, parameters);
    // Half a second of mono at 44100 is 22050 frames of 2 bytes.
    ASSERT_EQ(original.getSize(), 22050u * 2);

    // Stream-copy into a memory stream: the WAV muxer seeks back to patch its sizes at the end.
    juce::MemoryOutputStream memory;
    {
        auto& av = AvWrapper::getInstance();
        OutputStreamAvio avio(memory);
        AVFormatContext* output = nullptr;
        ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, "wav", nullptr), 0);
        output->pb = avio.get();
        AVStream* stream = av.newStream(output, nullptr);
        avcodec_parameters_copy(stream->codecpar, parameters);
        ASSERT_GE(avformat_write_header(output, nullptr), 0);
        AVPacket* packet = av.allocPacket();
        const int blockBytes = 4096;
        for (int64_t at = 0; at < static_cast<int64_t>(original.getSize()); at += blockBytes)
        {
            // 44100 bytes make ten blocks of 4096 and a last one of 3140.
            const int size = static_cast<int>(juce::jmin<int64_t>(blockBytes, (int64_t) original.getSize() - at));
            ASSERT_GE(av_new_packet(packet, size), 0);
            std::memcpy(packet->data, static_cast<const char*>(original.getData()) + at, static_cast<size_t>(size));
            // Times count frames, and a mono 16-bit frame has 2 bytes: the block at byte 4096
            // starts at frame 2048.
            packet->pts = packet->dts = at / 2;
            packet->duration = size / 2;
            packet->stream_index = 0;
            // The interleaved write takes over the packet's data and leaves the packet blank, so
            // the next round can fill it again.
            ASSERT_GE(av.interleavedWriteFrame(output, packet), 0);
        }
        av.freePacket(&packet);
        ASSERT_GE(av_write_trailer(output), 0);
        // The trailer still writes through avio, so the flush has to follow it for memory to hold
        // the complete file.
        avio.flush();
        av.freeOutputContext(output);
    }
    avcodec_parameters_free(&parameters);

    const auto written = memory.getMemoryBlock();
    juce::MemoryInputStream copy(written, false);
    EXPECT_EQ(avioPacketBytes(copy), original);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(written, false), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 22050);
}
TEST(AvWrapper, BoundsFfmpegsAllocations)
{
    // Called for its effect alone: the limit has to be in force before the first av_malloc below.
    AvWrapper::getInstance();
    void* tooLarge = av_malloc(maximumFfmpegAllocation + 1);
    EXPECT_EQ(tooLarge, nullptr);
    av_free(tooLarge);
    // 64 MiB has to stay possible, so the limit cannot simply be set very low. The request above
    // is one byte over it.
    void* frame = av_malloc(size_t(64) << 20);
    EXPECT_NE(frame, nullptr);
    av_free(frame);
}
} // namespace
} // namespace ffmpegutils
