/*
 * Checks the pad processor on its own, without a session or an audio graph. The first two tests
 * make processors and read back the parameter table, the stored values and the block duration. The
 * last one calls only the static conversions between parameter values and musical units, most of
 * them as tables of input and expected result.
 */
#include "engine/audio/PadAudioProcessor.h"

#include <gtest/gtest.h>

namespace tarvelion_engine
{
namespace
{
TEST(PadAudioProcessor, ParameterTableAndLocalIds)
{
    PadAudioProcessor pad("pad", true);
    ASSERT_EQ(pad.getNumParameters(), (int) PadAudioProcessor::numParameters);
    EXPECT_EQ(pad.getParameterName(22), "TempoFollow");
    EXPECT_EQ(pad.getParameterName(23), "SpeedFactor");
    // A local id is looked up from a parameter index, and an index that has none gives -1, as 25
    // does below.
    EXPECT_EQ(PadAudioProcessor::getLocalParameterId(22), (int) PadAudioProcessor::tempoFollowParameter);
    EXPECT_EQ(PadAudioProcessor::getLocalParameterId(23), (int) PadAudioProcessor::speedFactorParameter);
    EXPECT_EQ(PadAudioProcessor::getLocalParameterId(5), 5);
    EXPECT_EQ(PadAudioProcessor::getLocalParameterId(25), -1);
    EXPECT_FLOAT_EQ(pad.getParameterValue(PadAudioProcessor::speedFactorParameter), 0.5f);
    EXPECT_FLOAT_EQ(pad.getParameterValue(PadAudioProcessor::playbackStateParameter), 6.0f / 7.0f);
    // The parameter stores the normal value, not the factor: factor 2 is kept as 0.75.
    pad.setSpeedFactor(2.0);
    EXPECT_FLOAT_EQ(pad.getParameter(23), 0.75f);
    EXPECT_FALSE(pad.isPlaying());
}

TEST(PadAudioProcessor, TheBlockDurationIsThePreparedBlockAtThePreparedRate)
{
    const struct
    {
        double rate;
        int block;
        double ms; // 0: never prepared
    } cases[] = { { 0.0, 0, 0.0 }, { 44100.0, 441, 10.0 }, { 48000.0, 96, 2.0 } };
    for (const auto& c : cases)
    {
        PadAudioProcessor pad("pad", true);
        // The first case skips the preparation, so its duration must stay 0. The others give block
        // / rate: 441 / 44100 is 10 ms.
        if (c.rate > 0.0)
            pad.prepareToPlay(c.rate, c.block);
        EXPECT_DOUBLE_EQ(pad.getBlockDurationMs(), c.ms) << c.rate;
        pad.releaseResources();
        EXPECT_DOUBLE_EQ(pad.getBlockDurationMs(), c.ms) << c.rate << ", released";
    }
}

TEST(PadAudioProcessor, Conversions)
{
    // Each quarter of the range doubles the factor, with a straight line between: 0.125 lies
    // halfway from 0.25 to 0.5, so 0.375.
    const struct
    {
        double normal, factor;
    } speeds[] = { { 0.0, 0.25 }, { 0.125, 0.375 }, { 0.25, 0.5 }, { 0.5, 1.0 }, { 0.75, 2.0 }, { 1.0, 4.0 } };
    for (const auto& s : speeds)
    {
        EXPECT_DOUBLE_EQ(PadAudioProcessor::normalToSpeedFactor(s.normal), s.factor) << s.normal;
        EXPECT_DOUBLE_EQ(PadAudioProcessor::speedFactorToNormal(s.factor), s.normal) << s.factor;
    }
    EXPECT_DOUBLE_EQ(PadAudioProcessor::speedFactorToNormal(9.0), 1.0);

    for (float v : { 0.0f, 0.25f, 0.5f, 1.0f })
        EXPECT_FLOAT_EQ(PadAudioProcessor::transposeRatioToValue(PadAudioProcessor::transposeValueToRatio(v)), v);
    EXPECT_FLOAT_EQ(PadAudioProcessor::transposeValueToRatio(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(PadAudioProcessor::transposeValueToRatio(1.0f), 2.0f);

    // Every repeat index survives its parameter value (0.7f x 10 is 6.99999988).
    for (int i = 0; i <= 9; ++i)
        EXPECT_EQ(PadAudioProcessor::normalToRepeatFrequencyIndex(PadAudioProcessor::repeatFrequencyIndexToNormal(i)),
                  i);
    // Lengths between two steps take the shorter one: 0.2 beats gives index 2 and 12 beats index
    // 8. The ends are held at 0 and 9.
    const struct
    {
        double beats;
        float index;
    } repeats[] = {
        { 0.05, 0.0f }, { 1.0 / 16.0, 1.0f }, { 0.2, 2.0f }, { 1.0, 5.0f }, { 12.0, 8.0f }, { 64.0, 9.0f }
    };
    for (const auto& r : repeats)
        EXPECT_FLOAT_EQ(PadAudioProcessor::beatsToRepeatFrequencyIndex(r.beats), r.index) << r.beats;
    EXPECT_EQ(PadAudioProcessor::repeatIndexToBeats(0), -1.0);
    EXPECT_EQ(PadAudioProcessor::repeatIndexToBeats(7), 4.0);
}
} // namespace
} // namespace tarvelion_engine
