/*
 * Steps a linear ramp sample by sample and checks the exact values it gives. Rate and ramp time,
 * or a count set directly, fix the number of steps, and each advance then moves one step until the
 * target itself is returned.
 */
#include "dsp/jfx/LinearRamp.h"

#include <gtest/gtest.h>

TEST(LinearRamp, ReachesTheTargetExactlyAfterItsStepCount)
{
    jfx::LinearRamp ramp(0.0f);
    ramp.setSampleRate(44100.0f);
    ramp.setRampTime(10.0);
    EXPECT_EQ(ramp.getStepCount(), 441);
    ramp.setTarget(1.0f);
    float v = 0.0f;
    for (int i = 0; i < 440; ++i)
        v = ramp.advance();
    // 440 of 441 steps give about 0.9977, still short of the target.
    EXPECT_LT(v, 1.0f);
    EXPECT_GT(v, 0.99f);
    EXPECT_EQ(ramp.advance(), 1.0f);
    EXPECT_EQ(ramp.advance(), 1.0f);
    EXPECT_FALSE(ramp.isRamping());
}

TEST(LinearRamp, TinyRampTimesSameTargetsAndReset)
{
    jfx::LinearRamp ramp(0.5f);
    ramp.setSampleRate(1000.0f);
    ramp.setRampTime(0.5); // 0.5 steps: at least one
    EXPECT_EQ(ramp.getStepCount(), 1);
    ramp.setTarget(2.0f);
    EXPECT_EQ(ramp.advance(), 2.0f);

    ramp.setStepCount(4);
    ramp.setTarget(0.0f);
    // From 2.0 to 0.0 in 4 steps is -0.5 a step.
    EXPECT_FLOAT_EQ(ramp.advance(), 1.5f);
    ramp.setTarget(0.0f); // already the target: the ramp goes on
    EXPECT_EQ(ramp.getStepsLeft(), 3);
    EXPECT_FLOAT_EQ(ramp.advance(), 1.0f);
    ramp.setTarget(2.0f); // a fresh ramp from the current value
    // Four new steps from 1.0 to 2.0 are 0.25 each.
    EXPECT_FLOAT_EQ(ramp.advance(), 1.25f);

    ramp.reset(0.3f);
    EXPECT_EQ(ramp.advance(), 0.3f);
    EXPECT_EQ(ramp.advance(), 0.3f);
    ramp.setStepCount(0);
    EXPECT_EQ(ramp.getStepCount(), 1);
}
