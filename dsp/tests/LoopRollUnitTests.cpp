#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/LoopRollUnit.h"

#include <gtest/gtest.h>

namespace
{
constexpr double loopRollRate = 44100.0;
constexpr int L = 11008; // 250 ms at 44.1 kHz: 11025 samples, rounded down to a multiple of 32

class LoopRollUnitTest : public dsptest::UnitTest
{
protected:
    // Every input sample distinct, so an output sample tells where it came from.
    static dsptest::Channels ramps(int n)
    {
        dsptest::Channels c(2, std::vector<float>(static_cast<size_t>(n)));
        for (int i = 0; i < n; ++i)
        {
            c[0][static_cast<size_t>(i)] = static_cast<float>(i + 1) / 1048576.0f;
            c[1][static_cast<size_t>(i)] = -static_cast<float>(i + 1) / 1048576.0f;
        }
        return c;
    }

    static float fade(int k) { return std::pow(static_cast<float>(k) / 256.0f, 0.4f); }

    // The first index from `from` where out equals in for at least `length` samples, or -1.
    static int liveRun(const std::vector<float>& out, const std::vector<float>& in, int from, int length)
    {
        int run = 0;
        for (int i = from; i < static_cast<int>(out.size()); ++i)
        {
            run = out[static_cast<size_t>(i)] == in[static_cast<size_t>(i)] ? run + 1 : 0;
            if (run == length)
                return i - length + 1;
        }
        return -1;
    }
};

TEST_F(LoopRollUnitTest, RepeatsAnExactLoopWithTheTransitionFadeAtEveryLoopPoint)
{
    audio::LoopRollUnit unit(2, false);
    unit.prepare({ loopRollRate, 512 });
    unit.startRoll();
    const auto in = ramps(4 * L);
    const auto out = dsptest::render(unit, in, 512);
    EXPECT_EQ(unit.getEngine().getRollLength(), 11025);
    EXPECT_EQ(unit.getEngine().getLoopLength(), L);
    for (int k = 0; k < 256; ++k)
        EXPECT_NEAR(unit.getEngine().getFadeIn(k), fade(k), 1e-7);

    for (int c = 0; c < 2; ++c)
    {
        const auto& x = in[static_cast<size_t>(c)];
        const auto& y = out[static_cast<size_t>(c)];
        for (int i = 0; i < L; ++i)
            ASSERT_EQ(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)])
                << "the first roll length is the input, " << i;
        for (int cycle = 1; cycle < 4; ++cycle)
        {
            const int start = cycle * L;
            for (int k = 0; k < L; ++k)
            {
                // Every cycle lasts exactly L: a fade from what followed the segment into its start, then the segment.
                const float expected =
                    k < 256 ? fade(k) * x[static_cast<size_t>(k)] + (1.0f - fade(k)) * x[static_cast<size_t>(L + k)]
                            : x[static_cast<size_t>(k)];
                ASSERT_NEAR(y[static_cast<size_t>(start + k)], expected, 1e-9) << "cycle " << cycle << " sample " << k;
            }
        }
    }
}

TEST_F(LoopRollUnitTest, StopReturnsTheLiveSignalAtOnceAndForgetsTheCapture)
{
    audio::LoopRollUnit unit(2, false);
    unit.setLength(100.0);
    unit.prepare({ loopRollRate, 256 });
    const auto in = ramps(44100);
    const auto out = dsptest::render(unit, in, 256, [&](int block) {
        if (block == 1)
            unit.startRoll();
        if (block == 60)
            unit.stopRoll();
        if (block == 80)
            unit.startRoll(); // a fresh roll plays the live input first again
    });
    EXPECT_NE(std::vector<float>(out[0].begin() + 256 * 40, out[0].begin() + 256 * 60),
              std::vector<float>(in[0].begin() + 256 * 40, in[0].begin() + 256 * 60));
    EXPECT_EQ(std::vector<float>(out[0].begin() + 256 * 60, out[0].begin() + 256 * 80 + 4384),
              std::vector<float>(in[0].begin() + 256 * 60, in[0].begin() + 256 * 80 + 4384));
    EXPECT_NE(out[0][256 * 80 + 4384 + 300], in[0][256 * 80 + 4384 + 300]);
}

TEST_F(LoopRollUnitTest, AShorterLengthWhileLoopingRestartsThePositionInTheNewLoop)
{
    audio::LoopRollUnit unit(2, false);
    unit.prepare({ loopRollRate, 512 });
    unit.startRoll();
    const int change = 2 * L + 6000;
    const auto in = ramps(change + 8 * 4384);
    const auto out = dsptest::render(unit, in, 512, [&](int block) {
        if (block == change / 512)
            unit.setLength(100.0); // loop length 4384, shorter than the position reached
    });
    EXPECT_EQ(unit.getLength(), 100.0);
    EXPECT_EQ(unit.getEngine().getLoopLength(), 4384);
    // Once the old loop's rendered-ahead samples have played, the output cycles every 4384.
    const int t0 = change + 2 * 4384;
    for (int t = t0; t < t0 + 4384; ++t)
        ASSERT_EQ(out[0][static_cast<size_t>(t + 4384)], out[0][static_cast<size_t>(t)]) << t;
}

TEST_F(LoopRollUnitTest, SlipModeRestartsFromTheLiveSignalAtTheNextLoopPoint)
{
    audio::LoopRollUnit unit(2, true);
    EXPECT_TRUE(unit.isSlip());
    unit.prepare({ loopRollRate, 512 });
    unit.startRoll();
    const int change = 2 * L + 3000;
    const auto in = ramps(change + 3 * L);
    double lengthAfterLonger = 0.0;
    const auto out = dsptest::render(unit, in, 512, [&](int block) {
        if (block == change / 512)
        {
            unit.setLength(400.0); // longer while looping: waits for the restart
            lengthAfterLonger = unit.getLength();
            unit.setLength(100.0); // shorter: at once
            EXPECT_EQ(unit.getLength(), 100.0);
        }
    });
    EXPECT_EQ(lengthAfterLonger, 250.0);
    const int changeAt = (change / 512) * 512;
    const int live = liveRun(out[0], in[0], changeAt, 2000);
    ASSERT_GE(live, changeAt) << "the roll restarts from the live signal";
    EXPECT_LT(live, changeAt + L) << "at the next loop point";
    // The restarted roll plays the live input for one new roll length, then loops it.
    const int loopStart = live - 256;
    EXPECT_EQ(unit.getEngine().getLoopLength(), 4384);
    for (int k = 256; k < 4384; ++k)
        ASSERT_EQ(out[0][static_cast<size_t>(loopStart + 4384 + k)], out[0][static_cast<size_t>(loopStart + k)]) << k;
}

TEST_F(LoopRollUnitTest, SlipModeLongerLengthWhileIdleTakesEffectAtOnce)
{
    audio::LoopRollUnit unit(2, true);
    unit.setLength(400.0);
    EXPECT_EQ(unit.getLength(), 400.0);
    unit.setLength(20.0);
    EXPECT_EQ(unit.getLength(), 20.0);
}
} // namespace
