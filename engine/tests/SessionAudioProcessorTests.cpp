/*
 * Checks the static conversions of SessionAudioProcessor: linear level to meter display, gain in
 * decibels to and from a normal value, and roll length to and from its index. Inputs and expected
 * results sit in small tables, with the failing input streamed into the message. No processor is
 * built, so no session or device is needed.
 */
#include "engine/audio/SessionAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelion_engine
{
namespace
{
// Amplitude decibels: -20 dB gives 0.1 and 0 dB gives 1.
float sessionLevelOfDb(float db) { return std::pow(10.0f, db / 20.0f); }

TEST(SessionAudioProcessorConversions, LevelDisplayScale)
{
    const struct
    {
        float level, display;
    } cases[] = {
        { 0.0f, 0.0f },
        { sessionLevelOfDb(-70.1f), 0.0f },
        { sessionLevelOfDb(-70.0f), 0.0f },
        { sessionLevelOfDb(-20.0f), 0.5f * 0.85f },
        { 1.0f, 0.85f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SessionAudioProcessor::levelToDisplay(c.level), c.display, 1e-4f) << c.level;

    // Continuous at every segment boundary, and rising.
    for (float db : { -60.0f, -50.0f, -40.0f, -30.0f, -20.0f })
    {
        const float below = SessionAudioProcessor::levelToDisplay(sessionLevelOfDb(db - 0.001f));
        const float at = SessionAudioProcessor::levelToDisplay(sessionLevelOfDb(db));
        EXPECT_NEAR(below, at, 1e-4f) << db;
        // Strictly lower, so a segment that is flat at its boundary fails too.
        EXPECT_LT(below, at) << db;
    }
}

TEST(SessionAudioProcessorConversions, GainAndRoll)
{
    EXPECT_FLOAT_EQ(SessionAudioProcessor::gainDbToNormal(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(SessionAudioProcessor::gainDbToNormal(12.0f), 1.0f);
    // Normal is half the linear gain: 1.0 means gain 2, or 20 x log10(2) = 6.0206 dB. That is why
    // 12 dB, a gain of 3.98, is clamped to 1.0 above.
    EXPECT_NEAR(SessionAudioProcessor::normalToGainDb(1.0f), 6.0206f, 1e-3f);
    EXPECT_NEAR(SessionAudioProcessor::gainDbToNormal(-12.0f), 0.1256f, 1e-4f);

    const struct
    {
        double beats;
        // A length outside the list (0.3) gives 1.0; zero and negative lengths share 0.0 with a
        // sixteenth.
        float normal;
    } rolls[] = { { 0.0, 0.0f },        { 0.3, 1.0f },  { 1.0 / 3.0, 0.3f },
                  { 1.0 / 16.0, 0.0f }, { 16.0, 0.9f }, { -1.0, 0.0f } };
    for (const auto& r : rolls)
        EXPECT_FLOAT_EQ(SessionAudioProcessor::rollLengthToNormal(r.beats), r.normal) << r.beats;

    // Every index survives the trip through its parameter value (0.7f x 10 is just below 7).
    for (int i = 0; i <= 10; ++i)
    {
        EXPECT_EQ(SessionAudioProcessor::rollIndexFromNormal((float) i / 10.0f), i);
        if (i < SessionAudioProcessor::numRollLengths)
            EXPECT_FLOAT_EQ(SessionAudioProcessor::rollLengthToNormal(SessionAudioProcessor::rollLengthFromIndex(i)),
                            (float) i / 10.0f);
    }
    EXPECT_EQ(SessionAudioProcessor::rollLengthFromIndex(10), 0.0);
    EXPECT_EQ(SessionAudioProcessor::rollLengthFromIndex(-1), 0.0);
}
} // namespace
} // namespace tarvelion_engine
