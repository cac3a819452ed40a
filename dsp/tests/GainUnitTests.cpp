/*
 * Checks how GainUnit approaches its target: each block covers a quarter of the remaining
 * distance, on a linear ramp whose length grows with the jump. The current gain carries over from
 * block to block, so the expected values depend on the order of the renders. Bypassing steers the
 * gain to unity by the same kind of gradual approach and leaves the set target alone.
 */
#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/GainUnit.h"

#include <gtest/gtest.h>

namespace
{
using GainUnitTest = dsptest::UnitTest;

TEST_F(GainUnitTest, MovesAQuarterOfTheWayPerBlockWithAJumpSizedRamp)
{
    audio::GainUnit unit(2);
    unit.prepare({ 44100.0, 512 });
    unit.setGain(0.5);
    const auto out = dsptest::render(unit, { dsptest::constant(3 * 512, 1.0f), dsptest::constant(3 * 512, 1.0f) }, 512);
    // Block 1: 1.0 -> 0.875 over trunc(0.25 x 0.5 x 512) = 64 samples, then 0.875.
    EXPECT_FLOAT_EQ(out[0][0], 1.0f);
    // Halfway down the ramp: 1 - 0.0625 = 0.9375.
    EXPECT_FLOAT_EQ(out[0][32], 1.0f - 32.0f * 0.125f / 64.0f);
    EXPECT_FLOAT_EQ(out[1][63], 1.0f - 63.0f * 0.125f / 64.0f);
    EXPECT_FLOAT_EQ(out[0][64], 0.875f);
    EXPECT_FLOAT_EQ(out[0][511], 0.875f);
    // Block 2 ends at 0.78125, block 3 at 0.7109375: geometric approach to 0.5.
    EXPECT_FLOAT_EQ(out[0][1023], 0.78125f);
    EXPECT_FLOAT_EQ(out[1][1535], 0.7109375f);
    EXPECT_DOUBLE_EQ(unit.getCurrentGain(), 0.7109375);
}

TEST_F(GainUnitTest, BypassReturnsToUnityAndThenLeavesTheBlockAlone)
{
    audio::GainUnit unit(1);
    unit.prepare({ 48000.0, 64 });
    unit.setGain(0.0);
    // After 40 blocks 0.75^40, about 0.00001, of the gain is left, which is under the limit below.
    dsptest::render(unit, { dsptest::constant(64 * 40, 1.0f) }, 64);
    ASSERT_LT(unit.getCurrentGain(), 1e-4);

    unit.setBypassed(true);
    int blocks = 0;
    // The gain must reach exactly 1.0, not just come close; the cap turns one that never does into
    // a failure instead of an endless loop.
    while (unit.getCurrentGain() != 1.0 && blocks < 1000)
    {
        dsptest::render(unit, { dsptest::constant(64, 1.0f) }, 64);
        ++blocks;
    }
    EXPECT_LT(blocks, 1000);
    auto input = dsptest::noise(64, 5);
    EXPECT_EQ(dsptest::render(unit, { input }, 64)[0], input) << "at unity while bypassed: untouched";
    EXPECT_EQ(unit.getGain(), 0.0) << "the target is kept for when the bypass ends";
}

TEST_F(GainUnitTest, AJumpLargerThanFourKeepsTheRampInsideTheBlock)
{
    audio::GainUnit unit(1);
    unit.prepare({ 44100.0, 128 });
    unit.setGain(9.0); // trunc(0.25 x 8 x 128) = 256 ramp samples for a 128-sample block
    const auto out = dsptest::render(unit, { dsptest::constant(128, 1.0f) }, 128)[0];
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    // The ramp is cut to the 128 samples of the block and still covers the full quarter, 8 / 4 =
    // 2. The last sample is one step short, at 2.984375, and the gain stored for the next block is
    // 3.
    EXPECT_NEAR(out[127], 1.0f + 127.0f * 2.0f / 128.0f, 1e-5);
    EXPECT_DOUBLE_EQ(unit.getCurrentGain(), 3.0);
}
} // namespace
