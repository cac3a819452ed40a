/*
 * Tests a countdown to a scheduled boundary, held in milliseconds and in samples. A caller passes
 * in its block length; when the boundary falls within the block, the length is replaced by the
 * boundary's offset and the call returns true. The table tests run under the audio thread check,
 * and the last test races countdowns against resets on two threads.
 */
#include "qorv/control/QuantizedActionDelay.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qorv
{
namespace
{
TEST(QuantizedActionDelay, CountsMillisecondsDownToTheBoundaryInsideOrAtTheEndOfABlock)
{
    struct Case
    {
        double pending, block;
        bool reached;
        double blockAfter, pendingAfter;
    };
    // Each row gives the pending time and block length, then the expected result and what remains
    // of both. In the fourth, 20.0 - 11.6 leaves 8.4 for later blocks and the block length stays
    // as it was.
    const Case cases[] = {
        { 5.0, 11.6, true, 5.0, 0.0 },            // inside the block: its offset
        { 11.61, 11.6, true, 11.6, 0.0 },         // within one sample (0.0227 ms) of the block's end
        { 11.6 + 0.03, 11.6, false, 11.6, 0.03 }, // more than a sample after it
        { 20.0, 11.6, false, 11.6, 8.4 },
        { 0.0, 11.6, false, 11.6, 0.0 }, // nothing pending
    };
    QuantizedActionDelay delay;
    // The rate sets the tolerance: one sample lasts 1000 / 44100 = 0.0227 ms. A boundary 0.01 ms
    // past the block therefore counts as reached, and one 0.03 ms past it does not.
    delay.setSampleRate(44100.0);
    tarvelion::test::ScopedAudioThreadCheck check;
    for (const auto& c : cases)
    {
        delay.setPendingMs(c.pending);
        double block = c.block;
        EXPECT_EQ(delay.countDownMs(block), c.reached) << c.pending;
        EXPECT_DOUBLE_EQ(block, c.blockAfter) << c.pending;
        // The remainder comes from a floating point subtraction, so it is compared with a small
        // margin.
        EXPECT_NEAR(delay.getPendingMs(), c.pendingAfter, 1e-12) << c.pending;
        EXPECT_EQ(delay.isPending(), c.pendingAfter > 0.0) << c.pending;
    }
}

TEST(QuantizedActionDelay, CountsSamplesDownToTheBoundarysOffset)
{
    struct Case
    {
        int pending, block;
        bool reached;
        int blockAfter, pendingAfter;
    };
    // Whole samples need no tolerance. A boundary at 256 in a block of 256 is reached at its end,
    // while 300 leaves 300 - 256 = 44 for the next block.
    const Case cases[] = {
        { 100, 256, true, 100, 0 },
        { 256, 256, true, 256, 0 },
        { 300, 256, false, 256, 44 },
        { 0, 256, false, 256, 0 },
    };
    QuantizedActionDelay delay;
    delay.setSampleRate(48000.0);
    tarvelion::test::ScopedAudioThreadCheck check;
    for (const auto& c : cases)
    {
        delay.setPendingSamples(c.pending);
        int block = c.block;
        EXPECT_EQ(delay.countDownSamples(block), c.reached) << c.pending;
        EXPECT_EQ(block, c.blockAfter) << c.pending;
        EXPECT_EQ(delay.getPendingSamples(), c.pendingAfter) << c.pending;
    }
}

TEST(QuantizedActionDelay, ResetAndANewRateCancelBothCountdowns)
{
    QuantizedActionDelay delay;
    delay.setSampleRate(48000.0);
    delay.setPendingMs(123.5);
    delay.setPendingSamples(64);
    EXPECT_TRUE(delay.isPending());
    // reset returns the milliseconds that were still pending and clears the sample countdown too,
    // so a second call returns 0.
    EXPECT_DOUBLE_EQ(delay.reset(), 123.5);
    EXPECT_FALSE(delay.isPending());
    EXPECT_EQ(delay.reset(), 0.0);

    delay.setPendingMs(10.0);
    delay.setPendingSamples(64);
    delay.setSampleRate(0.0);
    EXPECT_FALSE(delay.isPending());
    // Without a rate there is no one-sample tolerance.
    delay.setPendingMs(10.0);
    // The boundary lies a billionth of a millisecond past the block. At 44.1 kHz that would be
    // well within tolerance, but with a rate of 0 it must count as not reached.
    double block = 10.0 - 1e-9;
    EXPECT_FALSE(delay.countDownMs(block));
}

// The audio thread counts down while the message thread resets: a reset taken between the
// countdown's read and its write must not be undone by the write.
TEST(QuantizedActionDelay, AResetIsNeverUndoneByACountdownOnAnotherThread)
{
    QuantizedActionDelay delay;
    delay.setSampleRate(48000.0);

    constexpr int rounds = 3000;
    std::atomic<int> round { 0 };
    std::atomic<bool> finished { false };
    std::atomic<int64_t> countdowns { 0 };

    std::thread audio([&] {
        tarvelion::test::ScopedAudioThreadCheck check("countdown thread");
        while (!finished.load())
        {
            // Each step is tiny, so the pending 1.0e9 ms cannot run out by itself. It still
            // changes the stored value, since doubles of that size are about 1.2e-7 apart, and so
            // every countdown has something to write.
            double block = 1e-6;
            delay.countDownMs(block);
            countdowns.fetch_add(1);
        }
    });
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { finished.store(true); });

    // Waits for n more countdowns to complete. The first may have begun before this call, so
    // waiting for two ensures that one began after it.
    auto waitForCountdowns = [&](int n) {
        const int64_t until = countdowns.load() + n;
        while (countdowns.load() < until)
            std::this_thread::yield();
    };

    int undone = 0;
    for (; round.load() < rounds; round.fetch_add(1))
    {
        delay.setPendingMs(1.0e9);
        // Lets 1 to 7 countdowns pass, depending on the round, so that resets fall at varied
        // moments in the other thread's loop.
        waitForCountdowns(1 + round.load() % 7);
        delay.reset();
        waitForCountdowns(2); // the countdown that was in flight during the reset has finished
        // Nothing sets a new time after the reset, so any value found here was written back by a
        // countdown that had read the old one.
        if (delay.isPending() || delay.getPendingMs() != 0.0)
            ++undone;
    }
    // The thread's loop has no other exit, so the flag must be set before the join.
    finished.store(true);
    audio.join();
    EXPECT_EQ(undone, 0);
}
} // namespace
} // namespace qorv
