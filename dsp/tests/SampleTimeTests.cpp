/*
 * Checks the conversions between sample positions and times in seconds or milliseconds. Results in
 * samples are rounded to the nearest whole sample, with halves going away from zero, so a time and
 * its negative give mirrored positions.
 */
#include "dsp/SampleTime.h"

#include <gtest/gtest.h>

#include <limits>

TEST(SampleTime, PositionsRoundToTheNearestSampleAndHalvesAwayFromZero)
{
    struct Case
    {
        double samples;
        int64_t expected;
    };
    // NaN gives 0 and values outside the 64-bit range stop at its ends, because a plain cast of
    // them is undefined in C++. 2^63 is already one past the largest value.
    const Case cases[] = {
        { 0.0, 0 },
        { 2.5, 3 },
        { -2.5, -3 },
        { 0.5, 1 },
        { -0.5, -1 },
        { 3.5, 4 }, // not to even
        { -3.5, -4 },
        { -0.4, 0 },
        { -12000.0, -12000 }, // a whole negative position stays where it is
        { -1.6, -2 },
        { 1.4999999999999998, 1 },
        { 9007199254740993.0, 9007199254740992 }, // beyond 2^53 every double is whole
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { 1e300, std::numeric_limits<int64_t>::max() },
        { -1e300, std::numeric_limits<int64_t>::min() },
        { std::numeric_limits<double>::infinity(), std::numeric_limits<int64_t>::max() },
        { 9223372036854775808.0, std::numeric_limits<int64_t>::max() }, // 2^63
        { -9223372036854775808.0, std::numeric_limits<int64_t>::min() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(audio::roundToSample(c.samples), c.expected) << c.samples;
}

TEST(SampleTime, TimesAndPositionsConvertBothWays)
{
    // 5 ms at 44.1 kHz is exactly 220.5 samples.
    EXPECT_EQ(audio::msToSamples(5.0, 44100.0), 221);
    EXPECT_EQ(audio::msToSamples(-5.0, 44100.0), -221);
    EXPECT_EQ(audio::msToSamples(-500.0, 48000.0), -24000);
    EXPECT_EQ(audio::secondsToSamples(-0.25, 48000.0), -12000);
    EXPECT_EQ(audio::secondsToSamples(-0.078125, 32.0), -3); // -2.5 samples
    // -3 * 0.5 is -1.5, which goes away from zero to -2.
    EXPECT_EQ(audio::rescaleSamples(-3, 0.5), -2);
    EXPECT_EQ(audio::rescaleSamples(3, 0.5), 2);
    // The ratio is not exact in binary; rounding absorbs the error and gives a whole -24000.
    EXPECT_EQ(audio::rescaleSamples(-22050, 48000.0 / 44100.0), -24000);

    EXPECT_DOUBLE_EQ(audio::samplesToMs(-24000, 48000.0), -500.0);
    EXPECT_DOUBLE_EQ(audio::samplesToSeconds(-12000, 48000.0), -0.25);
    // A rate of zero or below gives 0 instead of a division by it.
    EXPECT_EQ(audio::samplesToMs(100, 0.0), 0.0);
    EXPECT_EQ(audio::samplesToSeconds(100, -1.0), 0.0);
}
