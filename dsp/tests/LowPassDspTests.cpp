/*
 * Renders interleaved stereo through the low-pass effect and compares whole outputs, either with
 * the input or between two instances. Parameters are set by name first, and suspend followed by
 * resume then restarts the effect with those settings in force.
 */
#include "dsp/jfx/LowPassDsp.h"
#include "dsp/tests/DspRender.h"
#include "dsp/tests/UnitTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using dsptest::setParameter;

// Each mono sample becomes one left and right pair, so n samples give 2n interleaved values.
std::vector<float> stereoOf(const std::vector<float>& mono)
{
    std::vector<float> v;
    for (float x : mono)
        v.insert(v.end(), { x, x });
    return v;
}

TEST(LowPassDsp, DryMixPassesExactlyAndTheInputIsClampedBeforeTheLadder)
{
    jfx::LowPassDsp dry;
    setParameter(dry, "Wet/Dry mix", 0.0f);
    dry.suspend();
    dry.resume(); // the wet ramp starts at 0
    const auto in = stereoOf(dsptest::programme(1, 4096, 44100.0)[0]);
    EXPECT_EQ(dsptest::renderDsp(dry, in, 2), in);

    // The mix is set before resume so that the output is wet from the first frame. A dry share
    // left in would let 2.0 and 1.0 differ.
    const auto wet = [](float level) {
        jfx::LowPassDsp lp;
        setParameter(lp, "Wet/Dry mix", 1.0f);
        lp.suspend();
        lp.resume();
        return dsptest::renderDsp(lp, std::vector<float>(2 * 2048, level), 2);
    };
    EXPECT_EQ(wet(2.0f), wet(1.0f)) << "with the mix fully wet, 2.0 sounds like 1.0";
}

TEST(LowPassDsp, ResumeKeepsTheUsersRezAndSatColor)
{
    const auto in = stereoOf(dsptest::programme(1, 8192, 44100.0)[0]);
    jfx::LowPassDsp resumed, fresh;
    for (jfx::LowPassDsp* lp : { &resumed, &fresh })
    {
        setParameter(*lp, "Rez", 0.9f);
        setParameter(*lp, "Sat Color", 0.6f);
        setParameter(*lp, "Sat Amount", 0.5f);
    }
    resumed.suspend();
    resumed.resume();
    EXPECT_EQ(resumed.getParameter(dsptest::parameterIndex(resumed, "Rez")), 0.9f);
    EXPECT_EQ(resumed.getParameter(dsptest::parameterIndex(resumed, "Sat Color")), 0.6f);
    // Both ladders start empty with the same settings; once the wet ramps agree, so does the sound.
    const auto a = dsptest::renderDsp(resumed, in, 2), b = dsptest::renderDsp(fresh, in, 2);
    // The index counts interleaved values: 2 * 2048 skips 2048 frames, about 46 ms, which outlasts
    // the 25 ms wet glide of the instance that was not resumed.
    for (size_t i = 2 * 2048; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-6) << i / 2;
}

TEST(LowPassDsp, BothChannelsOfAFrameShareOneStepOfTheWetRamp)
{
    jfx::LowPassDsp lp; // the wet mix glides from 0 to 0.5 over the first 25 ms
    const auto out = dsptest::renderDsp(lp, stereoOf(dsptest::programme(1, 2048, 44100.0)[0]), 2);
    EXPECT_EQ(dsptest::channel(out, 2, 0), dsptest::channel(out, 2, 1));
}
} // namespace
