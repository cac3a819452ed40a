/*
 * Checks a reader that fetches its source in large blocks and keeps them for later reads. The
 * tests count the source's reads and ask which blocks are cached, which shows whether a request
 * was answered from memory. They cover the block size, ranges beyond the file, the order of
 * eviction and a source that fails.
 */
#include "qorv/readers/ReaderSupport.h"
#include "qorv/readers/SparseAudioFormatReader.h"
#include "qorv/tests/QorvTestSupport.h"

namespace qorv
{
namespace
{
// A ramp that also reports a chosen granularity, from which the block size is derived.
struct GranularRamp : test::RampReader, ReadGranularity
{
    GranularRamp(juce::int64 length, int g) : test::RampReader(2, length) { readGranularity = g; }
};

TEST(SparseAudioFormatReader, BlockSizeFollowsTheSourceGranularity)
{
    // The size is the largest multiple of the granularity within 32768, but at least one granule:
    // 28 x 1152 = 32256, while 40000 stays 40000. A granularity of 0 counts like 1.
    const std::pair<int, juce::int64> table[] = {
        { 0, 32768 }, { 1, 32768 }, { 1152, 32256 }, { 4096, 32768 }, { 40000, 40000 }
    };
    for (auto [g, size] : table)
    {
        EXPECT_EQ(SparseAudioFormatReader::blockSizeForGranularity(g), size) << g;
        SparseAudioFormatReader reader(new GranularRamp(100000, g), true);
        EXPECT_EQ(reader.getBlockSize(), size) << g;
        EXPECT_TRUE(reader.usesFloatingPointData);
    }
}

TEST(SparseAudioFormatReader, ServesRepeatedRangesFromTheCacheAndZerosOutside)
{
    auto* source = new test::RampReader(2, 100000);
    SparseAudioFormatReader reader(source, true);
    juce::AudioBuffer<float> out(2, 1000);
    // Samples 32000 to 32999 cross the block border at 32768, so two blocks are loaded. The same
    // range again must leave the count at 2.
    ASSERT_TRUE(reader.read(&out, 0, 1000, 32000, true, true));
    EXPECT_EQ(source->reads.load(), 2);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(out.getSample(1, i), test::RampReader::valueAt(1, 32000 + i)) << i;
    ASSERT_TRUE(reader.read(&out, 0, 1000, 32000, true, true));
    EXPECT_EQ(source->reads.load(), 2);

    ASSERT_TRUE(reader.read(&out, 0, 100, -50, true, true));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out.getSample(0, i), i < 50 ? 0.0f : test::RampReader::valueAt(0, i - 50)) << i;

    ASSERT_TRUE(reader.read(&out, 0, 100, 99950, true, true));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out.getSample(0, i), i < 50 ? test::RampReader::valueAt(0, 99950 + i) : 0.0f) << i;
}

TEST(SparseAudioFormatReader, EvictsTheLeastRecentlyUsedBlock)
{
    SparseAudioFormatReader reader(new GranularRamp(66 * 1024, 1024), true); // 1024-sample blocks
    ASSERT_EQ(reader.getBlockSize(), 32768);                                 // 1024 x 32
    SparseAudioFormatReader small(new test::RampReader(2, 70 * 32768), true);
    juce::AudioBuffer<float> out(2, 1);
    // Reading one sample loads its whole block. These 64 blocks fill the cache; after block 0 is
    // used again, block 1 is the oldest and goes when block 64 arrives, then block 2 for block 65.
    for (int b = 0; b < 64; ++b)
        ASSERT_TRUE(small.read(&out, 0, 1, (juce::int64) b * 32768, true, true));
    ASSERT_TRUE(small.read(&out, 0, 1, 0, true, true)); // block 0 used again
    ASSERT_TRUE(small.read(&out, 0, 1, 64 * 32768, true, true));
    EXPECT_TRUE(small.isBlockCached(0));
    EXPECT_FALSE(small.isBlockCached(1));
    ASSERT_TRUE(small.read(&out, 0, 1, 65 * 32768, true, true));
    EXPECT_FALSE(small.isBlockCached(2));
    EXPECT_TRUE(small.isBlockCached(0));
}

TEST(SparseAudioFormatReader, AFailedBlockIsNotCached)
{
    auto* source = new test::RampReader(2, 100000);
    SparseAudioFormatReader reader(source, true);
    juce::AudioBuffer<float> out(2, 100);
    source->failing = true;
    EXPECT_FALSE(reader.read(&out, 0, 100, 10, true, true));
    EXPECT_FALSE(reader.isBlockCached(0));
    source->failing = false;
    ASSERT_TRUE(reader.read(&out, 0, 100, 10, true, true));
    EXPECT_EQ(out.getSample(0, 5), test::RampReader::valueAt(0, 15));
    // The failed attempt counts as a read too, so the retry makes two; a cached failure would have
    // left it at 1.
    EXPECT_EQ(source->reads.load(), 2);
}
} // namespace
} // namespace qorv
