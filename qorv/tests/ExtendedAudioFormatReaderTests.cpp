/*
 * Reads through an extended reader over two sources: a plain ramp, which counts as loaded from the
 * start, and a cached reader, whose progress moves only as the test loads chunks.
 */
#include "qorv/readers/CachedAudioReader.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/readers/SparseAudioFormatReader.h"
#include "qorv/tests/QorvTestSupport.h"

namespace qorv
{
namespace
{
TEST(ExtendedAudioFormatReader, ReadsThroughItsAsynchronousReaderAndAnOptionalSparseCache)
{
    std::atomic<bool> deleted { false };
    auto* source = new test::RampReader(2, 100000);
    // The flag is declared outside the block, so it can still be read once the reader has gone and
    // taken its source with it.
    source->deletedFlag = &deleted;
    {
        ExtendedAudioFormatReader reader(source, true, false, true);
        EXPECT_NE(dynamic_cast<SparseAudioFormatReader*>(reader.getAsynchronousReader()->getSource()), nullptr);
        EXPECT_EQ(reader.getOriginalSource(), source);
        EXPECT_EQ(reader.lengthInSamples, 100000);
        EXPECT_EQ(reader.getUseCount(), 1);
        juce::AudioBuffer<float> out(2, 100);
        ASSERT_TRUE(reader.read(&out, 0, 100, 500, true, true));
        // Sample 7 of a read from 500 is source position 507.
        EXPECT_EQ(out.getSample(1, 7), test::RampReader::valueAt(1, 507));
        bool complete = false;
        EXPECT_EQ(reader.getLoadingState(complete), juce::Range<double>(0.0, 1.0));
        EXPECT_TRUE(complete);
        EXPECT_EQ(reader.getCache(), 0);
    }
    EXPECT_TRUE(deleted);
}

TEST(ExtendedAudioFormatReader, ReportsTheProgressOfACachedSource)
{
    auto* cached = new CachedAudioReader(new test::RampReader(2, 100000), -1, CachedAudioReader::Loading::byOwner);
    ExtendedAudioFormatReader reader(cached, true, true, false);
    // Starts as true, so the call itself has to write false.
    bool complete = true;
    EXPECT_EQ(reader.getLoadingState(complete).getEnd(), 0.0);
    EXPECT_FALSE(complete);
    cached->loadNextChunk();
    EXPECT_DOUBLE_EQ(reader.getLoadingState(complete).getEnd(), 65536.0 / 100000.0);
    EXPECT_FALSE(complete);
    // The range 60000 to 70000 crosses the end of the first chunk at 65536, so it is only partly
    // loaded.
    EXPECT_FALSE(reader.getAsynchronousReader()->isRangeLoaded(60000, 10000));
    cached->loadNextChunk();
    EXPECT_EQ(reader.getLoadingState(complete).getEnd(), 1.0);
    EXPECT_TRUE(complete);
    EXPECT_EQ(reader.getCache(), 100000);
    EXPECT_EQ(reader.getAvailableRange(), juce::Range<juce::int64>(0, 100000));
}
} // namespace
} // namespace qorv
