/*
 * Checks the gains a fader applies near the edges of a loop, and the direction-aware comparisons
 * and arithmetic of sample positions. The fader tests set the loop bounds, then send segments of
 * ones through process, so that the output is the gain curve itself. A gain depends on the read
 * position passed with the segment, on the play direction and on whether playback has just
 * started. The last of these lasts for one process call, so the order of calls matters there.
 */
#include "qorv/sources/LoopEdgeFader.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorv
{
namespace
{
// Runs the fader over a segment of ones and returns the gains it applied.
std::vector<float> gainsOf(LoopEdgeFader& fader, int64_t position, int count)
{
    std::vector<float> left((size_t) count, 1.0f), right((size_t) count, 1.0f);
    // The null pointer ends the channel list; process is told the number of samples but not the
    // number of channels.
    float* channels[] = { left.data(), right.data(), nullptr };
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        fader.process(channels, count, position);
    }
    EXPECT_EQ(left, right);
    return left;
}

TEST(LoopEdgeFader, FadeLengthIsHalfTheLoopWhenTheLoopIsShort)
{
    // The fade is maxFade unless two fades would not fit, then half the loop rounded down: 441
    // holds 2 * 220, so 220 stays, while 439 gives 219.
    struct Case
    {
        int maxFade;
        int64_t loopLength;
        int64_t expected;
    } cases[] = { { 220, 100, 50 },    { 220, 441, 220 },   { 220, 440, 220 }, { 220, 439, 219 },
                  { 220, 10000, 220 }, { 256, 10000, 256 }, { 256, 300, 150 } };
    for (const auto& c : cases)
    {
        LoopEdgeFader fader(c.maxFade);
        fader.setLoopStart(5000);
        fader.setLoopEnd(5000 + c.loopLength);
        gainsOf(fader, 5000, 1);
        EXPECT_EQ(fader.getFadeLength().get(), c.expected) << c.maxFade << " " << c.loopLength;
    }
}

TEST(LoopEdgeFader, ForwardLoopFadesInAfterItsStartAndOutBeforeItsEnd)
{
    LoopEdgeFader fader(220);
    fader.setLoopStart(1000);
    fader.setLoopEnd(2000);
    const auto g = gainsOf(fader, 1000, 1000);
    // The expected ramps are summed step by step, because the comparison is exact and k / 220
    // could differ from a running sum in the last bits.
    float in = 0.0f, out = 1.0f;
    for (int k = 0; k < 1000; ++k)
    {
        if (k < 220)
        {
            ASSERT_EQ(g[(size_t) k], in) << k;
            in += 1.0f / 220.0f;
        }
        else if (k >= 780)
        {
            ASSERT_EQ(g[(size_t) k], out) << k;
            out -= 1.0f / 220.0f;
        }
        else
            ASSERT_EQ(g[(size_t) k], 1.0f) << k;
    }
    EXPECT_NEAR(g[999], 1.0f / 220.0f, 1e-6f);

    // The same gains when the zones are crossed in several pieces.
    std::vector<float> pieces;
    // The second piece starts inside the fade-in, at 1125, so its first gain has to come from the
    // position: 125 / 220, about 0.568. Ramps restarted this way round differently, hence the
    // tolerance.
    for (int64_t p = 1000; p < 2000; p += 125)
    {
        const auto piece = gainsOf(fader, p, 125);
        pieces.insert(pieces.end(), piece.begin(), piece.end());
    }
    for (size_t k = 0; k < 1000; ++k)
        ASSERT_NEAR(pieces[k], g[k], 2e-6f) << k;
}

TEST(LoopEdgeFader, ReversedLoopIsEnteredAtItsEndAndLeftAtItsStart)
{
    LoopEdgeFader fader(220);
    fader.setLoopStart(1000);
    fader.setLoopEnd(2000);
    fader.setReversed(true);
    // In reverse, a read position p plays sample p - 1. Index k is read from 2000 - k, so the
    // fade-in gain is k / 220 and the curve matches the forward one.
    const auto g = gainsOf(fader, 2000, 1000); // plays 1999 down to 1000
    EXPECT_EQ(g[0], 0.0f);                     // read position 2000
    EXPECT_NEAR(g[219], 219.0f / 220.0f, 1e-5f);
    EXPECT_EQ(g[220], 1.0f);
    EXPECT_EQ(g[779], 1.0f);
    EXPECT_EQ(g[780], 1.0f); // read position 1220
    EXPECT_NEAR(g[999], 1.0f / 220.0f, 1e-6f);
}

TEST(LoopEdgeFader, LeavesSegmentsOutsideOrInTheMiddleAloneAndCanSkipTheFadeIn)
{
    LoopEdgeFader fader(220);
    fader.setLoopStart(1000);
    fader.setLoopEnd(2000);
    const std::vector<float> ones(512, 1.0f);
    // Samples 1000 to 1219 of this segment lie in the fade-in zone, yet stay at 1: where the
    // segment begins decides.
    EXPECT_EQ(gainsOf(fader, 950, 512), ones);  // begins in front of the loop
    EXPECT_EQ(gainsOf(fader, 2000, 512), ones); // begins at the end
    // Covers 1220 to 1779, exactly the stretch between the two fade zones.
    EXPECT_EQ(std::vector<float>(gainsOf(fader, 1220, 560)), std::vector<float>(560, 1.0f));

    fader.setJustStarted();
    const auto started = gainsOf(fader, 1000, 1000);
    EXPECT_EQ(started[0], 1.0f);
    EXPECT_NEAR(started[999], 1.0f / 220.0f, 1e-6f); // the fade-out still applies
    EXPECT_EQ(gainsOf(fader, 1000, 4)[0], 0.0f);     // for one call only
}

TEST(LoopEdgeFader, ASegmentRunningPastTheEdgeIsFadedOnlyUpToTheEdge)
{
    // A segment that wraps (as a circular file read does) must not get gains below 0 past the edge.
    LoopEdgeFader fader(256);
    fader.setLoopStart(0);
    fader.setLoopEnd(44100);
    const auto g = gainsOf(fader, 44000, 512);
    // The fade-out zone starts at 44100 - 256 = 43844, so the segment enters it 156 samples in, at
    // 1 - 156 / 256 = 0.390625, and is down to 1 / 256 at k = 99.
    for (size_t k = 0; k < 100; ++k)
        EXPECT_NEAR(g[k], 1.0f - (float) (44000 - 43844 + (int) k) / 256.0f, 2e-6f) << k;
    for (size_t k = 100; k < 512; ++k)
        ASSERT_EQ(g[k], 1.0f) << k;
}

TEST(SamplePosition, BeforeAndAfterFollowThePlayDirection)
{
    // The second argument lets equal positions pass, the third reverses the play direction, in
    // which 200 comes before 100.
    const SamplePosition a = 100, b = 200;
    EXPECT_TRUE(a.isBefore(b, false, false));
    EXPECT_FALSE(a.isBefore(b, false, true));
    EXPECT_TRUE(b.isBefore(a, false, true));
    EXPECT_TRUE(a.isBefore(a, true, true));
    EXPECT_FALSE(a.isBefore(a, false, false));
    EXPECT_TRUE(b.isAfter(a, false, false));
    EXPECT_TRUE(a.isAfter(b, false, true));
    EXPECT_TRUE(a.isAfter(a, true, false));
    EXPECT_EQ((b - a).get(), 100);
    EXPECT_EQ((a + SampleCount(5)).get(), 105);
    EXPECT_EQ(a + 5, 105);
    // Needs more than 32 bits: a difference cut down to a 32-bit int would come out as -100 and
    // fail both checks.
    const juce::int64 big = (juce::int64) 1 << 40;
    SampleCount count;
    count = SamplePosition(big) - a;
    EXPECT_EQ(count.get(), big - 100);
    EXPECT_TRUE(count > 0);
}
} // namespace
} // namespace qorv
