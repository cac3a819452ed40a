/*
 * Exercises a source that keeps a window of samples around the play position, filled by a shared
 * background thread so that rendering never waits for the slow source below it. A gated source
 * lets a test stop that thread inside a chosen read and look at the window in a known state. Its
 * samples encode channel and position, so dropped, shifted or reversed audio shows at once. Tests
 * wait until the window covers a range, render under the allocation check, and compare. The last
 * one streams a long file from disk.
 */
#include "qorv/sources/BidirectionalBufferingAudioSource.h"

#include "qorv/sources/ReversibleAudioSourceAdapter.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

namespace qorv
{
namespace
{
using Range = juce::Range<juce::int64>;

/** Sample (channel, position): exact in float and unique per position. */
float valueAt(int channel, juce::int64 position) { return (float) position + (channel == 0 ? 0.0f : 0.25f); }

/** A slow source whose reads can be held back: a read waits while blocksServed >= allowedBlocks. */
class GatedSource : public juce::PositionableAudioSource
{
public:
    explicit GatedSource(juce::int64 length, bool looping = false) : length(length), looping(looping) {}
    ~GatedSource() override
    {
        // Lets a test see that an owner really deleted the source; the other tests leave the
        // pointer null.
        if (deletedFlag != nullptr)
            *deletedFlag = true;
    }

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        // Holds the caller, here the buffering thread, inside the read. The waiting flag tells the
        // test that it has arrived, after which the window cannot change until the gate moves.
        while (blocksServed.load() >= allowedBlocks.load())
        {
            waiting = true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        waiting = false;
        // Taken after the gate, so the read uses the position as it stands when the read is let
        // through.
        const juce::int64 start = position.load();
        for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
            for (int i = 0; i < info.numSamples; ++i)
            {
                const juce::int64 p = start + i;
                // Positions outside the source read as silence, as callers may ask across either
                // end.
                info.buffer->setSample(ch, info.startSample + i, p >= 0 && p < length ? valueAt(ch, p) : 0.0f);
            }
        position = start + info.numSamples;
        // Counted after the samples are written, so a served block is a finished one.
        ++blocksServed;
    }
    void setNextReadPosition(juce::int64 p) override { position = p; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return length; }
    bool isLooping() const override { return looping; }

    void open() { allowedBlocks = INT_MAX; }
    // Counts from the blocks already finished: with 1 served, allowMore(10) sets the limit to 11.
    // A read held at the gate at that moment uses up one of the n.
    void allowMore(int n) { allowedBlocks = blocksServed.load() + n; }

    const juce::int64 length;
    const bool looping;
    std::atomic<juce::int64> position { 0 };
    std::atomic<int> allowedBlocks { INT_MAX };
    std::atomic<int> blocksServed { 0 };
    std::atomic<bool> waiting { false };
    bool* deletedFlag = nullptr;
};

/** Polls done; a template rather than std::function, so waiting on the test's audio thread
    allocates nothing. */
template <typename Done>
bool waitUntil(Done&& done, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        // Tests the condition once more at the deadline, so a thread that was descheduled during
        // its sleep does not report a false timeout.
        if (std::chrono::steady_clock::now() > end)
            return done();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

/** Samples of block that differ from valueAt over [start, start + n), forwards or backwards. */
int countWrong(const juce::AudioBuffer<float>& block, juce::int64 start, int n, bool backwards = false)
{
    // Backwards, sample i belongs to position start + n - 1 - i: for start 100 and n 4 the block
    // must hold 103, 102, 101, 100. Each channel's mismatch counts separately.
    int wrong = 0;
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < n; ++i)
            if (block.getSample(ch, i) != valueAt(ch, backwards ? start + n - 1 - i : start + i))
                ++wrong;
    return wrong;
}

bool isSilent(const juce::AudioBuffer<float>& block, int start, int n)
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = start; i < start + n; ++i)
            if (block.getSample(ch, i) != 0.0f)
                return false;
    return true;
}

void fillWithGarbage(juce::AudioBuffer<float>& block)
{
    // Neither silence nor left-over audio, so a block that was not written or cleared cannot pass
    // as silent.
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample(ch, i, 9.0f);
}
} // namespace

TEST(BidirectionalBufferingAudioSource, PlaysSilenceWithoutWaitingUntilTheFirstFill)
{
    // This length keeps valueAt exact: a position below 2^20 plus a quarter needs 22 bits, and a
    // float holds 24.
    GatedSource slow(1 << 20);
    slow.allowedBlocks = 0; // the buffering thread hangs in its first read
    BidirectionalBufferingAudioSource buffering(&slow, false, 2, 65536);
    buffering.prepareToPlay(512, 44100.0);
    // From here the window stays empty until the gate opens, so all four blocks below are certain
    // to find nothing buffered.
    ASSERT_TRUE(waitUntil([&] { return slow.waiting.load(); }));
    EXPECT_EQ(test::countThreadsNamed(SharedBidirectionalBufferingAudioSourceThread::threadName), 1);

    juce::AudioBuffer<float> block(2, 512);
    bool silent = true;
    {
        tarvelion::test::ScopedAudioThreadCheck check("blocks before the first fill");
        for (int i = 0; i < 4; ++i)
        {
            fillWithGarbage(block);
            buffering.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
            // Gathered in a flag and tested after the scope, because a failing expectation
            // allocates its message.
            silent = silent && isSilent(block, 0, 512);
        }
    }
    EXPECT_TRUE(silent);
    // Holding the position means the start of the material is not lost: the first filled block
    // begins at 0, not at 2048.
    EXPECT_EQ(buffering.getNextReadPosition(), 0) << "nothing buffered: the position waits";

    slow.open();
    ASSERT_TRUE(waitUntil([&] { return buffering.isBuffered(0, 1024); }));
    {
        tarvelion::test::ScopedAudioThreadCheck check("blocks after the first fill");
        buffering.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
    }
    EXPECT_EQ(countWrong(block, 0, 512), 0);
    EXPECT_EQ(buffering.getNextReadPosition(), 512);
}

TEST(BidirectionalBufferingAudioSource, ReadsAheadInChunksThenKeepsHalfTheWindowEitherSide)
{
    GatedSource slow(1 << 20);
    // Lets the first read through and holds the second, which freezes the window at the size of
    // one fill.
    slow.allowedBlocks = 1;
    BidirectionalBufferingAudioSource buffering(&slow, false, 2, 65536);
    buffering.prepareToPlay(512, 44100.0);

    ASSERT_TRUE(waitUntil([&] { return slow.waiting.load(); }));
    EXPECT_EQ(buffering.getBufferedRange(), Range(0, 8192)) << "the first fill";

    // Far more than is needed: the limit becomes 11 blocks, yet reading must stop by itself after
    // 4, since 4 * 8192 = 32768 is half the window.
    slow.allowMore(10);
    ASSERT_TRUE(waitUntil([&] { return buffering.getBufferedRange() == Range(0, 32768); }));
    // Leaves time for a surplus read to show up in the count.
    juce::Thread::sleep(20);
    EXPECT_EQ(slow.blocksServed.load(), 4) << "reads ahead in 8192-sample steps up to half the window, then stops";
    slow.open();

    juce::AudioBuffer<float> block(2, 512);
    juce::int64 p = 0;
    int wrongBlocks = 0;
    {
        tarvelion::test::ScopedAudioThreadCheck check("forward playback");
        while (p < 100000)
        {
            // The loop renders faster than real time and would outrun the buffering thread; an
            // unbuffered block would be silent and leave the position behind p.
            waitUntil([&] { return buffering.isBuffered(p, 512); });
            buffering.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
            wrongBlocks += countWrong(block, p, 512) != 0 ? 1 : 0;
            p += 512;
        }
    }
    EXPECT_EQ(wrongBlocks, 0);
    // p ends at 100352, the first multiple of 512 not below 100000, so the window settles at 67584
    // to 133120: the old samples behind it are dropped as new ones are read ahead.
    EXPECT_TRUE(waitUntil([&] { return buffering.getBufferedRange() == Range(p - 32768, p + 32768); }))
        << buffering.getBufferedRange().getStart() << " .. " << buffering.getBufferedRange().getEnd();
}

TEST(BidirectionalBufferingAudioSource, AJumpRefillsAroundThePositionAndAStraddlingBlockClearsItsTail)
{
    GatedSource slow(1 << 20);
    BidirectionalBufferingAudioSource buffering(&slow, false, 2, 65536);
    buffering.prepareToPlay(512, 44100.0);
    // The reading must have come to rest first; otherwise the single read allowed next could be
    // spent on the old window.
    ASSERT_TRUE(waitUntil([&] { return buffering.getBufferedRange() == Range(0, 32768); }));

    slow.allowMore(1); // the refill, then the next read hangs
    buffering.setNextReadPosition(100000);
    // The position lies outside the window, so one 8192-sample chunk is read around it: 100000 -
    // 4096 to 100000 + 4096. Waiting for the held read as well makes sure that the window does not
    // grow.
    ASSERT_TRUE(waitUntil([&] { return buffering.getBufferedRange() == Range(95904, 104096) && slow.waiting; }));

    // Leaves 100 buffered samples ahead, so a block of 512 runs 412 past the end of the window.
    buffering.setNextReadPosition(104096 - 100);
    juce::AudioBuffer<float> block(2, 512);
    fillWithGarbage(block);
    {
        tarvelion::test::ScopedAudioThreadCheck check("straddling block");
        buffering.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
    }
    EXPECT_EQ(countWrong(block, 104096 - 100, 100), 0) << "the buffered head";
    EXPECT_TRUE(isSilent(block, 100, 412)) << "the tail beyond the window";
    // A partly buffered block advances by its whole length, to 104508, unlike one that finds
    // nothing buffered, which leaves the position alone.
    EXPECT_EQ(buffering.getNextReadPosition(), 104096 - 100 + 512);
    // Opened before the destructors run, since a read held at the gate would never return to the
    // buffering thread.
    slow.open();
}

TEST(BidirectionalBufferingAudioSource, PlaysBackwardsThroughTheReversingAdapter)
{
    GatedSource slow(1 << 20);
    BidirectionalBufferingAudioSource buffering(&slow, false, 2, 65536);
    ReversibleAudioSourceAdapter adapter(&buffering, false);
    adapter.prepareToPlay(512, 44100.0);
    adapter.setReversed(true);
    // In reverse, p is the upper end of the next block: the samples p - 1 down to p - 512 are
    // played, and p then moves down by 512.
    juce::int64 p = 300000;
    adapter.setNextReadPosition(p);

    juce::AudioBuffer<float> block(2, 512);
    int wrongBlocks = 0;
    {
        tarvelion::test::ScopedAudioThreadCheck check("backward playback");
        for (int i = 0; i < 200; ++i)
        {
            // The range to wait for lies below the position, so the window has to grow downwards
            // to keep up.
            waitUntil([&] { return buffering.isBuffered(p - 512, 512); });
            adapter.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
            wrongBlocks += countWrong(block, p - 512, 512, true) != 0 ? 1 : 0;
            p -= 512;
        }
    }
    EXPECT_EQ(wrongBlocks, 0);
    EXPECT_EQ(adapter.getNextReadPosition(), p);
    // Read behind until half the window lies behind the position, dropping the far end. The
    // adapter left the buffering source at the start of its last block, 512 above its own position.
    const juce::int64 q = buffering.getNextReadPosition();
    // After 200 blocks p is 300000 - 102400 = 197600 and q is 198112, which puts the final window
    // at 165344 to 230880.
    EXPECT_EQ(q, p + 512);
    EXPECT_TRUE(waitUntil([&] { return buffering.getBufferedRange() == Range(q - 32768, q + 32768); }))
        << buffering.getBufferedRange().getStart() << " .. " << buffering.getBufferedRange().getEnd();
}

TEST(BidirectionalBufferingAudioSource, EdgeSourcesAndPositions)
{
    {
        SCOPED_TRACE("a looping source folds the position");
        GatedSource slow(1000, true);
        BidirectionalBufferingAudioSource buffering(&slow, false, 2, 65536);
        // 2500 modulo the length of 1000 gives 500; this already works before the source is
        // prepared.
        buffering.setNextReadPosition(2500);
        EXPECT_EQ(buffering.getNextReadPosition(), 500);
        EXPECT_TRUE(buffering.isLooping());
        EXPECT_EQ(buffering.getTotalLength(), 1000);
    }
    {
        SCOPED_TRACE("an empty source is never read and plays silence");
        GatedSource slow(0);
        BidirectionalBufferingAudioSource buffering(&slow, false, 2, 65536);
        buffering.prepareToPlay(512, 44100.0);
        juce::AudioBuffer<float> block(2, 512);
        fillWithGarbage(block);
        {
            tarvelion::test::ScopedAudioThreadCheck check("empty source");
            buffering.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
        }
        // Gives the buffering thread time to make a read that it should not make.
        juce::Thread::sleep(20);
        EXPECT_EQ(slow.blocksServed.load(), 0);
        EXPECT_TRUE(isSilent(block, 0, 512));
    }
    {
        SCOPED_TRACE("a small window is raised to the refill size, and release empties it");
        GatedSource slow(1 << 20);
        // A window of 1000 would be smaller than a single refill. The test waits for at least 4096
        // samples and allows up to chunkSize, which shows that the requested size was replaced.
        BidirectionalBufferingAudioSource buffering(&slow, false, 2, 1000);
        buffering.prepareToPlay(256, 44100.0);
        ASSERT_TRUE(waitUntil([&] { return buffering.getBufferedRange().getLength() >= 4096; }));
        EXPECT_LE(buffering.getBufferedRange().getLength(), BidirectionalBufferingAudioSource::chunkSize);
        buffering.releaseResources();
        EXPECT_TRUE(buffering.getBufferedRange().isEmpty());
    }
}

TEST(BidirectionalBufferingAudioSource, DestroyingWhileTheThreadFillsIsSafe)
{
    // A fixed seed repeats the positions and pauses, while the thread timing still differs from
    // run to run.
    juce::Random random(7);
    for (int i = 0; i < 20; ++i)
    {
        bool deleted = false;
        // Owned by the buffering source, which is created with true and has to delete it.
        auto* slow = new GatedSource(1 << 20);
        slow->deletedFlag = &deleted;
        {
            BidirectionalBufferingAudioSource buffering(slow, true, 2, 65536);
            buffering.prepareToPlay(512, 44100.0);
            // Moves the window while the first fill may be running, so destruction can meet a
            // refill as well.
            buffering.setNextReadPosition(random.nextInt(500000));
            // Pauses from 0 to just under 3 ms end the scope at different stages of the filling.
            std::this_thread::sleep_for(std::chrono::microseconds(random.nextInt(3000)));
        }
        // Set by the time the destructor returns, so the thread must be done with the source by
        // then.
        EXPECT_TRUE(deleted);
    }
}

TEST(BidirectionalBufferingAudioSource, StreamsAnHourLongFileWithoutAGapAfterTheFirstFill)
{
    constexpr double rate = 8000.0;
    constexpr juce::int64 length = (juce::int64)(3600 * rate);
    // A sample pattern without a short period, so a dropped, repeated or shifted block shows.
    auto sampleAt = [](juce::int64 i) { return (int16_t) (((uint32_t) i * 2654435761u) >> 16); };

    const juce::TemporaryFile temporary(".wav"); // deleted on the way out, also when an assertion stops the test
    const auto& file = temporary.getFile();
    {
        // The scope closes the writer before the file is opened for reading, so that its header
        // and last samples are on disk.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(file.createOutputStream().release(), rate, 1, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        std::vector<int> chunk(65536);
        for (juce::int64 done = 0; done < length;)
        {
            const int n = (int) std::min<juce::int64>((juce::int64) chunk.size(), length - done);
            // JUCE writers take samples left-justified in 32 bits, so the 16-bit value is moved
            // into the upper half.
            for (int i = 0; i < n; ++i)
                chunk[(size_t) i] = (int) sampleAt(done + i) * 65536;
            // The null pointer ends the channel list; the file is mono.
            const int* channels[] = { chunk.data(), nullptr };
            ASSERT_TRUE(writer->write(channels, n));
            done += n;
        }
    }
    // 28,800,000 samples of two bytes each, plus the header.
    ASSERT_GT(file.getSize(), length * 2);

    juce::WavAudioFormat wav;
    auto* reader = wav.createReaderFor(file.createInputStream().release(), true);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->lengthInSamples, length);
    {
        juce::AudioFormatReaderSource readerSource(reader, true);
        // Two channels are asked of a mono file, so both must carry the same samples.
        BidirectionalBufferingAudioSource buffering(&readerSource, false, 2, 65536);
        buffering.prepareToPlay(512, rate);
        ASSERT_TRUE(waitUntil([&] { return buffering.isBuffered(0, 512); }));

        // The reader's conversion: 16-bit samples left-justified in 32 bits, scaled by 1 / 0x7fffffff.
        constexpr float scale = 1.0f / (float) 0x7fffffff;
        juce::AudioBuffer<float> block(2, 512);
        juce::int64 wrongBlocks = 0, waits = 0, firstWrong = -1;
        {
            tarvelion::test::ScopedAudioThreadCheck check("an hour of streaming");
            for (juce::int64 p = 0; p < length; p += 512)
            {
                // The length is exactly 56250 blocks of 512, so n stays at 512 here; the minimum
                // matters if the length or rate is changed.
                const int n = (int) std::min<juce::int64>(512, length - p);
                if (!buffering.isBuffered(p, n))
                {
                    ++waits; // rendering runs far faster than real time; only the buffering thread is waited for
                    // A starved buffering thread is not a gap: waited for as long as a loaded machine
                    // may keep it from its core. (An unbuffered block would hold the position back, and
                    // every block after it would read one block late.)
                    ASSERT_TRUE(waitUntil([&] { return buffering.isBuffered(p, n); }, 120000)) << "at " << p;
                }
                buffering.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, n));
                bool right = true;
                for (int i = 0; i < n && right; ++i)
                {
                    // As a float, 0x7fffffff rounds to 2^31, so the result is the 16-bit value
                    // over 32768 without rounding. For position 1, sampleAt gives -25033 and the
                    // expected sample is about -0.764. Exact comparison is therefore possible.
                    const float expected = (float) ((int) sampleAt(p + i) * 65536) * scale;
                    right = block.getSample(0, i) == expected && block.getSample(1, i) == expected;
                }
                // Keeps the earliest failure, since one slip can make every later block wrong too.
                if (!right && firstWrong < 0)
                    firstWrong = p;
                wrongBlocks += right ? 0 : 1;
            }
        }
        EXPECT_EQ(wrongBlocks, 0) << "first wrong block at " << firstWrong;
        EXPECT_EQ(buffering.getNextReadPosition(), length);
        // Recorded for information, not tested: the number depends on the speed of the machine.
        RecordProperty("waitsForTheBufferingThread", (int) waits);
    }
    // The scope above has ended, so the reader has closed its stream and the file can go.
    EXPECT_TRUE(file.deleteFile());
}
} // namespace qorv
