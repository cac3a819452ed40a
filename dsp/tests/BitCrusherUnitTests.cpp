#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/BitCrusher.h"
#include "dsp/units/BitCrusherUnit.h"

#include <gtest/gtest.h>

namespace
{
using BitCrusherUnitTest = dsptest::UnitTest;

TEST(BitCrusher, QuantisesUpwardsForPositiveAndToTheNearestStepForNegative)
{
    const float step = 1.0f / 256.0f;
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {
        { 0.3f, 78.0f / 256.0f },         // y = 77.3: up to a whole step above
        { 0.0f, 0.0f },                   // silence stays silence
        { 1e-40f, 0.0f },                 // denormal residue too
        { 1.0f / 256.0f, 2.0f / 256.0f }, // half a step to one and a half above
        { 0.5f / 256.0f, 1.0f / 256.0f },
        { -0.3f, -77.0f / 256.0f }, // y = -76.3: the nearest grid point
        { -1.0f / 256.0f, -1.0f / 256.0f },
    };
    for (const Case& c : cases)
        EXPECT_EQ(audio::BitCrusher::quantise(c.in, step), c.out) << c.in;
}

TEST_F(BitCrusherUnitTest, EightBitsAtFullWetHoldTheFiguresAndSilenceStaysSilent)
{
    audio::BitCrusherUnit unit(2);
    unit.setWetDry(1.0);
    unit.setBitResolution(8);
    unit.setDownsamplingFrequency(44100.0); // ratio 1: every sample after the first is taken
    unit.prepare({ 44100.0, 64 });
    const auto out = dsptest::render(unit, { dsptest::constant(256, 0.3f), dsptest::constant(256, 0.0f) }, 64);
    EXPECT_EQ(out[0][0], 0.0f) << "p = 1 is not above 1: the held 0 stays";
    for (int i = 1; i < 256; ++i)
        ASSERT_NEAR(out[0][static_cast<size_t>(i)], 0.3046875f, 1e-7) << i;
    EXPECT_EQ(out[1], dsptest::constant(256, 0.0f)) << "no offset of one step on silence";

    // A sound followed by silence decays back to exact zeros through the shelf and the hold.
    const auto burst =
        dsptest::render(unit, { dsptest::sine(4096, 440.0, 44100.0), dsptest::constant(4096, 0.0f) }, 64);
    (void) burst;
    const auto after = dsptest::render(unit, { dsptest::constant(4096, 0.0f), dsptest::constant(4096, 0.0f) }, 64);
    EXPECT_EQ(std::vector<float>(after[0].end() - 64, after[0].end()), dsptest::constant(64, 0.0f));
}

TEST_F(BitCrusherUnitTest, HalfRateTakesEveryOtherSampleAndWetDryMixes)
{
    audio::BitCrusherUnit unit(1);
    unit.setWetDry(1.0);
    unit.setBitResolution(16);
    unit.setDownsamplingFrequency(22050.0);
    unit.prepare({ 44100.0, 32 });
    std::vector<float> ramp(16);
    for (int i = 0; i < 16; ++i)
        ramp[static_cast<size_t>(i)] = 0.01f * static_cast<float>(i + 1);
    const auto out = dsptest::render(unit, { ramp }, 32)[0];
    // p runs 0.5, 1.0, 1.5: new values at samples 3, 5, 7, ... (counted from 1).
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_NEAR(out[2], 0.03f, 2.0f / 65536.0f);
    EXPECT_EQ(out[3], out[2]);
    EXPECT_NEAR(out[4], 0.05f, 2.0f / 65536.0f);

    audio::BitCrusherUnit dry(1);
    dry.setWetDry(0.0);
    dry.prepare({ 44100.0, 32 });
    const auto input = dsptest::noise(256, 3);
    const auto passed = dsptest::render(dry, { input }, 32)[0];
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(passed[i], input[i], 1e-7);
}

TEST_F(BitCrusherUnitTest, ShelfCornerFollowsTheDownsamplingFrequencyAtOnce)
{
    // A unit moved to a new down-sampling frequency sounds, once its filter memory has settled,
    // like one built with that frequency: the shelf moved with it.
    const auto run = [](double first, bool change) {
        audio::BitCrusherUnit unit(1);
        unit.setWetDry(1.0);
        unit.setBitResolution(24);
        unit.setFilterGain(std::pow(10.0, 12.0 / 20.0));
        unit.setDownsamplingFrequency(first);
        unit.prepare({ 44100.0, 256 });
        const auto tone = dsptest::sine(8192, 6000.0, 44100.0, 0.2);
        return dsptest::render(unit, { tone }, 256, [&](int block) {
            if (change && block == 2)
                unit.setDownsamplingFrequency(44100.0); // nothing else changes
        })[0];
    };
    const auto moved = run(2000.0, true);
    const auto built = run(44100.0, false);
    for (size_t i = 4096; i < moved.size(); ++i)
        ASSERT_NEAR(moved[i], built[i], 1e-5) << i;
}

} // namespace
