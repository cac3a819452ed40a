/*
 * Renders the noise unit and checks how it sums the dry input with band-passed noise. Levels,
 * filter settings and seed are set first, prepare then fixes the sample rate, and render runs the
 * unit block by block. Fixed seeds make separate instances comparable sample by sample.
 */
#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/NoiseUnit.h"

#include <gtest/gtest.h>

namespace
{
using NoiseUnitTest = dsptest::UnitTest;

dsptest::Channels silence(int n) { return { dsptest::constant(n, 0.0f), dsptest::constant(n, 0.0f) }; }

TEST_F(NoiseUnitTest, DryAndMixLevelsAndALinearFilterGain)
{
    const auto input = dsptest::programme(2, 2048, 44100.0);
    // Each run builds a new unit with the same seed, so the noise is identical and just the levels
    // and the gain differ.
    const auto run = [&](double dry, double mix, double gain) {
        audio::NoiseUnit unit(2);
        unit.setSeed(11);
        unit.setFilterFrequency(2000.0);
        unit.setDryLevel(dry);
        unit.setMixLevel(mix);
        unit.setFilterGain(gain);
        unit.prepare({ 44100.0, 256 });
        return dsptest::render(unit, input, 256);
    };
    const auto dryOnly = run(0.5, 0.0, 1.0);
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(dryOnly[1][i], input[1][i] * 0.5f);

    const auto noiseOnly = run(0.0, 1.0, 1.0);
    const auto twiceGain = run(0.0, 1.0, 2.0);
    // A mix of 0.5 times a filter gain of 2.0 is 1.0, so this run must match noiseOnly.
    const auto halfMix = run(0.0, 0.5, 2.0);
    for (size_t i = 0; i < 2048; ++i)
    {
        ASSERT_NEAR(twiceGain[0][i], 2.0f * noiseOnly[0][i], 1e-6) << "the gain scales, the filter stays";
        ASSERT_NEAR(halfMix[0][i], noiseOnly[0][i], 1e-6);
    }
    // The band-pass removes the generator's offset of 0.5.
    double mean = 0.0;
    // The first 1024 samples are left out to let the filter's response to the sudden offset die
    // away.
    for (size_t i = 1024; i < 2048; ++i)
        mean += noiseOnly[0][i];
    EXPECT_NEAR(mean / 1024.0, 0.0, 0.01);
    EXPECT_GT(dsptest::peak(noiseOnly[0]), 0.05);
}

TEST_F(NoiseUnitTest, SeededPerInstanceAndPerChannel)
{
    const auto run = [](audio::NoiseUnit& unit) {
        unit.setDryLevel(0.0);
        unit.setFilterFrequency(1000.0);
        unit.prepare({ 48000.0, 128 });
        return dsptest::render(unit, silence(1024), 128);
    };
    audio::NoiseUnit a(2), b(2), c(2), d(2);
    const auto ra = run(a), rb = run(b);
    EXPECT_NE(ra[0], rb[0]) << "two units built at once sound different";
    EXPECT_NE(ra[0], ra[1]) << "the channels of one unit differ";
    c.setSeed(99);
    // The seed is set before prepare and must survive it, and both channels have to be reproduced.
    d.setSeed(99);
    EXPECT_EQ(run(c), run(d)) << "a seed reproduces the noise";
}

TEST_F(NoiseUnitTest, ASecondPrepareAtAnotherRateRedesignsTheFilters)
{
    // The band's centre in hertz stays put when the rate changes: the unit prepared at 44.1 kHz
    // and then at 96 kHz sounds like one prepared at 96 kHz only.
    audio::NoiseUnit moved(1), fresh(1);
    for (audio::NoiseUnit* unit : { &moved, &fresh })
    {
        unit->setSeed(5);
        unit->setDryLevel(0.0);
        unit->setFilterFrequency(3000.0);
        unit->setFilterResonance(4.0);
    }
    moved.prepare({ 44100.0, 256 });
    dsptest::render(moved, { dsptest::constant(256, 0.0f) }, 256);
    // Rendering at 44.1 kHz used up 256 noise samples and filled the filter's memory. Seeding
    // again and resetting the filters puts both units at the same start, so the exact comparison
    // below depends on the filter design alone.
    moved.setSeed(5);
    moved.resetFilters();
    moved.prepare({ 96000.0, 256 });
    fresh.prepare({ 96000.0, 256 });
    EXPECT_EQ(dsptest::render(moved, { dsptest::constant(4096, 0.0f) }, 256),
              dsptest::render(fresh, { dsptest::constant(4096, 0.0f) }, 256));
}
} // namespace
