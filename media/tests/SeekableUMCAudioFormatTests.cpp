/*
 * Tests a decoder that reads AAC audio through a seekable stream, from the stream adapter at the
 * bottom to the format object at the top. The adapter is checked against a small block of known
 * bytes, and the reader against ffmpeg's decoding of the same generated file. Reads run on from
 * one another, jump both ways and reach beyond both ends, with the reposition count showing
 * whether the decoder had to move. The fixtures are made by ffmpeg, so the tests need it at hand.
 */
#include "media/tests/MediaTestSupport.h"
#include "media/umc/InputStreamDataReader.h"
#include "media/umc/SeekableUMCAudioFormat.h"

#include <gtest/gtest.h>

namespace media
{
namespace
{
// Two expressions split by "|" make two channels. Their pitch and level differ, so swapped or
// doubled channels would show up in the comparison with the reference.
const juce::String umcTestTone = "aevalsrc=0.6*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=1.5";

std::unique_ptr<SeekableUMCReader> openUmcReader(const juce::File& file)
{
    return test::openReader<SeekableUMCReader, SeekableUMCAudioFormat>(file);
}

TEST(InputStreamDataReader, AnswersEachOperationWithItsStatus)
{
    juce::MemoryBlock bytes;
    // Appends the first byte of the int, which on a little-endian machine is its value. The byte
    // at position n is then n, so data[0] tells where a read began.
    for (int i = 0; i < 100; ++i)
        bytes.append(&i, 1);
    // With false the stream refers to the bytes without copying them, so the block must outlive
    // it.
    juce::MemoryInputStream stream(bytes, false);
    InputStreamDataReader reader;
    EXPECT_EQ(reader.Init(nullptr), InputStreamDataReader::nullPointer);
    const InputStreamReaderParams params { &stream, false };
    ASSERT_EQ(reader.Init(&params), InputStreamDataReader::ok);
    EXPECT_TRUE(InputStreamDataReader::isA("DataReader") && InputStreamReaderParams::isA("DataReaderParams"));
    EXPECT_FALSE(InputStreamDataReader::isA("InputStreamReaderParams"));

    char data[64] {};
    juce::uint32 size = 0;
    // A size of 0 is answered like a missing pointer, even though the data pointer is good.
    EXPECT_EQ(reader.ReadData(data, &size), InputStreamDataReader::nullPointer);
    size = 10;
    EXPECT_EQ(reader.ReadData(data, &size), InputStreamDataReader::ok);
    EXPECT_EQ(size, 10u);
    size = 4;
    // The offset counts from the current position: 10 + 20 gives byte 30. Peeking must leave the
    // position at 10.
    EXPECT_EQ(reader.CacheData(data, &size, 20), InputStreamDataReader::ok);
    EXPECT_EQ(data[0], 30);
    EXPECT_EQ(reader.GetPosition(), 10u);
    // A floating-point argument is a fraction of the size, so 0.25 of 100 bytes is position 25.
    EXPECT_EQ(reader.SetPosition(0.25), InputStreamDataReader::ok);
    EXPECT_EQ(reader.GetPosition(), 25u);
    // The cast picks the overload that takes a byte position. A plain int would convert equally
    // well to either type and not compile.
    EXPECT_EQ(reader.SetPosition(static_cast<juce::uint64>(7)), InputStreamDataReader::ok);
    size = 1;
    reader.ReadData(data, &size);
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(reader.SetPosition(static_cast<juce::uint64>(95)), InputStreamDataReader::ok);
    size = 10;
    EXPECT_EQ(reader.ReadData(data, &size), InputStreamDataReader::ok); // short, but it began before the end
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(reader.ReadData(data, &size), InputStreamDataReader::endOfStream);
    EXPECT_EQ(size, 0u);
    // With the position at the end, peeking reports the end of the stream too, even at offset 0.
    size = 4;
    EXPECT_EQ(reader.CacheData(data, &size, 0), InputStreamDataReader::endOfStream);
    EXPECT_EQ(reader.GetSize(), 100u);
    EXPECT_EQ(reader.Reset(), InputStreamDataReader::ok);
    // Reset moves the underlying stream itself, not just a position kept by the reader.
    EXPECT_EQ(stream.getPosition(), 0);
    EXPECT_EQ(reader.Close(), InputStreamDataReader::ok);
    EXPECT_EQ(reader.GetSize(), 0u);
    EXPECT_EQ(reader.Reset(), InputStreamDataReader::nullPointer);
}

TEST(SeekableUMCReader, MatchesTheCommandLineDecoderFromTheStartAndAfterJumps)
{
    for (const juce::String extension : { "m4a", "aac" })
    {
        SCOPED_TRACE(extension.toStdString());
        const auto file = test::makeLavfiFixture("umc-tone." + extension, umcTestTone);
        ASSERT_TRUE(file.existsAsFile());
        const auto reference = test::decodeWithFfmpeg(file);
        auto reader = openUmcReader(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->getFormatName(), "Seekable UMC file");
        EXPECT_EQ(reader->sampleRate, 44100.0);
        EXPECT_EQ(reader->numChannels, 2u);
        // The length may be off by 0.05 s, here 2205 frames around 66150, because AAC stores sound
        // in whole codec frames.
        EXPECT_NEAR(static_cast<double>(reader->lengthInSamples), 1.5 * 44100, 0.05 * 44100);

        // Consecutive reads of odd sizes (leftover frames are staged), then jumps both ways.
        juce::AudioBuffer<float> buffer(2, 3000);
        juce::int64 at = 0;
        // The five reads add up to 5534 frames, and reposition count 0 then proves that they were
        // served by decoding onwards.
        for (const int count : { 700, 1500, 333, 3000, 1 })
        {
            ASSERT_TRUE(test::readFrames(*reader, buffer, at, count));
            // A view of the first count frames, without a copy. Samples left over from a longer
            // earlier read stay out of the comparison, as with the read of 1 after the one of
            // 3000.
            juce::AudioBuffer<float> part(buffer.getArrayOfWritePointers(), 2, count);
            EXPECT_LE(test::largestDifference(part, reference, at), 1) << "read at " << at;
            at += count;
        }
        EXPECT_EQ(reader->getRepositionCount(), 0);
        for (const juce::int64 start : { 40000, 9000, 0, 23456, 23456 + 3000 })
        {
            ASSERT_TRUE(test::readFrames(*reader, buffer, start, 3000));
            EXPECT_LE(test::largestDifference(buffer, reference, start), 1) << "read at " << start;
        }
        EXPECT_EQ(reader->getRepositionCount(), 4); // the last read continued the one before
    }
}

TEST(SeekableUMCReader, PadsWithSilenceBeforeTheStartAndPastTheEnd)
{
    const auto file = test::makeLavfiFixture("umc-tone.m4a", umcTestTone);
    const auto reference = test::decodeWithFfmpeg(file);
    auto reader = openUmcReader(file);
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> buffer(2, 100);
    // A loud sample in the part that should be silent shows that the reader writes zeros there and
    // doesn't just skip it.
    buffer.setSample(0, 0, 1.0f);
    ASSERT_TRUE(test::readFrames(*reader, buffer, -40, 100));
    EXPECT_EQ(buffer.getMagnitude(0, 0, 40), 0.0f);
    // Frames -40 to -1 fill the first 40 places, so place 40 must hold frame 0 of the file.
    juce::AudioBuffer<float> rest(buffer.getArrayOfWritePointers(), 2, 40, 60);
    EXPECT_LE(test::largestDifference(rest, reference, 0), 1);

    buffer.setSample(1, 99, 1.0f);
    // Only 30 frames are left from here, so places 30 to 99 must be cleared, including the loud
    // sample at 99.
    ASSERT_TRUE(test::readFrames(*reader, buffer, reader->lengthInSamples - 30, 100));
    EXPECT_EQ(buffer.getMagnitude(1, 30, 70), 0.0f);
}

TEST(SeekableUMCReader, DecodesChannelsNobodyAskedForIntoScratch)
{
    const auto file = test::makeLavfiFixture(
        "umc-surround.m4a", "aevalsrc=0.1*sin(2*PI*220*t)|0.2*sin(2*PI*330*t)|0.3*sin(2*PI*440*t)|0.1*sin(2*PI*50*t)|"
                            "0.2*sin(2*PI*550*t)|0.3*sin(2*PI*660*t):s=44100:d=0.5:c=5.1");
    auto reader = openUmcReader(file);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->numChannels, 6u);
    juce::AudioBuffer<float> wide(6, 4000), narrow(1, 4000);
    ASSERT_TRUE(test::readFrames(*reader, wide, 0, 4000));
    ASSERT_TRUE(test::readFrames(*reader, narrow, 0, 4000));
    // Both reads decode the same packets, so the samples must be equal exactly, without a
    // tolerance.
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(narrow.getSample(0, i), wide.getSample(0, i)) << i;
    EXPECT_GT(wide.getMagnitude(5, 0, 4000), 0.1f);
}

TEST(SeekableUMCAudioFormat, OffersFilesWithoutExtensionAndRefusesOthersKeepingTheStream)
{
    SeekableUMCAudioFormat format;
    EXPECT_TRUE(format.canHandleFile(juce::File("/a/take")));
    EXPECT_TRUE(format.canHandleFile(juce::File("/a/take.M4A")));
    EXPECT_FALSE(format.canHandleFile(juce::File("/a/take.wav")));

    const auto text = test::scratchFolder().getChildFile("umc-notes.txt");
    ASSERT_TRUE(text.replaceWithText("no sound here", false, false, "\n"));
    auto stream = text.createInputStream();
    // Passing false leaves the stream with the caller when opening fails, which is why the
    // unique_ptr keeps it and hands over only the bare pointer.
    EXPECT_EQ(format.createReaderFor(stream.get(), false), nullptr);
    // The refused attempt may have moved the position, so it is set back before the contents are
    // read.
    ASSERT_TRUE(stream->setPosition(0));
    EXPECT_EQ(stream->readEntireStreamAsString(), "no sound here");
}
} // namespace
} // namespace media
