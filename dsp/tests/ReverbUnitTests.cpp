/*
 * Renders the reverb unit and reads its model to check buffer sizes, gains and ramps. Prepare
 * sizes the delay buffers for the sample rate; later settings move targets within those buffers or
 * ramp gains while blocks are processed. Tests on the tail compare signal levels before and after
 * a change, since the tail itself has no simple expected value.
 */
#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/ReverbUnit.h"
#include "dsp/units/UnitDescription.h"

#include <gtest/gtest.h>

namespace
{
using ReverbUnitTest = dsptest::UnitTest;

// Root mean square of count samples from start; the range must lie inside x and count must not be
// 0.
double rms(const std::vector<float>& x, int start, int count)
{
    double s = 0.0;
    for (int i = start; i < start + count; ++i)
        s += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
    return std::sqrt(s / count);
}

TEST_F(ReverbUnitTest, TuningsScaleWithTheRateAndTheSpreadMixesTheSides)
{
    audio::ReverbUnit unit(2);
    audio::UnitDescription d;
    unit.describe(d);
    EXPECT_EQ(d.getTail(), 100);
    EXPECT_EQ(d.getNumOutputs(), 2);

    unit.prepare({ 48000.0, 512 });
    const audio::ReverbModel& model = unit.getModel();
    // Delays are lengths of time, so they grow with the rate: 441 samples at 44.1 kHz become 480
    // at 48 kHz. At this rate each right allpass is 25 samples longer than the left one.
    const int left[] = { 605, 480, 371, 244 }, right[] = { 630, 505, 396, 269 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(model.getAllpassSize(0, k), left[k]);
        EXPECT_EQ(model.getAllpassSize(1, k), right[k]);
    }
    // With the default spread each side keeps its own wet signal. At spread 0 the same total of
    // 0.5 is split evenly between own and opposite side, so both carry the same wet mix.
    EXPECT_FLOAT_EQ(model.getWet1(), 0.5f);
    EXPECT_FLOAT_EQ(model.getWet2(), 0.0f);
    unit.setStereoSpread(0.0);
    EXPECT_FLOAT_EQ(model.getWet1(), 0.25f);
    EXPECT_FLOAT_EQ(model.getWet2(), 0.25f);
}

TEST_F(ReverbUnitTest, RoomSizeMovesTargetsInsideBuffersSizedAtPrepare)
{
    audio::ReverbUnit unit(2);
    unit.prepare({ 44100.0, 256 });
    const audio::ReverbModel& model = unit.getModel();
    // Sizes are noted right after prepare and compared at the end, when the room has been both
    // smallest and largest.
    int sizes[2][8];
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 8; ++k)
            sizes[side][k] = model.getCombSize(side, k);

    unit.setRoomSize(0.0);
    EXPECT_NEAR(model.getCombDelayTarget(0), 111.6, 1e-3) << "room scale 0.1";
    const auto input = dsptest::programme(2, 44100, 44100.0);
    dsptest::render(unit, input, 256, [&](int block) {
        if (block == 20)
            unit.setRoomSize(1.0); // the largest room, while the audio runs
        if (block == 100)
            unit.setRoomSize(5.0); // beyond the range: held at the largest room
    });
    // The largest room scales the delay by 1.9, to about 3072 samples. The later request for 5.0
    // must not push the target past this, as the read position would leave the buffer.
    EXPECT_NEAR(model.getCombDelayTarget(7), 1617 * 1.9, 1e-2);
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(model.getCombSize(side, k), sizes[side][k]) << "no comb buffer grows after prepare";
}

TEST_F(ReverbUnitTest, FreezeHoldsTheTailAndMutesTheInputUntilReleased)
{
    audio::ReverbUnit unit(2);
    unit.setDryLevel(0.0);
    unit.setWetLevel(1.0);
    unit.prepare({ 44100.0, 441 });
    const int n = 44100 * 3;
    auto input = dsptest::programme(2, n, 44100.0);
    // Silence from 0.5 s, a loud burst at 2 s while frozen.
    for (int c = 0; c < 2; ++c)
        for (int i = 22050; i < n; ++i)
            input[static_cast<size_t>(c)][static_cast<size_t>(i)] = i >= 88200 && i < 88200 + 4410 ? 0.9f : 0.0f;
    const auto out = dsptest::render(unit, input, 441, [&](int block) {
        if (block == 50) // at 0.5 s
            unit.setFreeze(1.0);
    });
    // Measuring starts 4410 samples, 100 ms, after the freeze, when its ramp is over.
    const double atFreeze = rms(out[0], 22050 + 4410, 4410);
    EXPECT_GT(atFreeze, 1e-3);
    EXPECT_NEAR(rms(out[0], 80000, 4410), atFreeze, atFreeze * 0.5) << "the tail holds";
    // One window ends before the burst at 88200 and the other starts just as the burst ends, so a
    // burst that leaked in would raise the second level.
    EXPECT_LT(std::abs(rms(out[0], 88200 + 4410, 4410) - rms(out[0], 80000, 4410)), atFreeze * 0.5)
        << "the burst does not enter while frozen";
    EXPECT_GT(unit.getModel().getFreezeValue(), 0.99f);

    // Released, the input gain is back within the freeze ramp's 100 ms (plus the block).
    unit.setFreeze(0.0);
    // 11 blocks of 441 samples are 110 ms: the 100 ms ramp and one block more.
    dsptest::render(unit, { dsptest::constant(441 * 11, 0.0f), dsptest::constant(441 * 11, 0.0f) }, 441);
    EXPECT_FLOAT_EQ(unit.getModel().getInputGain(), 0.015f);
    EXPECT_FLOAT_EQ(unit.getModel().getFreezeValue(), 0.0f);
}

TEST_F(ReverbUnitTest, ChannelCountsFirstSettingsAndClear)
{
    audio::ReverbUnit unit(2);
    unit.prepare({ 44100.0, 256 });
    const auto three = dsptest::programme(3, 512, 44100.0);
    EXPECT_EQ(dsptest::render(unit, three, 256), three) << "neither one nor two channels: unchanged";

    const auto mono = dsptest::programme(1, 512, 44100.0);
    EXPECT_NE(dsptest::render(unit, mono, 256), mono);

    // The very first setting reaches the model even when it is 0.
    unit.setDryLevel(0.0);
    unit.setWetLevel(0.0);
    const auto quiet = dsptest::render(unit, dsptest::programme(2, 512, 44100.0), 256);
    EXPECT_EQ(dsptest::peak(quiet[0]), 0.0);
    EXPECT_EQ(unit.getDryLevel(), 0.0);

    unit.setWetLevel(1.0);
    dsptest::render(unit, dsptest::programme(2, 22050, 44100.0), 256);
    unit.clear();
    // The input is silent, so any output other than 0 would be left over from the half second
    // rendered before clear.
    const auto cleared = dsptest::render(unit, { dsptest::constant(2048, 0.0f), dsptest::constant(2048, 0.0f) }, 256);
    EXPECT_EQ(dsptest::peak(cleared[0]), 0.0) << "no tail after clear";
}
} // namespace
