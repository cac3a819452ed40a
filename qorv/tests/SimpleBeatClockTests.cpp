#include "qorv/control/SimpleBeatClock.h"

#include <gtest/gtest.h>

namespace clocks
{
namespace
{
struct BoundaryCase
{
    const char* what;
    int64_t samples; // advanced at 48 kHz, 120 BPM (24000 samples a beat)
    int division;
    double offset; // beats
    double previous;
    double next;
};

TEST(SimpleBeatClock, AnswersTheBoundariesOfEveryDivisionOnTheShiftedGrid)
{
    const BoundaryCase cases[] = {
        { "on a beat", 24000, 4, 0.0, 0.0, 500.0 },
        { "10 ms after a beat", 24480, 4, 0.0, -10.0, 490.0 },
        { "1/16 beat", 24480, 0, 0.0, -10.0, 21.25 },
        { "two beats, odd beat", 24480, 5, 0.0, -510.0, 490.0 },
        { "64 beats", 24000 * 65, 10, 0.0, -500.0, 31500.0 },
        { "grid shifted by half a beat", 480, 4, 0.5, -260.0, 240.0 },
        { "grid shifted back by a quarter", 24480, 4, -0.25, -135.0, 365.0 },
        // Just before a beat counts as on it: the latest boundary is the beat ahead, so the next one
        // is a whole division after it; both are measured from the real position.
        { "0.2 ms before a beat", 23990, 4, 0.0, 0.0, 500.0 + 10.0 / 48.0 },
        { "3 ms after a beat", 24144, 4, 0.0, -3.0, 497.0 },
        { "no division", 24480, BeatClock::noDivision, 0.0, 0.0, 0.0 },
        { "division out of range", 24480, 12, 0.0, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SimpleBeatClock clock;
        clock.setSampleRate(48000.0);
        clock.setBpm(120.0);
        clock.setRunning(true);
        clock.advance((int) c.samples);
        EXPECT_NEAR(clock.getPreviousDivisionTime(c.division, c.offset), c.previous, 1e-9) << c.what;
        EXPECT_NEAR(clock.getNextDivisionTime(c.division, c.offset), c.next, 1e-9) << c.what;
    }
}

TEST(SimpleBeatClock, AnswersNothingWhenStoppedOrWithoutTempo)
{
    SimpleBeatClock clock;
    clock.setSampleRate(48000.0);
    clock.setBpm(120.0);
    clock.setRunning(true);
    clock.advance(24480);
    clock.setRunning(false);
    clock.advance(1000); // a stopped clock does not move
    EXPECT_DOUBLE_EQ(clock.getTimeMs(), 510.0);
    EXPECT_EQ(clock.getPreviousDivisionTime(4, 0.0), 0.0);
    EXPECT_EQ(clock.getNextDivisionTime(4, 0.0), 0.0);

    clock.setRunning(true);
    clock.setBpm(0.0);
    EXPECT_EQ(clock.getPreviousDivisionTime(4, 0.0), 0.0);
    EXPECT_EQ(clock.getNextDivisionTime(4, 0.0), 0.0);
}

TEST(SimpleBeatClock, KeepsItsPositionInBeatsAcrossATempoChangeAndASeek)
{
    SimpleBeatClock clock;
    clock.setSampleRate(48000.0);
    clock.setBpm(120.0);
    clock.setRunning(true);
    clock.advance(24000);
    EXPECT_DOUBLE_EQ(clock.getPositionBeats(), 1.0);

    clock.setBpm(60.0);
    EXPECT_DOUBLE_EQ(clock.getBpm(0), 60.0);
    EXPECT_DOUBLE_EQ(clock.getBpm(1), 60.0);
    clock.advance(24000); // half a beat at 60 BPM
    EXPECT_DOUBLE_EQ(clock.getPositionBeats(), 1.5);
    EXPECT_NEAR(clock.getNextDivisionTime(4, 0.0), 500.0, 1e-9);
    EXPECT_DOUBLE_EQ(clock.getTimeMs(), 1000.0);

    clock.setPositionBeats(8.0);
    EXPECT_DOUBLE_EQ(clock.getPositionBeats(), 8.0);
    EXPECT_NEAR(clock.getPreviousDivisionTime(6, 0.0), 0.0, 1e-9); // 4-beat bar line
    EXPECT_NEAR(clock.getNextDivisionTime(6, 0.0), 4000.0, 1e-9);
}
} // namespace
} // namespace clocks
