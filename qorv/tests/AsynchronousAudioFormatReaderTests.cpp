/*
 * Checks how requests to the asynchronous reader are split, delivered, cancelled, failed and
 * dropped, and how often its shared thread wakes. The usual course is to queue requests with a
 * Recorder as callback, pump until the expected end is counted and then compare the recorded
 * blocks. Blocks hold 32768 samples at most, and the expected counts follow from that.
 */
#include "qorv/readers/AsynchronousAudioFormatReader.h"
#include "qorv/readers/CachedAudioReader.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <chrono>
#include <thread>

namespace qorv
{
namespace
{
struct Recorder : AsynchronousAudioFormatReader::ReadCallback
{
    struct Block
    {
        int offset, numSamples;
        float firstLeft;
    };
    std::vector<Block> blocks;
    int finished = 0, failed = 0;
    std::function<void()> onBlock;
    juce::int64 finishedStart = -1;
    int finishedLength = -1;

    void readBlockReady(const juce::AudioBuffer<float>& buffer, int startInBuffer, int offsetInRequest, int numSamples,
                        juce::int64, int) override
    {
        EXPECT_EQ(startInBuffer, 0);
        // The first sample is enough to place a block, as the ramp gives the value for a known
        // position. It is stored before onBlock runs, so a callback that cancels still counts its
        // own block.
        blocks.push_back({ offsetInRequest, numSamples, buffer.getSample(0, 0) });
        if (onBlock)
            onBlock();
    }
    void readFinished(juce::int64 start, int length) override
    {
        ++finished;
        finishedStart = start;
        finishedLength = length;
    }
    void readFailed(juce::int64, int) override { ++failed; }
};

TEST(AsynchronousAudioFormatReader, DeliversARequestInPoolSizedBlocks)
{
    AsynchronousAudioFormatReader reader(new test::RampReader(2, 200000), true);
    Recorder rec;
    reader.requestRead(&rec, 1000, 70000);
    ASSERT_TRUE(test::pumpUntil([&] { return rec.finished == 1; }));
    ASSERT_EQ(rec.blocks.size(), 3u);
    // 70000 samples are two full blocks of 32768 and a rest of 4464; the second block starts at
    // source sample 1000 + 32768 = 33768.
    const int offsets[] = { 0, 32768, 65536 }, sizes[] = { 32768, 32768, 4464 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(rec.blocks[i].offset, offsets[i]);
        EXPECT_EQ(rec.blocks[i].numSamples, sizes[i]);
        EXPECT_EQ(rec.blocks[i].firstLeft, test::RampReader::valueAt(0, 1000 + offsets[i]));
    }
    EXPECT_EQ(rec.finishedStart, 1000);
    EXPECT_EQ(rec.finishedLength, 70000);
    // The range runs past the source's 200000 samples and was mostly never requested, yet the
    // reader over this uncached source reports it as loaded.
    EXPECT_TRUE(reader.isRangeLoaded(0, 1000000));
}

// Direct reads (the audio thread's, block by block) leave the reading thread asleep while no request
// of the reader waits for it: a wake for each read kept it switching in and out a couple of
// thousand times a second beside the audio threads.
TEST(AsynchronousAudioFormatReader, DirectReadsWakeTheThreadOnlyForWaitingRequests)
{
    AsynchronousAudioFormatReader reader(new test::RampReader(2, 200000), true);
    Recorder rec;
    reader.requestRead(&rec, 0, 1000); // the thread runs, then has nothing to do
    ASSERT_TRUE(test::pumpUntil([&] { return rec.finished == 1; }));
    // Sums the voluntary context switches of the reading thread from Linux's /proc. A thread that
    // is woken switches out again when it goes back to sleep, so the difference of two sums
    // approximates its wakes. The kernel cuts comm to 15 characters, so threadName has to fit in
    // that.
    const auto wakes = [] {
        long total = 0;
        for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
            if (task.getChildFile("comm").loadFileAsString().trim()
                == SharedAsynchronousAudioFormatReaderThread::threadName)
                for (const auto& line : juce::StringArray::fromLines(task.getChildFile("status").loadFileAsString()))
                    if (line.startsWith("voluntary_ctxt_switches:"))
                        total += line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
        return total;
    };
    constexpr int reads = 1000;
    const long before = wakes();
    std::thread reading([&] {
        juce::AudioBuffer<float> block(2, 256);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < reads; ++i)
        {
            // Spins to keep the pace without sleeping: one read every 50 microseconds, about 50 ms
            // for all 1000.
            while (std::chrono::steady_clock::now() < next) {}
            next += std::chrono::microseconds(50);
            reader.read(&block, 0, 256, (juce::int64) i * 256, true, true);
        }
    });
    tarvelion::test::ThreadJoiner joiner(reading);
    reading.join();
    const long woken = wakes() - before;
    // A wake per read would give about 1000; the limit of 100 leaves room for other switches.
    EXPECT_LT(woken, reads / 10) << woken << " wakes for " << reads << " reads";
}

TEST(AsynchronousAudioFormatReader, CancelStopsOneCallbackOnly)
{
    AsynchronousAudioFormatReader reader(new test::RampReader(2, 400000), true);
    Recorder cancelled, kept;
    // Cancelled between its first and second block.
    cancelled.onBlock = [&] { reader.cancelRead(&cancelled); };
    reader.requestRead(&cancelled, 0, 200000);
    reader.requestRead(&kept, 0, 100000);
    ASSERT_TRUE(test::pumpUntil([&] { return kept.finished == 1; }));
    // Leaves time for a late block of the cancelled request to arrive before the counts are
    // compared.
    test::pump(50);
    EXPECT_EQ(cancelled.blocks.size(), 1u);
    EXPECT_EQ(cancelled.finished, 0);
    // Three blocks of 32768 make 98304, and the fourth holds the last 1696.
    EXPECT_EQ(kept.blocks.size(), 4u);
}

TEST(AsynchronousAudioFormatReader, ARequestOnAFailingSourceEndsWithAFailure)
{
    auto* source = new test::RampReader(2, 100000);
    // Set before the reader gets the source, so the first read already fails.
    source->failing = true;
    AsynchronousAudioFormatReader reader(source, true);
    Recorder rec;
    reader.requestRead(&rec, 0, 50000);
    ASSERT_TRUE(test::pumpUntil([&] { return rec.failed == 1; }));
    EXPECT_EQ(rec.finished, 0);
    EXPECT_TRUE(rec.blocks.empty());
    EXPECT_EQ(reader.getNumPendingRequests() + reader.getNumReadyRequests(), 0);
}

TEST(AsynchronousAudioFormatReader, DestroyingWithQueuedRequestsCallsNothingAndFreesThePool)
{
    auto* thread = SharedAsynchronousAudioFormatReaderThread::getInstance();
    ASSERT_NE(thread, nullptr);
    Recorder rec;
    {
        AsynchronousAudioFormatReader reader(new test::RampReader(2, 1000000), true);
        for (int i = 0; i < 5; ++i)
            reader.requestRead(&rec, i * 1000, 500000);
    }
    // rec outlives the reader, so a finish that came late would be counted here.
    test::pump(50);
    EXPECT_EQ(rec.finished, 0);
    EXPECT_EQ(thread->getBufferPool().getNumInUse(), 0);
    EXPECT_GE(thread->getBufferPool().getNumFree(), SharedAsynchronousAudioFormatReaderThread::initialBuffers);
    EXPECT_EQ(test::countThreadsNamed(SharedAsynchronousAudioFormatReaderThread::threadName), 1);
}

TEST(AsynchronousAudioFormatReader, ALoadedCachedSourceIsDeliveredBeforeRequestReadReturns)
{
    auto* cached = new CachedAudioReader(new test::RampReader(2, 100000), -1);
    ASSERT_TRUE(test::pumpUntil([&] { return cached->isFullyLoaded(); }));
    AsynchronousAudioFormatReader reader(cached, true);
    EXPECT_EQ(reader.getCachedReader(), cached);
    // 99000 + 5000 goes past the end at 100000 and still counts as loaded.
    EXPECT_TRUE(reader.isRangeLoaded(99000, 5000));
    Recorder rec;
    reader.requestRead(&rec, 0, 70000);
    // Nothing is pumped in between: the callbacks have to have run inside requestRead.
    EXPECT_EQ(rec.finished, 1);
    EXPECT_EQ(rec.blocks.size(), 3u);
}
} // namespace
} // namespace qorv
