/*
 * Exercises a pool that lends memory blocks and a 16-bit sample buffer that can keep its audio in
 * one of them. A release made on the message thread takes effect at once, while one from another
 * thread is finished by the message loop, so the threaded cases pump before they expect a block to
 * be free. The buffer cases cover channel layout, conversion between float and short, and the
 * return of pooled storage on destruction.
 */
#include "qorv/readers/CachedAudioSampleBuffer.h"
#include "qorv/readers/CachedMemoryPool.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <thread>

namespace qorv
{
namespace
{
constexpr uint64_t MiB = 1024 * 1024;

TEST(CachedMemoryPool, StartsWithTwoBlocksAndLendsAtMostFive)
{
    CachedMemoryPool pool;
    EXPECT_EQ(pool.getNumBlocks(), 2);
    void* first = pool.allocate(1000);
    // Only one block is lent, yet the count has gone from 2 to 3, so it does not tell how many are
    // in use.
    EXPECT_EQ(pool.getNumBlocks(), 3);
    EXPECT_TRUE(pool.isBlockInUse(0));
    EXPECT_NE(first, nullptr);
    for (int i = 1; i < 5; ++i)
        EXPECT_NE(pool.allocate(1000), nullptr) << i;
    EXPECT_EQ(pool.getNumBlocks(), 5);
    EXPECT_EQ(pool.allocate(1000), nullptr);

    // With five blocks lent, block 0 is the only one that can serve the next request, hence the
    // same pointer.
    pool.release(first); // on the message thread: at once
    EXPECT_FALSE(pool.isBlockInUse(0));
    EXPECT_EQ(pool.allocate(1000), first);
}

TEST(CachedMemoryPool, ChoosesBlocksBySizeAndGrowsThem)
{
    CachedMemoryPool fresh;
    fresh.release(fresh.allocate(1)); // three free 100 MiB blocks
    // The first free block is chosen and grown.
    void* big = fresh.allocate(150 * MiB);
    EXPECT_EQ(fresh.getBlockCapacity(0), 150 * MiB);
    EXPECT_EQ(fresh.getBlockCapacity(2), CachedMemoryPool::minimumBlockSize);
    fresh.release(big);
    // The capacities are now 150, 100 and 100 MiB: the choice moves from block 0 to 1, and stays
    // there because block 2 is only equal.
    void* small = fresh.allocate(10 * MiB);
    EXPECT_TRUE(fresh.isBlockInUse(1)); // a later candidate only replaces the choice when strictly smaller
    EXPECT_FALSE(fresh.isBlockInUse(0));
    fresh.release(small);
    fresh.release(reinterpret_cast<void*>(0x1234)); // never lent: ignored
    for (int i = 0; i < fresh.getNumBlocks(); ++i)
        EXPECT_FALSE(fresh.isBlockInUse(i));
}

TEST(CachedMemoryPool, ReleasesFromOtherThreadsCompleteOnTheMessageThread)
{
    CachedMemoryPool pool;
    void* p = pool.allocate(1000);
    // After the join the release call has returned, but this thread has not yet pumped the message
    // that completes it.
    std::thread([&] { pool.release(p); }).join();
    EXPECT_TRUE(pool.isBlockInUse(0));
    ASSERT_TRUE(test::pumpUntil([&] { return !pool.isBlockInUse(0); }));
}

TEST(CachedAudioSampleBuffer, LayoutAndConversions)
{
    // 1000 shorts take 2000 bytes, rounded up to a multiple of 32: 2016 per channel, 4032 for two.
    CachedAudioSampleBuffer buffer(2, 1000, -1);
    EXPECT_EQ(buffer.getChannelStride(), 2016u);
    EXPECT_EQ(buffer.getTotalBytes(), 4032u);
    EXPECT_EQ(buffer.getPoolSlot(), -1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.getChannel(1)) % 32, 0u);

    juce::AudioBuffer<float> in(2, 6);
    const float values[] = { 1.5f, 1.0f, 0.5f, -0.5f, -1.0f, -1.5f };
    const short expected[] = { 32767, 32767, 16383, -16384, -32768, -32768 };
    for (int i = 0; i < 6; ++i)
        in.setSample(1, i, values[i]);
    buffer.fillFromBuffer(in, 10, 6, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buffer.getChannel(1)[10 + i], expected[i]) << i;

    buffer.getChannel(0)[0] = -32768;
    buffer.getChannel(0)[1] = 16384;
    juce::AudioBuffer<float> out(1, 2);
    // The way back divides by 32768, so both results are exact.
    buffer.copyToBuffer({ 0, 0, 0, 0, 2 }, out);
    EXPECT_EQ(out.getSample(0, 0), -1.0f);
    EXPECT_EQ(out.getSample(0, 1), 0.5f);
}

TEST(CachedAudioSampleBuffer, LeftChannelOfAStereoReaderPlaysOnBothSides)
{
    test::RampReader reader(2, 5000);
    CachedAudioSampleBuffer buffer(2, 1000, -1);
    ASSERT_TRUE(buffer.readFromReader(reader, { 100, true, false, 0, 1000 }));
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(buffer.getChannel(0)[i], buffer.getChannel(1)[i]);
        ASSERT_EQ(buffer.getChannel(0)[i], (short) (test::RampReader::valueAt(0, 100 + i) * 32767.0f));
    }
    // With only the right side chosen, source channel 1 lands in channel 0.
    ASSERT_TRUE(buffer.readFromReader(reader, { 0, false, true, 0, 10 }));
    EXPECT_EQ(buffer.getChannel(0)[5], (short) (test::RampReader::valueAt(1, 5) * 32767.0f));
}

TEST(CachedAudioSampleBuffer, PooledStorageGoesBackToThePool)
{
    auto* pool = CachedMemoryPool::getInstance();
    ASSERT_NE(pool, nullptr);
    {
        CachedAudioSampleBuffer buffer(2, 1000, 0);
        EXPECT_EQ(buffer.getPoolSlot(), 0);
        EXPECT_EQ(buffer.getNumSamples(), 1000);
    }
    for (int i = 0; i < pool->getNumBlocks(); ++i)
        EXPECT_FALSE(pool->isBlockInUse(i));
}
} // namespace
} // namespace qorv

namespace qorv
{
namespace
{
TEST(CachedMemoryPool, AllocationsFromAnotherThreadDoNotRaceTheReleases)
{
    CachedMemoryPool pool;
    std::atomic<bool> done { false };
    std::thread worker([&] {
        // allocate may return null while five releases are still waiting for the message thread,
        // so a null result is skipped, not failed.
        for (int i = 0; i < 200; ++i)
            if (void* p = pool.allocate(1000))
                pool.release(p); // posted: completes on the message thread
        done = true;
    });
    tarvelion::test::ThreadJoiner joinWorker(worker);
    ASSERT_TRUE(test::pumpUntil([&] { return done.load(); }, 20000));
    worker.join();
    // The done flag only says that the last release was posted; it may still be queued.
    test::pumpUntil([&] {
        for (int i = 0; i < pool.getNumBlocks(); ++i)
            if (pool.isBlockInUse(i))
                return false;
        return true;
    });
    EXPECT_LE(pool.getNumBlocks(), CachedMemoryPool::maximumBlocks);
    for (int i = 0; i < pool.getNumBlocks(); ++i)
        EXPECT_FALSE(pool.isBlockInUse(i));
}
} // namespace
} // namespace qorv
