/*
 * Writes numbered samples into a ring buffer and reads them back through its two readers, where a
 * wrong position shows up as a wrong number. Both readers follow one writer but count their unread
 * samples separately: reader 0 consumes in order, while reader 1 looks at the latest audio. The
 * ping-pong buffer is used through the same write call and adds its own reset and release.
 */
#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/PingPongBuffer.h"
#include "dsp/units/SampleRing.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
class SampleRingTest : public dsptest::UnitTest
{
protected:
    // Writes n consecutive values starting at first into both channels (channel 1 negated).
    void write(audio::SampleRing& ring, int n, float first)
    {
        std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        std::iota(a.begin(), a.end(), first);
        for (int i = 0; i < n; ++i)
            b[static_cast<size_t>(i)] = -a[static_cast<size_t>(i)];
        const float* src[2] = { a.data(), b.data() };
        ring.write(src, n);
    }

    // Reads n samples through reader 0 and checks on the way that channel 1 is still the negative
    // of channel 0. With advance false the samples stay unread.
    std::vector<float> readNext(audio::SampleRing& ring, int n, bool advance)
    {
        std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        float* dst[2] = { a.data(), b.data() };
        ring.readNext(dst, n, advance);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(b[static_cast<size_t>(i)], -a[static_cast<size_t>(i)]);
        return a;
    }

    // Passes false for the advance argument, so reader 1 keeps its unread count and can overrun
    // while reader 0 keeps up.
    std::vector<float> readLatest(audio::SampleRing& ring, int n)
    {
        std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        float* dst[2] = { a.data(), b.data() };
        ring.readLatest(dst, n, false);
        return a;
    }
};

TEST_F(SampleRingTest, ReadersFollowTheWriterAcrossTheWrap)
{
    audio::SampleRing ring;
    ASSERT_TRUE(ring.setSize(2, 8));
    write(ring, 6, 0.0f);
    EXPECT_EQ(ring.getAvailable(0), 6);
    EXPECT_EQ(readNext(ring, 4, true), (std::vector<float> { 0, 1, 2, 3 }));
    EXPECT_EQ(ring.getAvailable(0), 2);
    EXPECT_EQ(readLatest(ring, 3), (std::vector<float> { 3, 4, 5 })) << "reader 1 sees the latest audio";

    write(ring, 4, 6.0f); // wraps at the capacity
    // The first 6 samples fill slots 0 to 5; the next 4 go to slots 6, 7, 0 and 1, which leaves
    // the writer at 2.
    EXPECT_EQ(ring.getWritePosition(), 2);
    // Reader 0 had 2 samples left and gained 4, so it loses nothing, although 10 samples have
    // passed through a ring of 8.
    EXPECT_EQ(readNext(ring, 6, true), (std::vector<float> { 4, 5, 6, 7, 8, 9 }));
    EXPECT_EQ(readLatest(ring, 4), (std::vector<float> { 6, 7, 8, 9 }));
    EXPECT_EQ(ring.getAvailable(0), 0);
}

TEST_F(SampleRingTest, OverrunRestartsBothReadersAtTheOldestSample)
{
    audio::SampleRing ring;
    ASSERT_TRUE(ring.setSize(2, 8));
    write(ring, 6, 0.0f);
    write(ring, 5, 6.0f); // 11 unread in a ring of 8
    EXPECT_EQ(ring.getAvailable(0), 8);
    EXPECT_EQ(ring.getAvailable(1), 8);
    // In a full ring the oldest sample sits where the next write goes. Equal positions can mean
    // full or empty, so the unread count has to tell them apart.
    EXPECT_EQ(ring.getReadPosition(0), ring.getWritePosition());
    // Of the samples 0 to 10, the writer has overwritten 0, 1 and 2.
    EXPECT_EQ(readNext(ring, 8, true), (std::vector<float> { 3, 4, 5, 6, 7, 8, 9, 10 }));

    // Reader 1 is never consumed here; its overrun leaves reader 0 where it was.
    write(ring, 3, 11.0f);
    EXPECT_EQ(ring.getAvailable(0), 3);
    EXPECT_EQ(readNext(ring, 3, true), (std::vector<float> { 11, 12, 13 }));

    write(ring, 20, 100.0f); // longer than the ring: only the last 8 survive
    // The write covers 100 to 119, and its last 8 values start at 112.
    EXPECT_EQ(readNext(ring, 8, false), (std::vector<float> { 112, 113, 114, 115, 116, 117, 118, 119 }));
}

TEST_F(SampleRingTest, PingPongCountsResetAndRelease)
{
    audio::PingPongBuffer ping;
    ASSERT_TRUE(ping.setSize(2, 16));
    EXPECT_EQ(ping.getLength(), 16);
    ASSERT_NE(ping.getHalfPointers(), nullptr);
    EXPECT_EQ(ping.getHalfPointers()[1], nullptr);
    write(ping, 5, 0.0f);
    EXPECT_EQ(ping.getNumReady(), 5);
    // Switching halves must leave the unread count alone.
    ping.setCurrentHalf(1);
    EXPECT_EQ(ping.getNumReady(), 5);

    ping.reset();
    // After reset the whole length of 16 counts as ready, although 5 samples were written, and
    // reader 0 starts at slot 5, where the writer stands.
    EXPECT_EQ(ping.getNumReady(), 16);
    EXPECT_EQ(ping.getReadPosition(0), 5);
    // Unlike reset, this leaves nothing ready and takes the writer back to slot 0.
    ping.clearCounters();
    EXPECT_EQ(ping.getNumReady(), 0);
    EXPECT_EQ(ping.getWritePosition(), 0);

    ping.release();
    EXPECT_EQ(ping.getLength(), 0);
    // Release drops the pointer array as well, so pointers fetched earlier must not be used after
    // it.
    EXPECT_EQ(ping.getHalfPointers(), nullptr);
    EXPECT_TRUE(ping.setSize(1, 4)) << "sized again after release";
}
} // namespace
