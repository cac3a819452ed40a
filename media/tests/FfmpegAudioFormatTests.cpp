/*
 * Compares the sound FfmpegAudioFormatReader delivers with what the ffmpeg command decodes from
 * the same file, allowing one or two 16-bit steps of difference. The reads cover consecutive
 * blocks, ranges that reach outside the file, jumps and a surround mixdown; a video without sound
 * and a text file are the special cases. Fixtures are kept by file name in the scratch folder, so
 * tests that use the same tone file share it and have to build it from the same source string.
 */
#include "media/ffmpeg/FfmpegAudioFormat.h"
#include "media/tests/MediaTestSupport.h"

#include <gtest/gtest.h>

namespace ffmpegutils
{
namespace
{
// Two different tones, so that a swapped or copied channel shows.
const juce::String ffmpegTestTone = "aevalsrc=0.6*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=1.5";

std::unique_ptr<FfmpegAudioFormatReader> openFfmpegReader(const juce::File& file)
{
    return media::test::openReader<FfmpegAudioFormatReader, FfmpegAudioFormat>(file);
}

using media::test::readFrames;

TEST(FfmpegAudioFormatReader, DecodesLikeTheCommandLineInConsecutiveReadsWithoutSeeking)
{
    const juce::StringArray extensions { "mp3", "aac", "m4a", "ogg", "flac", "wav" };
    for (const auto& extension : extensions)
    {
        SCOPED_TRACE(extension.toStdString());
        const auto file = media::test::makeLavfiFixture("tone." + extension, ffmpegTestTone);
        ASSERT_TRUE(file.existsAsFile());
        const auto reference = media::test::decodeWithFfmpeg(file);
        auto reader = openFfmpegReader(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->sampleRate, 44100.0);
        EXPECT_EQ(reader->numChannels, 2u);
        // 1.5 s are 66150 frames. The 2205 frames of tolerance leave room for the padding that
        // lossy encoders add.
        EXPECT_NEAR(static_cast<double>(reader->lengthInSamples), 1.5 * 44100, 0.05 * 44100);
        // The reference holds two samples per frame, hence the division. Taking the shorter length
        // keeps the comparison inside both.
        const auto frames = static_cast<int>(
            juce::jmin<juce::int64>(reader->lengthInSamples, static_cast<juce::int64>(reference.size() / 2)));
        juce::AudioBuffer<float> block(2, 1000);
        for (int start = 0; start < frames; start += 1000)
        {
            const int count = juce::jmin(1000, frames - start);
            ASSERT_TRUE(readFrames(*reader, block, start, count));
            // A view of the first count frames of block, without a copy. The last block can be
            // shorter than 1000, and the frames after it would still hold the previous read.
            juce::AudioBuffer<float> part(block.getArrayOfWritePointers(), 2, count);
            ASSERT_LE(media::test::largestDifference(part, reference, start), 1) << "block at " << start;
        }
        // Each read starts where the one before it ended, so the reader has no reason to seek.
        EXPECT_EQ(reader->getSeekCount(), 0);
    }
}

TEST(FfmpegAudioFormatReader, ReadsLeadingAndTrailingSilenceAroundTheFile)
{
    const auto file = media::test::makeLavfiFixture("tone.mp3", ffmpegTestTone);
    const auto reference = media::test::decodeWithFfmpeg(file);
    auto reader = openFfmpegReader(file);
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> buffer(2, 100);
    // Frames -40 to -1 lie before the file and fill the first 40 places with zeros; frame 0 of the
    // file lands at index 40.
    ASSERT_TRUE(readFrames(*reader, buffer, -40, 100));
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(buffer.getMagnitude(c, 0, 40), 0.0f);
    // A view of the same memory from index 40 on, so that its first frame lines up with frame 0 of
    // the reference.
    juce::AudioBuffer<float> rest(buffer.getArrayOfWritePointers(), 2, 40, 60);
    EXPECT_LE(media::test::largestDifference(rest, reference, 0), 1);
    // Makes sure the matching part holds sound: two silent stretches would match as well.
    EXPECT_GT(rest.getMagnitude(0, 0, 60), 0.0f);

    // The last 10 frames and 90 past the end: the tail is zeros.
    buffer.setSample(0, 99, 1.0f); // a frame left unwritten shows
    // The first 10 places take the file's last frames, and indices 10 to 99 have to be overwritten
    // with zeros.
    ASSERT_TRUE(readFrames(*reader, buffer, reader->lengthInSamples - 10, 100));
    EXPECT_EQ(buffer.getMagnitude(0, 10, 90), 0.0f);
}

TEST(FfmpegAudioFormatReader, ReadsAfterJumpsLikeFromTheStart)
{
    for (const juce::String extension : { "flac", "mp3", "m4a" })
    {
        SCOPED_TRACE(extension.toStdString());
        const auto file = media::test::makeLavfiFixture("tone." + extension, ffmpegTestTone);
        const auto reference = media::test::decodeWithFfmpeg(file);
        auto reader = openFfmpegReader(file);
        ASSERT_NE(reader, nullptr);
        juce::AudioBuffer<float> buffer(2, 2000);
        // No start continues the read before it: the read at 30000 ends at 32000, the next begins
        // at 5000, and so on. The first one jumps too, as a new reader stands at 0. That makes the
        // four seeks expected below.
        for (const juce::int64 start : { 30000, 5000, 0, 12345 })
        {
            ASSERT_TRUE(readFrames(*reader, buffer, start, 2000));
            EXPECT_LE(media::test::largestDifference(buffer, reference, start), 1) << "read at " << start;
        }
        EXPECT_EQ(reader->getSeekCount(), 4);
    }
}

TEST(FfmpegAudioFormatReader, MixesSurroundDownToStereo)
{
    const auto file = media::test::makeLavfiFixture(
        "surround.m4a", "aevalsrc=0.3*sin(2*PI*220*t)|0.3*sin(2*PI*330*t)|0.3*sin(2*PI*440*t)|0.1*sin(2*PI*50*t)|"
                        "0.3*sin(2*PI*550*t)|0.3*sin(2*PI*660*t):s=44100:d=0.5:c=5.1");
    ASSERT_TRUE(file.existsAsFile());
    auto reader = openFfmpegReader(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    juce::AudioBuffer<float> buffer(2, 10000);
    ASSERT_TRUE(readFrames(*reader, buffer, 0, 10000));
    // The reference is decoded with "-ac 2", so it is the command line's own mixdown of the six
    // channels. Two steps are allowed here, one more than for the stereo files.
    EXPECT_LE(media::test::largestDifference(buffer, media::test::decodeWithFfmpeg(file), 0), 2);
}

TEST(FfmpegAudioFormatReader, ReadsAVideoWithoutSoundAsSilenceOneFrameShorter)
{
    const auto file = media::test::makeLavfiFixture("picture.mp4", "testsrc=duration=1:rate=25:size=160x120",
                                                    { "-c:v", "libx264", "-pix_fmt", "yuv420p" });
    ASSERT_TRUE(file.existsAsFile());
    auto reader = openFfmpegReader(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->isSilent());
    EXPECT_EQ(reader->sampleRate, 44100.0);
    EXPECT_EQ(reader->numChannels, 2u);
    // One picture at 25 per second lasts 44100 / 25 = 1764 frames of sound, so the one-second clip
    // counts 42336.
    EXPECT_EQ(reader->lengthInSamples, 44100 - 44100 / 25);
    juce::AudioBuffer<float> buffer(2, 500);
    buffer.setSample(1, 7, 1.0f); // a frame left unwritten shows
    ASSERT_TRUE(readFrames(*reader, buffer, 1000, 500));
    EXPECT_EQ(buffer.getMagnitude(0, 500), 0.0f);
}

TEST(FfmpegAudioFormat, RefusesATextFileAndLeavesTheStreamToTheCaller)
{
    const auto file = media::test::scratchFolder().getChildFile("notes.txt");
    // The arguments ask for plain text without a byte order mark and with "\n" as line ending, so
    // the file reads back exactly as written.
    ASSERT_TRUE(file.replaceWithText("Not a sound, just a few words of text.\nA second line.\n", false, false, "\n"));
    auto stream = file.createInputStream();
    FfmpegAudioFormat format;
    // With false the format may not delete the stream when it refuses it; the unique_ptr goes on
    // owning it.
    EXPECT_EQ(format.createReaderFor(stream.get(), false), nullptr);
    // Probing may have moved the position, so it is set back first. Reading the whole text then
    // shows that the stream still works.
    ASSERT_TRUE(stream->setPosition(0));
    EXPECT_EQ(stream->readEntireStreamAsString(),
              juce::String("Not a sound, just a few words of text.\nA second line.\n"));
}
} // namespace
} // namespace ffmpegutils
