/*
 * Runs the phaser over test tones and checks its bypass, its allpass behaviour and its sweep
 * period. A unit passes its input until it is enabled, and the render callback changes it between
 * blocks, so each change takes effect on a block boundary.
 */
#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/PhaserUnit.h"

#include <gtest/gtest.h>

namespace
{
using PhaserUnitTest = dsptest::UnitTest;

TEST_F(PhaserUnitTest, BypassedUntilEnabledAndFromTheBlockAfterDisable)
{
    audio::PhaserUnit unit(2);
    unit.setDepth(1.0);
    unit.prepare({ 44100.0, 128 });
    const auto input = dsptest::programme(2, 128 * 6, 44100.0);
    // The callback runs before its block is processed: enabling at block 2 already alters block 2,
    // and disabling at block 4 leaves block 4 equal to the input.
    const auto out = dsptest::render(unit, input, 128, [&](int block) {
        if (block == 2)
            unit.enable();
        if (block == 4)
            unit.disable();
    });
    const auto same = [&](int block) {
        return std::equal(out[1].begin() + 128 * block, out[1].begin() + 128 * (block + 1),
                          input[1].begin() + 128 * block);
    };
    EXPECT_TRUE(same(0));
    EXPECT_TRUE(same(1));
    EXPECT_FALSE(same(2));
    EXPECT_FALSE(same(3));
    EXPECT_TRUE(same(4));
    EXPECT_TRUE(same(5));
}

TEST_F(PhaserUnitTest, DepthZeroPassesAndAFixedSweepIsAnAllpassChain)
{
    const auto tone = dsptest::sine(8192, 500.0, 44100.0, 0.5);
    const auto run = [&](double depth) {
        audio::PhaserUnit unit(1);
        // Equal limits leave the sweep no room to move, so the filter stays constant and a steady
        // tone keeps a steady amplitude.
        unit.setMinFrequency(1000.0);
        unit.setMaxFrequency(1000.0); // constant coefficient
        unit.setFeedback(0.0);
        unit.setDepth(depth);
        unit.enable();
        unit.prepare({ 44100.0, 70 }); // sub-blocks of 32, 32 and 6
        return dsptest::render(unit, { tone }, 70)[0];
    };
    EXPECT_EQ(run(0.0), tone);
    const auto phased = run(1.0);
    EXPECT_NE(phased, tone);
    // One cycle is 88.2 samples, so 4410 and 3528 samples are 50 and 40 whole cycles. The
    // amplitude stays at 0.5 although the waveform differs from the input.
    EXPECT_NEAR(dsptest::amplitudeAt(phased, 500.0, 44100.0, 4410, 3528), 0.5, 0.005) << "all frequencies pass";
}

TEST_F(PhaserUnitTest, HalfHertzSweepRepeatsEvery88200Samples)
{
    audio::PhaserUnit unit(1);
    unit.setRate(0.5);
    unit.setFeedback(0.0);
    unit.setDepth(0.5);
    unit.enable();
    unit.prepare({ 44100.0, 441 });
    const auto out = dsptest::render(unit, { dsptest::sine(88200 + 4410 * 2, 1500.0, 44100.0, 0.5) }, 441)[0];
    double period = 0.0, half = 0.0;
    // At 1500 Hz the tone completes 3000 cycles in 88200 samples and 1500 in 44100, so it repeats
    // at both distances. What differs after half a period therefore comes from the sweep. The
    // first 100 ms are skipped.
    for (int i = 4410; i < 4410 + 1764; ++i)
    {
        period = std::max(
            period, std::abs(static_cast<double>(out[static_cast<size_t>(i + 88200)] - out[static_cast<size_t>(i)])));
        half = std::max(
            half, std::abs(static_cast<double>(out[static_cast<size_t>(i + 44100)] - out[static_cast<size_t>(i)])));
    }
    EXPECT_LT(period, 0.01);
    EXPECT_GT(half, 0.1);
}
} // namespace
