/*
 * Runs the flanger on interleaved stereo noise or music-like material and checks when its output
 * equals the dry input, and how Sweep and Time limit each other. Comparisons with the dry signal
 * are exact, so any remainder of the wet path makes them fail.
 */
#include "dsp/jfx/FlangerDsp.h"
#include "dsp/tests/DspRender.h"
#include "dsp/tests/UnitTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using dsptest::setParameter;

std::vector<float> stereo(const std::vector<float>& mono)
{
    std::vector<float> v;
    for (float x : mono)
        v.insert(v.end(), { x, x });
    return v;
}

TEST(FlangerDsp, ZeroFeedbackSilencesTheWetPath)
{
    jfx::FlangerDsp flanger;
    setParameter(flanger, "Feedback", 0.0f);
    const auto in = stereo(dsptest::programme(1, 8192, 44100.0)[0]);
    EXPECT_EQ(dsptest::renderDsp(flanger, in, 2), in);
}

TEST(FlangerDsp, SweepGuardKeepsTheDelayAboveOneSample)
{
    jfx::FlangerDsp flanger;
    setParameter(flanger, "Sweep", 15.0f);
    setParameter(flanger, "Time", 1.0f);
    const float p = 1000.0f / 44100.0f;
    // p is one sample in milliseconds, about 0.0227. Setting Time to 1 cuts the sweep from 15 to
    // about 1.955, so that half of it still leaves one sample of delay.
    EXPECT_FLOAT_EQ(flanger.getParameter(dsptest::parameterIndex(flanger, "Sweep")), 2.0f * (1.0f - p));
    // A sweep wider than twice the time moves the time up instead.
    setParameter(flanger, "Sweep", 10.0f);
    // The parameter set last wins: half of 10 plus p puts Time at about 5.023.
    EXPECT_FLOAT_EQ(flanger.getParameter(dsptest::parameterIndex(flanger, "Time")), 5.0f + p);
}

TEST(FlangerDsp, FlangesWhileActiveAndReturnsToDryWithinTenMilliseconds)
{
    jfx::FlangerDsp flanger;
    const auto in = stereo(dsptest::programme(1, 8820, 44100.0)[0]);
    // Processing is in place, so the input is kept aside for the comparisons. Offsets into either
    // vector are doubled frame numbers.
    auto out = in;
    flanger.process(out.data(), 4410);
    flanger.suspend();
    flanger.process(out.data() + 2 * 4410, 4410);
    EXPECT_NE(std::vector<float>(out.begin() + 2 * 2000, out.begin() + 2 * 4410),
              std::vector<float>(in.begin() + 2 * 2000, in.begin() + 2 * 4410));
    // 10 ms after the suspend the output is the dry input again.
    EXPECT_EQ(std::vector<float>(out.begin() + 2 * (4410 + 441), out.end()),
              std::vector<float>(in.begin() + 2 * (4410 + 441), in.end()));
}
} // namespace
