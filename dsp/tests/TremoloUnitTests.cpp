/*
 * Renders a tremolo unit over a constant input of 1, so that the output samples are the gain curve
 * itself. The gains helper prepares the configured unit and returns its one channel, and the tests
 * then read edges, slopes and periods from it. The last test calls process directly, to see the
 * buffer's cleared flag and the gain after silence.
 */
#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/TremoloUnit.h"

#include <gtest/gtest.h>

namespace
{
using TremoloUnitTest = dsptest::UnitTest;

std::vector<float> gains(audio::TremoloUnit& unit, int n, double rate = 48000.0, int block = 256)
{
    unit.prepare({ rate, block });
    return dsptest::render(unit, { dsptest::constant(n, 1.0f) }, block)[0];
}

TEST_F(TremoloUnitTest, DepthZeroPassesAndASquareGatesWithRampedEdges)
{
    audio::TremoloUnit flat(1);
    flat.setDepth(0.0);
    EXPECT_EQ(gains(flat, 4096), dsptest::constant(4096, 1.0f));

    audio::TremoloUnit gate(1);
    gate.setKind(0);
    gate.setRate(10.0); // 100 ms: 4800 samples per cycle
    gate.setDepth(1.0);
    // The fifth edge would fall at 9600, so 9280 samples hold exactly the four edges counted
    // below.
    const auto g = gains(gate, 9280); // edges near 0, 2400, 4800 and 7200
    int ramps = 0;
    for (size_t i = 0; i < g.size(); ++i)
    {
        ASSERT_GE(g[i], 0.0f);
        ASSERT_LE(g[i], 1.0f);
        if (g[i] > 0.0f && g[i] < 1.0f)
            ++ramps;
    }
    EXPECT_EQ(g[100], 0.0f);
    EXPECT_EQ(g[3000], 1.0f);
    EXPECT_EQ(ramps, 4 * 31) << "four edges, each a 32-sample ramp (its first sample at the old gain)";
}

TEST_F(TremoloUnitTest, InvertedSawtoothFallsAndHalfHertzRepeatsEvery96000Samples)
{
    audio::TremoloUnit saw(1);
    saw.setKind(3);
    saw.setRate(1.0);
    saw.setDepth(1.0);
    saw.setInvert(true);
    // One cycle at 1 Hz is 48000 samples, so 40000 stay within the first fall, before the jump
    // back up.
    const auto falling = gains(saw, 40000);
    EXPECT_GT(falling[1000], falling[20000]);
    EXPECT_GT(falling[20000], falling[40000 - 1000]);

    audio::TremoloUnit sine(1);
    sine.setKind(1);
    sine.setRate(0.5);
    sine.setDepth(1.0);
    const auto g = gains(sine, 2 * 96000 + 1000);
    double period = 0.0, half = 0.0;
    // A shift of a whole cycle must match, and one of half a cycle must not: the second check
    // keeps a constant gain from passing.
    for (int i = 1000; i < 96000; i += 97) // after the first sub-block's ramp from unity
    {
        period = std::max(period,
                          std::abs(static_cast<double>(g[static_cast<size_t>(i + 96000)] - g[static_cast<size_t>(i)])));
        half = std::max(half,
                        std::abs(static_cast<double>(g[static_cast<size_t>(i + 48000)] - g[static_cast<size_t>(i)])));
    }
    EXPECT_LT(period, 1e-4);
    EXPECT_GT(half, 0.9);
}

TEST_F(TremoloUnitTest, AClearBufferStaysUntouchedWhileTheGainFollows)
{
    audio::TremoloUnit unit(2);
    unit.setKind(1);
    unit.setRate(5.0);
    unit.setDepth(1.0);
    unit.prepare({ 48000.0, 480 });
    juce::AudioBuffer<float> block(2, 480);
    block.clear();
    ASSERT_TRUE(block.hasBeenCleared());
    audio::ProcessContext context { &block };
    // JUCE drops the cleared flag as soon as a write pointer is requested, so the unit has to
    // advance its gain without requesting one.
    for (int i = 0; i < 5; ++i) // 50 ms: a quarter cycle of the sine
        unit.process(context);
    EXPECT_TRUE(block.hasBeenCleared());
    EXPECT_NEAR(unit.getLastGain(), 0.5, 1e-3);
}
} // namespace
