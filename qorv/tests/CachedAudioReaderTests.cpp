/*
 * Checks a reader that copies its source into memory chunk by chunk and answers reads from what
 * has arrived so far. The chunks are loaded either by the owner calling loadNextChunk, which lets
 * a test stop between steps, or by a shared background thread that ends when it has no work. Once
 * the copy is complete the source is dropped. The last test creates and deletes the shared
 * thread's object under concurrent use.
 */
#include "qorv/readers/CachedAudioReader.h"
#include "qorv/readers/SharedCachableLoadingThread.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <atomic>
#include <thread>
#include <vector>

namespace qorv
{
namespace
{
// A cached reader whose steps are driven by the test.
struct Stepped
{
    // The members are initialised in the order of their declaration, so source must stay ahead of
    // reader, which receives it.
    explicit Stepped(juce::int64 length)
        : source(new test::RampReader(2, length)), reader(source, -1, CachedAudioReader::Loading::byOwner)
    {
    }
    // Usable while the reader still has its source; the reader gives it up after loading.
    test::RampReader* source;
    CachedAudioReader reader;
};

// JUCE readers pass float samples through int pointers when usesFloatingPointData is set.
int* const* asInt(juce::AudioBuffer<float>& b) { return reinterpret_cast<int* const*>(b.getArrayOfWritePointers()); }

TEST(CachedAudioReader, LoadsInChunksAndReadsOnlyWhatIsLoaded)
{
    Stepped s(100000);
    // Taken after the reader is built, so the comparison at the end shows that loading and
    // dropping the source leave the count alone.
    const double before = getCachedBytes();
    EXPECT_EQ(s.reader.getFormatName(), "Cached");
    EXPECT_TRUE(s.reader.usesFloatingPointData);
    EXPECT_TRUE(s.reader.loadNextChunk());
    EXPECT_EQ(s.reader.getLoadedSamples(), 65536);

    juce::AudioBuffer<float> out(2, 10000);
    // Loaded samples end at 65536, so 5536 of the 10000 are delivered and the rest is zeroed; the
    // result is false although the head is usable.
    EXPECT_FALSE(s.reader.readSamples(asInt(out), 2, 0, 60000, 10000));
    EXPECT_NEAR(out.getSample(0, 100), test::RampReader::valueAt(0, 60100), 1.0 / 16384);
    EXPECT_EQ(out.getSample(0, 5536), 0.0f);
    EXPECT_FALSE(s.reader.isRangeLoaded(60000, 10000));

    EXPECT_TRUE(s.reader.loadNextChunk());
    // The second chunk is the remainder, 34464 samples. The source is dropped by the following
    // call, which finds nothing left to load.
    EXPECT_EQ(s.reader.getLoadedSamples(), 100000);
    EXPECT_TRUE(s.reader.hasSource());
    EXPECT_FALSE(s.reader.loadNextChunk());
    EXPECT_FALSE(s.reader.hasSource());

    juce::AudioBuffer<float> tail(2, 20000);
    EXPECT_TRUE(s.reader.readSamples(asInt(tail), 2, 0, 90000, 20000)); // the missing part lies past the end
    EXPECT_TRUE(s.reader.isRangeLoaded(99000, 5000));
    juce::AudioBuffer<float> front(2, 300);
    // The first 100 samples lie before the start and become zero, so output sample 150 holds
    // position 50.
    EXPECT_TRUE(s.reader.readSamples(asInt(front), 2, 0, -100, 300));
    EXPECT_EQ(front.getSample(1, 99), 0.0f);
    EXPECT_NEAR(front.getSample(1, 150), test::RampReader::valueAt(1, 50), 1.0 / 16384);
    EXPECT_EQ(getCachedBytes(), before);
}

TEST(CachedAudioReader, FailedChunksDoNotCountAsLoaded)
{
    Stepped s(100000);
    s.source->failing = true;
    int steps = 0;
    // The limit keeps the test from hanging if a failing source were retried for ever.
    while (s.reader.loadNextChunk() && steps < 10)
        ++steps;
    EXPECT_EQ(s.reader.getLoadedSamples(), 0);
    EXPECT_TRUE(s.reader.hasLoadingFailed());
    juce::AudioBuffer<float> out(2, 100);
    EXPECT_FALSE(s.reader.readSamples(asInt(out), 2, 0, 0, 100));
}

TEST(CachedAudioReader, CountsItsBytesAndTheLoadingThreadGoesAwayWhenIdle)
{
    const double before = getCachedBytes();
    {
        CachedAudioReader reader(new test::RampReader(2, 100000), -1);
        // The full size is counted at construction, before loading is done: 2 channels of 100000
        // samples at 2 bytes each.
        EXPECT_EQ(getCachedBytes(), before + 2 * 100000 * 2);
        ASSERT_TRUE(test::pumpUntil([&] { return reader.isFullyLoaded() && !reader.hasSource(); }));
        EXPECT_EQ(test::countThreadsNamed(SharedCachableLoadingThread::threadName), 1);
    }
    EXPECT_EQ(getCachedBytes(), before);
    ASSERT_TRUE(
        test::pumpUntil([] { return test::countThreadsNamed(SharedCachableLoadingThread::threadName) == 0; }, 8000));
    EXPECT_EQ(SharedCachableLoadingThread::getInstanceWithoutCreating(), nullptr);

    // A new reader must bring the loading thread back after it has gone.
    CachedAudioReader again(new test::RampReader(1, 1000), -1);
    ASSERT_TRUE(test::pumpUntil([&] { return again.isFullyLoaded(); }));
    EXPECT_EQ(again.numChannels, 1u);
}

// Never complete: stays registered until it leaves or its thread ends.
struct EndlessCachable final : Cachable
{
    bool loadNextChunk() override { return true; }
};

TEST(SharedCachableLoadingThread, AThreadBeingDeletedIsNotStartedAgainByAnAddFromAnotherThread)
{
    // The framework's shut-down deletes the thread on the message thread while other threads may
    // still add. Formerly the dying object was still found, and its stopped thread started again
    // on memory about to be freed (JUCE then reports the running thread, ASan the freed object).
    std::vector<EndlessCachable> cachables(8);
    std::atomic<bool> stop { false };
    std::thread adder([&] {
        while (!stop.load())
            for (auto& c : cachables)
            {
                SharedCachableLoadingThread::add(&c);
                SharedCachableLoadingThread::remove(&c);
            }
    });
    // Declared after the cachables, so on an early exit the adder is joined before the objects it
    // registers are destroyed.
    tarvelion::test::ThreadJoiner joinAdder(adder, [&] { stop.store(true); });
    for (int i = 0; i < 300; ++i)
    {
        // Finds either null, which delete ignores, or an object that the adder may be using at
        // this moment.
        delete SharedCachableLoadingThread::getInstanceWithoutCreating();
        std::this_thread::yield();
    }
    stop = true;
    adder.join();
    // The adder has ended, so after this nothing is registered and no add can create the thread
    // again; the null check below relies on that.
    for (auto& c : cachables)
        SharedCachableLoadingThread::remove(&c);
    delete SharedCachableLoadingThread::getInstanceWithoutCreating();
    EXPECT_EQ(SharedCachableLoadingThread::getInstanceWithoutCreating(), nullptr);
    EXPECT_TRUE(test::pumpUntil([] { return test::countThreadsNamed(SharedCachableLoadingThread::threadName) == 0; }));
}
} // namespace
} // namespace qorv
