/*
 * Tests the MP3 and AAC writers by encoding a generated signal and inspecting the files with
 * ffprobe and ffmpeg. The signal goes through a JUCE writer in blocks, and destroying that writer
 * completes the file before it is probed. Other tests cover the rates named by the quality options
 * and a writer whose encoder could not be set up, which must refuse data.
 */
#include "media/recorder/UMCWriter.h"
#include "media/tests/MediaTestSupport.h"
#include "media/tests/TranscodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace media
{
namespace
{
/** numFrames of a 440 Hz tone on the left and noise on the right (so the encoders use their rate). */
juce::AudioBuffer<float> umcTestSignal(int numFrames)
{
    juce::AudioBuffer<float> buffer(2, numFrames);
    // The fixed seed gives the same noise in each run, so the measured bit rates don't vary by
    // chance.
    juce::Random random(7);
    for (int i = 0; i < numFrames; ++i)
    {
        buffer.setSample(0, i, 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 44100.0f));
        buffer.setSample(1, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    }
    return buffer;
}

/** Writes signal through format's writer in blocks of 1000 frames into file. */
void umcWriteFile(juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& signal,
                  int qualityIndex)
{
    // JUCE's file stream appends to an existing file, so an old one must go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    ASSERT_TRUE(stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), 44100.0, 2, 16, {}, qualityIndex));
    ASSERT_NE(writer, nullptr);
    // The writer owns the stream from here on. Releasing it only after the check means that a
    // failed creation still frees it through the unique_ptr.
    stream.release();
    // This must hold for the cast below: write() takes int pointers, and a floating-point writer
    // reads the same memory as floats.
    EXPECT_TRUE(writer->isFloatingPoint());
    for (int at = 0; at < signal.getNumSamples(); at += 1000)
    {
        const float* channels[] = { signal.getReadPointer(0, at), signal.getReadPointer(1, at) };
        const int n = juce::jmin(1000, signal.getNumSamples() - at);
        ASSERT_TRUE(writer->write(reinterpret_cast<const int**>(channels), n));
    }
}

TEST(UMCWriter, EncodesEveryFrameIntoTheFormatsContainer)
{
    const auto folder = media::test::freshFolder("umc-writers");
    const auto signal = umcTestSignal(30000);
    MP3WriterUMCAudioFormat mp3;
    AACWriterUMCAudioFormat aac;
    struct Case
    {
        juce::AudioFormat* format;
        int quality;
        const char* file;
        const char* container;
        const char* codec;
        int kbps;
        int codecFrame;
    };
    // The quality is an index into the format's list, not a rate: for AAC, 0 stands for 64 kbps
    // and 7 for 320.
    const Case cases[] = {
        { &mp3, 0, "a.mp3", "mp3", "mp3", 128, 1152 },
        { &aac, 0, "low.m4a", "mov,mp4,m4a,3gp,3g2,mj2", "aac", 64, 1024 },
        { &aac, 7, "high.m4a", "mov,mp4,m4a,3gp,3g2,mj2", "aac", 320, 1024 },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile(c.file);
        umcWriteFile(*c.format, file, signal, c.quality);
        EXPECT_EQ(media::test::probe(file, "format=format_name"), juce::StringArray(c.container)) << c.file;
        const auto stream = media::test::probe(file, "stream=codec_name,channels,bit_rate", "a:0");
        ASSERT_EQ(stream.size(), 3) << c.file;
        EXPECT_EQ(stream[0], c.codec) << c.file;
        EXPECT_EQ(stream[1], "2") << c.file;
        // A fifth of the rate is allowed either way, in whole numbers: 25 for 128 kbps, 12 for 64.
        EXPECT_NEAR(stream[2].getIntValue() / 1000, c.kbps, c.kbps / 5) << c.file;
        // The encoder is drained before the container ends: the tail is there.
        const auto decoded = media::test::decodeWithFfmpeg(file);
        // The decoded samples of both channels lie in one sequence, so half their number is the
        // frame count. It may miss 30000 by one codec frame, as the encoder works in whole frames.
        EXPECT_NEAR((double) decoded.size() / 2, signal.getNumSamples(), c.codecFrame) << c.file;
    }
}

TEST(UMCWriter, FormatsDescribeThemselvesAndNameTheirRates)
{
    MP3WriterUMCAudioFormat mp3;
    AACWriterUMCAudioFormat aac;
    EXPECT_EQ(mp3.getFormatName(), "UMC MP3 Writer");
    EXPECT_EQ(aac.getFormatName(), "UMC AAC Writer");
    EXPECT_EQ(aac.getFileExtensions(), juce::StringArray({ ".m4a", ".aac" }));
    // Passing true hands the stream over to the call, so nothing here deletes it.
    EXPECT_EQ(mp3.createReaderFor(new juce::MemoryInputStream(nullptr, 0, false), true), nullptr);
    struct Case
    {
        juce::AudioFormat* format;
        int index;
        int bitRate;
    };
    // An index that yields no rate gives 0, as 2 does for MP3, so callers can tell it from a real
    // rate.
    const Case cases[] = { { &aac, 2, 128000 }, { &aac, 7, 320000 }, { &mp3, 0, 128000 }, { &mp3, 2, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(bitRateOfQualityOption(c.format->getQualityOptions(), c.index), c.bitRate)
            << c.format->getFormatName() << " " << c.index;
}

TEST(UMCWriter, AWriterThatCouldNotBeSetUpFailsEveryWrite)
{
    juce::MemoryOutputStream* memory = new juce::MemoryOutputStream();
    // An AAC encoder refuses a sample rate it does not know.
    UMCWriter broken(AACWriterUMCAudioFormat::formatName, memory, 2, 16, 128000, 12345.0);
    EXPECT_FALSE(broken.isUsable());
    const float silence[16] = {};
    const float* channels[] = { silence, silence };
    EXPECT_FALSE(broken.write(reinterpret_cast<const int**>(channels), 16));

    UMCWriter working(MP3WriterUMCAudioFormat::formatName, new juce::MemoryOutputStream(), 1, 16, 128000, 44100.0);
    // A write of 0 frames counts as a success, unlike a write to a writer that was never set up.
    EXPECT_TRUE(working.write(reinterpret_cast<const int**>(channels), 0));
    EXPECT_TRUE(working.write(reinterpret_cast<const int**>(channels), 16)); // mono: only the first pointer
}
} // namespace
} // namespace media
