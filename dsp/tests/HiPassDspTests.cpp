#include "dsp/jfx/HiPassDsp.h"
#include "dsp/tests/DspRender.h"
#include "dsp/tests/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
using dsptest::setParameter;

constexpr double hiPassRate = 44100.0;

// The response at rate / period in dB, from a steady sine whose period is a whole number of
// samples: its rounding error then only has harmonics, which the measurement over whole periods
// keeps apart from the tone, so the floor lies far below the stop band measured.
double responseDb(float stages, int period)
{
    jfx::HiPassDsp hiPass({ static_cast<int32_t>(hiPassRate), 1, 120.0f });
    hiPass.suspend();
    setParameter(hiPass, "Stages", stages);
    setParameter(hiPass, "Frequency", static_cast<float>(hiPassRate / 16.0));
    hiPass.resume();
    const int frames = 16384 + 64 * period;
    std::vector<float> mono(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        mono[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * dsptest::pi * (i % period) / period));
    const auto out = dsptest::renderDsp(hiPass, mono, 1);
    return dsptest::decibels(dsptest::amplitudeAt(out, hiPassRate / period, hiPassRate, 16384, 64 * period));
}

// The same cascade evaluated on the unit circle: n cookbook high-pass sections at the corner.
double expectedDb(int stages, int period)
{
    const double w0 = 2.0 * dsptest::pi / 16.0, q = 12.0 / stages * 0.5;
    const double alpha = std::sin(w0) / (2.0 * q), cw = std::cos(w0), a0 = 1.0 + alpha;
    const std::complex<double> z = std::polar(1.0, -2.0 * dsptest::pi / period);
    const std::complex<double> h =
        ((1.0 + cw) / 2.0 - (1.0 + cw) * z + (1.0 + cw) / 2.0 * z * z) / (a0 - 2.0 * cw * z + (1.0 - alpha) * z * z);
    return stages * dsptest::decibels(std::abs(h));
}

TEST(HiPassDsp, StagesSetTheSlopeTwelveDecibelsPerOctaveEach)
{
    // Octaves below a corner of rate / 16 (2756 Hz): "Stages" 10 from one to two octaves below
    // (down to -240 dB), a single section further down where its own slope has settled.
    struct Case
    {
        int stages, upper, lower;
        double slope;
    };
    for (const Case& c : { Case { 10, 32, 64, 120.0 }, Case { 1, 64, 128, 12.0 } })
    {
        const double upper = responseDb(static_cast<float>(c.stages), c.upper);
        const double lower = responseDb(static_cast<float>(c.stages), c.lower);
        EXPECT_NEAR(upper, expectedDb(c.stages, c.upper), 0.1) << c.stages << " stages";
        EXPECT_NEAR(lower, expectedDb(c.stages, c.lower), 0.1) << c.stages << " stages";
        EXPECT_NEAR(upper - lower, c.slope, c.slope * 0.1) << c.stages << " stages, dB per octave";
    }
}

TEST(HiPassDsp, SuspendedItLeavesTheAudioAloneAndStagesAreLimitedToTen)
{
    jfx::HiPassDsp hiPass;
    const auto in = dsptest::programme(2, 4096, hiPassRate);
    std::vector<float> interleaved;
    for (int i = 0; i < 4096; ++i)
        interleaved.insert(interleaved.end(), { in[0][static_cast<size_t>(i)], in[1][static_cast<size_t>(i)] });
    hiPass.suspend();
    EXPECT_EQ(dsptest::renderDsp(hiPass, interleaved, 2), interleaved);
    hiPass.resume();
    EXPECT_NE(dsptest::renderDsp(hiPass, interleaved, 2), interleaved);

    setParameter(hiPass, "Stages", 50.0f); // beyond the ten sections: held at ten
    setParameter(hiPass, "Spread", 50.0f);
    const auto out = dsptest::renderDsp(hiPass, interleaved, 2);
    EXPECT_LT(dsptest::peak(out), 10.0);
}
} // namespace
