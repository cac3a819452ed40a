/*
 * Converts between hertz and mel and maps a frequency range to 0..1, linear in mel. Moving either
 * end changes the mapping at once.
 */
#include "dsp/qdp/MelRange.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MelRange, ConversionsAndMidpoint)
{
    EXPECT_EQ(qdp::hertzToMel(0.0), 0.0);
    // At 700 Hz the ratio 1 + f / 700 is 2, hence the log of 2.
    EXPECT_NEAR(qdp::hertzToMel(700.0), 1127.01048 * std::log(2.0), 1e-9);
    EXPECT_NEAR(qdp::hertzToMel(700.0), 781.18, 0.01);
    EXPECT_NEAR(qdp::melToHertz(qdp::hertzToMel(3333.0)), 3333.0, 1e-9);

    qdp::MelRange range(100.0, 14000.0);
    EXPECT_NEAR(range.normalise(100.0), 0.0, 1e-12);
    EXPECT_NEAR(range.normalise(14000.0), 1.0, 1e-12);
    // The ratios at the ends are 8/7 and 21; their geometric mean is the root of 24, and 700 *
    // (4.899 - 1) is 2729.3.
    EXPECT_NEAR(range.denormalise(0.5), 2729.3, 0.1); // the mel midpoint, not 7050 Hz
    EXPECT_NEAR(range.getMinHertz(), 100.0, 1e-9);
    EXPECT_NEAR(range.getMaxHertz(), 14000.0, 1e-9);
    // No clamping either way.
    EXPECT_LT(range.normalise(50.0), 0.0);
    EXPECT_GT(range.normalise(20000.0), 1.0);
    EXPECT_GT(range.denormalise(1.2), 14000.0);

    range.setMinHertz(1000.0);
    range.setMaxHertz(2000.0);
    EXPECT_NEAR(range.denormalise(0.0), 1000.0, 1e-9);
    EXPECT_NEAR(range.denormalise(1.0), 2000.0, 1e-9);
}
