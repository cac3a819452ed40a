/*
 * Checks how an AudioBufferReader presents an in-memory float buffer as an audio reader: its
 * format fields, the samples it copies and what it writes outside the buffer's range. Each entry
 * in a table of ranges is read into fresh vectors filled with -1, which keeps three outcomes
 * apart: copied samples, written zeros and places left untouched. A last read passes a null
 * channel.
 */
#include "engine/audio/AudioBufferReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvelion_engine
{
namespace
{
TEST(AudioBufferReader, ReadsTheBufferAndZeroFillsBeyondIt)
{
    juce::AudioBuffer<float> buffer(2, 100);
    // Channel 0 holds 1 to 100 and channel 1 holds 1001 to 1100, so no buffer sample can pass for
    // a zero fill or the -1 marker.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 100; ++i)
            buffer.setSample(ch, i, (float) (ch * 1000 + i + 1));
    AudioBufferReader reader(buffer, 48000.0);
    EXPECT_EQ(reader.getFormatName(), "AudioBufferReader");
    EXPECT_EQ(reader.lengthInSamples, 100);
    EXPECT_EQ(reader.numChannels, 2u);
    EXPECT_TRUE(reader.usesFloatingPointData);
    EXPECT_EQ(reader.bitsPerSample, 32u);

    struct Case
    {
        juce::int64 start;
        int count, channels;
        // The expected result. It is false when the range leaves the buffer or more channels are
        // asked for than it has, yet the samples that do exist are still copied.
        bool inside;
        int before; // samples before the buffer: zero
        int copied; // then samples from the buffer, the rest are zero
    };
    const Case cases[] = { { 10, 20, 2, true, 0, 20 },        { 90, 20, 2, false, 0, 10 },
                           { 100, 8, 2, false, 0, 0 },        { 150, 8, 2, false, 0, 0 },
                           { 0, 100, 2, true, 0, 100 },       { 0, 10, 3, false, 0, 10 },
                           { -10, 20, 2, false, 10, 10 },     { -40, 60, 2, false, 40, 20 },
                           { -100, 300, 2, false, 100, 100 }, { -20, 10, 2, false, 10, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", " << c.count << " samples, " << c.channels);
        std::vector<std::vector<float>> dest(3, std::vector<float>((size_t) c.count + 2, -1.0f));
        // JUCE readers take int pointers even for float data; usesFloatingPointData says how to
        // read the bits.
        int* channels[3] = { reinterpret_cast<int*>(dest[0].data()), reinterpret_cast<int*>(dest[1].data()),
                             reinterpret_cast<int*>(dest[2].data()) };
        EXPECT_EQ(reader.readSamples(channels, c.channels, 2, c.start, c.count), c.inside);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            EXPECT_EQ(dest[(size_t) ch][1], -1.0f); // before the destination offset: untouched
            for (int i = 0; i < c.count; ++i)
            {
                const bool fromBuffer = i >= c.before && i < c.before + c.copied;
                // With start -10, i = 10 is the first copied sample and expects 1 in channel 0. A
                // third channel keeps its -1.
                const float expected = ch >= 2 ? -1.0f : (fromBuffer ? (float) (ch * 1000 + c.start + i + 1) : 0.0f);
                ASSERT_EQ(dest[(size_t) ch][(size_t) i + 2], expected) << "channel " << ch << " sample " << i;
            }
        }
    }

    // A null destination is skipped.
    std::vector<float> right(4, -1.0f);
    int* partial[2] = { nullptr, reinterpret_cast<int*>(right.data()) };
    EXPECT_TRUE(reader.readSamples(partial, 2, 0, 0, 4));
    EXPECT_EQ(right[3], 1004.0f);
}
} // namespace
} // namespace tarvelion_engine
