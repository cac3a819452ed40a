/*
 * Pins down the timing rules of BeatClock and of SessionBeatDevice, which drives such a clock from
 * its audio callback. Position is kept in units of 500 a beat at whatever tempo, on a cycle of 64
 * beats (32000 units), while division times are answered in real milliseconds. A clock moves by
 * the length of the blocks given to advance, or is placed by external positions. Changes are
 * reported to listeners by the notifyIfChanged calls, which most tests make by hand; the device
 * test pumps the message loop so that a timer does it.
 */
#include "engine/audio/BeatClock.h"
#include "engine/audio/SessionBeatDevice.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarvelion_engine
{
namespace
{
// Counts each kind of notice and records whether the latest running notice came on the message
// thread. The counters are plain ints, so the tests rely on notices arriving on the thread that
// reads them.
struct CountingListener : clocks::BeatClockListener
{
    void beatClockPositionChanged(clocks::BeatClock*, bool) override { ++positions; }
    void beatClockTempoChanged(clocks::BeatClock*, bool) override { ++tempos; }
    void beatClockRunningChanged(clocks::BeatClock*) override
    {
        ++runnings;
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    }
    int positions = 0, tempos = 0, runnings = 0;
    bool onMessageThread = false;
};

// The samples are left unset, because the expected movement follows from the block's length, the
// sample rate and the tempo.
void advanceBy(BeatClock& clock, int samples)
{
    juce::AudioBuffer<float> block(2, samples);
    clock.advance(block);
}

TEST(EngineBeatClock, AnswersDivisionBoundariesOnTheCycleGrid)
{
    // The previous time is zero or negative and the next one positive, both relative to the
    // current position. Units become milliseconds by the factor 120 / bpm: beat 1.5 is 250 units
    // past beat 1, which is 250 ms at 120 BPM, 500 ms at 60 and 333.3 ms at 90.
    struct Case
    {
        const char* what;
        double bpm, position; // position in clock units (500 a beat)
        int division;
        double offset, previous, next;
    };
    // Index 4 is one beat, 6 is four beats and 10 the whole cycle. For the bar case, 2250 lies
    // between 2000 and 4000, giving -250 and 1750. An offset of 100 puts the one-beat boundaries
    // at 400 and 900, so 750 gives -350 and 150.
    const Case cases[] = {
        { "beat 1.5 at 120", 120.0, 750.0, 4, 0.0, -250.0, 250.0 },
        { "beat 1.5 at 60", 60.0, 750.0, 4, 0.0, -500.0, 500.0 },
        { "beat 1.5 at 90", 90.0, 750.0, 4, 0.0, -250.0 / 0.75, 250.0 / 0.75 },
        { "a hair before beat 1 counts as on it", 120.0, 499.995, 4, 0.0, -499.995, 0.005 },
        { "on a 1/16 boundary: strict neighbours", 120.0, 125.0, 0, 0.0, -31.25, 31.25 },
        { "half a beat to the next at 60", 60.0, 250.0, 4, 0.0, -500.0, 500.0 },
        { "bar", 120.0, 2250.0, 6, 0.0, -250.0, 1750.0 },
        { "cycle", 120.0, 1000.0, 10, 0.0, -1000.0, 31000.0 },
        { "offset moves the grid earlier", 120.0, 750.0, 4, 100.0, -350.0, 150.0 },
        { "an index above 10 is one beat", 120.0, 750.0, 12, 0.0, -250.0, 250.0 },
    };
    for (const auto& c : cases)
    {
        BeatClock clock;
        clock.setSampleRate(48000.0);
        clock.setBpm(c.bpm, false);
        clock.start(c.position);
        EXPECT_NEAR(clock.getPreviousDivisionTime(c.division, c.offset), c.previous, 1e-9) << c.what;
        EXPECT_NEAR(clock.getNextDivisionTime(c.division, c.offset), c.next, 1e-9) << c.what;
    }
}

TEST(EngineBeatClock, NearestTiesPickTheNextAndStoppedOrTempoZeroAnswerNothing)
{
    BeatClock clock;
    clock.setSampleRate(48000.0);
    EXPECT_EQ(clock.getNextDivisionTime(4, 0.0), 0.0); // not running
    clock.start(750.0);
    // Position 750 is 250 from both neighbours, and the tie goes to the next. From 600 the
    // previous beat is nearer, 100 against 400.
    EXPECT_DOUBLE_EQ(clock.getNearestDivisionTime(4, 0.0), 250.0);
    clock.start(600.0);
    EXPECT_DOUBLE_EQ(clock.getNearestDivisionTime(4, 0.0), -100.0);

    // An external position beyond the cycle reads modulo the cycle.
    clock.setPositionMs(32750.0);
    // 32750 - 32000 = 750, which is beat 1.5 again.
    EXPECT_NEAR(clock.getNextDivisionTime(4, 0.0), 250.0, 1e-9);
    EXPECT_NEAR(clock.getBeatInCycle(), 1.5, 1e-12);

    // The clock is still running here, so the zeros come from the tempo alone.
    clock.setBpm(0.0, false);
    EXPECT_EQ(clock.getPreviousDivisionTime(4, 0.0), 0.0);
    EXPECT_EQ(clock.getNextDivisionTime(4, 0.0), 0.0);
}

TEST(EngineBeatClock, MapsBeatsToDivisionsAndTimesThem)
{
    // A length that matches no division gives 11. The tolerance is not a fixed number of beats: a
    // miss of 0.0005 is accepted at 4 beats but refused at 0.25.
    const std::pair<double, int> indexes[] = { { 1.0 / 16.0, 0 }, { 0.25, 2 }, { 0.2505, 11 },
                                               { 4.0005, 6 },     { 3.0, 11 }, { 64.0, 10 } };
    for (const auto& [beats, index] : indexes)
        EXPECT_EQ(clocks::BeatClock::divisionIndexFromBeats(beats), index) << beats;

    BeatClock clock;
    // A new clock runs at 120 BPM, so four beats last 2000 ms. Index 11 is timed as one beat.
    EXPECT_DOUBLE_EQ(clock.getDivisionDurationMs(6), 2000.0);
    EXPECT_DOUBLE_EQ(clock.getDivisionDurationMs(11), 500.0);
    clock.setBpm(1000.0, false);
    EXPECT_EQ(clock.getDivisionDurationMs(4), 0.0);
    EXPECT_TRUE(clocks::BeatClock::isValidBpm(999.9));
    EXPECT_FALSE(clocks::BeatClock::isValidBpm(0.0));
}

TEST(EngineBeatClock, TempoChangesKeepThePositionExceptLeavingZero)
{
    BeatClock clock;
    clock.setSampleRate(48000.0);
    clock.start(1234.0);
    // Takes the jump flag left by start, so that the check after setBpm sees just what the tempo
    // change did.
    clock.takeJump();
    const auto changes = clock.getTempoChangeCount();

    clock.setBpm(90.0, false);
    EXPECT_DOUBLE_EQ(clock.getBeatInCycle(), 1234.0 / 500.0);
    EXPECT_FALSE(clock.takeJump());
    EXPECT_DOUBLE_EQ(clock.getBpm(1), 90.0);
    clock.setBpm(100.0, true); // keeps the base tempo
    // Index 0 reads the current tempo and index 1 the base tempo, which a change made with true
    // leaves at 90.
    EXPECT_DOUBLE_EQ(clock.getBpm(0), 100.0);
    EXPECT_DOUBLE_EQ(clock.getBpm(1), 90.0);
    clock.setBpm(100.0, false); // no change: not counted
    // The two counted changes are 120 to 90 and 90 to 100.
    EXPECT_EQ(clock.getTempoChangeCount(), changes + 2);

    // Leaving tempo zero restarts the cycle at beat 0 and reports a jump. The flag is cleared by
    // reading it, so the second takeJump is false.
    clock.setBpm(0.0, false);
    clock.setBpm(120.0, false);
    EXPECT_EQ(clock.getBeatInCycle(), 0.0);
    EXPECT_TRUE(clock.takeJump());
    EXPECT_FALSE(clock.takeJump());
}

TEST(EngineBeatClock, AdvancesByTheBlockAndWrapsRoundTheCycle)
{
    BeatClock clock;
    clock.setSampleRate(48000.0);
    advanceBy(clock, 480); // stopped: no movement
    EXPECT_EQ(clock.getPositionMs(), 0.0);

    clock.start(31995.0);
    clock.setBpm(60.0, false); // half speed: 480 samples move 5 units, 10 ms
    // 960 samples last 20 ms and move 10 units at 60 BPM: 31995 + 10 = 32005, which wraps to 5.
    // The last advance is still given in real time, as 20 ms.
    advanceBy(clock, 960);
    EXPECT_NEAR(clock.getBeatInCycle(), 5.0 / 500.0, 1e-12);
    EXPECT_NEAR(clock.getLastAdvanceMs(), 20.0, 1e-9);
    EXPECT_EQ(clock.getCurrentBeat(), 0);
    // Elapsed beats count from the start call, not from the cycle position, which was almost 64
    // beats in.
    EXPECT_NEAR(clock.getElapsedBeats(), 960.0 / 48000.0, 1e-12); // one beat a second at 60

    clock.start(1497.0);
    EXPECT_EQ(clock.getCurrentBeat(), 3); // within 0.01 beat of beat 3
}

TEST(EngineBeatClock, ExternalPositionsReportMovementFromTheSecondSetOn)
{
    BeatClock clock;
    clock.setSampleRate(48000.0);
    clock.start(-1.0);
    clock.reset();
    EXPECT_TRUE(clock.isFreeRunning());
    // The first external position has no earlier one to measure from, so it reports no movement.
    clock.setPositionMs(1000.0);
    EXPECT_EQ(clock.getLastAdvanceMs(), 0.0);
    EXPECT_FALSE(clock.isFreeRunning());
    clock.setPositionMs(1010.0);
    EXPECT_NEAR(clock.getLastAdvanceMs(), 10.0, 1e-9);
    clock.setPositionBeats(4.0);
    EXPECT_DOUBLE_EQ(clock.getPositionMs(), 2000.0);
    EXPECT_DOUBLE_EQ(clock.getElapsedBeats(), 4.0);

    // The clock's own next advance takes over again and reports no movement for that block.
    advanceBy(clock, 480);
    EXPECT_EQ(clock.getLastAdvanceMs(), 0.0);
    EXPECT_TRUE(clock.isFreeRunning());
}

TEST(EngineBeatClock, ListenersHearOncePerNoticeAndStartOnARunningClockSaysNothing)
{
    BeatClock clock;
    CountingListener listener;
    clock.addListener(&listener);
    clock.addListener(&listener); // no duplicate
    clock.setSampleRate(48000.0);

    clock.start(-1.0);
    EXPECT_EQ(listener.runnings, 1);
    clock.notifyPositionIfChanged(); // the constructor's notice
    advanceBy(clock, 256);
    advanceBy(clock, 256);
    clock.notifyPositionIfChanged();
    clock.notifyPositionIfChanged();
    // One notice came from construction and one from the two advances together: changes between
    // two calls merge, and a call with nothing new stays silent.
    EXPECT_EQ(listener.positions, 2);

    clock.notifyTempoIfChanged();
    const int tempos = listener.tempos;
    clock.start(-1.0);
    clock.notifyTempoIfChanged();
    EXPECT_EQ(listener.runnings, 1);
    EXPECT_EQ(listener.tempos, tempos);

    // A stop on another thread reaches the listeners through the timer's flag, on this thread.
    std::thread([&clock] { clock.stop(); }).join();
    // The start above told the listener directly, but a stop from another thread only leaves a
    // flag. The message loop is not pumped here, so the count cannot change before the explicit
    // call.
    EXPECT_EQ(listener.runnings, 1);
    clock.notifyRunningIfChanged();
    EXPECT_EQ(listener.runnings, 2);
    EXPECT_TRUE(listener.onMessageThread);
    EXPECT_TRUE(clock.isStopped());
    clock.removeListener(&listener);
}

TEST(EngineBeatClock, AListenerWithoutPositionsHearsEveryOtherNotice)
{
    BeatClock clock;
    CountingListener everything, tempoOnly, readded;
    clock.addListener(&everything);
    clock.addListener(&tempoOnly, clocks::BeatClock::Notices::withoutPosition);
    clock.addListener(&tempoOnly); // already present: stays without positions
    clock.addListener(&readded, clocks::BeatClock::Notices::withoutPosition);
    clock.removeListener(&readded);
    // Removing a listener also drops its choice of notices, so this one hears positions again,
    // unlike tempoOnly, which was never removed.
    clock.addListener(&readded);
    clock.setSampleRate(48000.0);

    clock.start(-1.0);
    clock.notifyPositionIfChanged();
    advanceBy(clock, 256);
    clock.notifyPositionIfChanged();
    clock.setBpm(90.0, false);
    clock.notifyTempoIfChanged();

    EXPECT_EQ(everything.positions, 2);
    EXPECT_EQ(readded.positions, 2);
    EXPECT_EQ(tempoOnly.positions, 0);
    for (const auto* listener : { &everything, &tempoOnly, &readded })
    {
        EXPECT_EQ(listener->runnings, 1);
        EXPECT_GE(listener->tempos, 1);
        // Only equality matters here: leaving out positions must not cost a listener any tempo
        // notice.
        EXPECT_EQ(listener->tempos, everything.tempos);
    }

    clock.removeListener(&everything);
    advanceBy(clock, 256);
    clock.notifyPositionIfChanged();
    EXPECT_EQ(everything.positions, 2);
    EXPECT_EQ(readded.positions, 3);
    clock.removeListener(&tempoOnly);
    clock.removeListener(&readded);
}

TEST(EngineBeatClock, PhaseHoldsWhileStoppedUntilReset)
{
    BeatClock clock;
    clock.setSampleRate(48000.0);
    clock.start(3000.0); // beat 6: half way through the second bar
    // Beat 6 is two beats into the bar that began at beat 4, so the phase is 2 / 4.
    EXPECT_NEAR(clock.getDivisionPhase(6), 0.5, 1e-12);
    EXPECT_NEAR(clock.getDivisionPhase(4), 0.0, 1e-12);
    clock.stop();
    // A negative start position means carrying on from where the clock is, so the phase survives
    // the restart.
    clock.start(-1.0);
    clock.stop();
    EXPECT_NEAR(clock.getDivisionPhase(6), 0.5, 1e-12);
    clock.reset();
    EXPECT_EQ(clock.getDivisionPhase(6), 0.0);
    EXPECT_EQ(clock.getDivisionPhase(11), 0.0);
}

TEST(EngineBeatClock, FollowsAnotherClocksTempoAndBar)
{
    BeatClock leader, follower;
    leader.setSampleRate(48000.0);
    follower.setSampleRate(48000.0);
    leader.setBpm(90.0, false);
    leader.start(750.0);

    // With true as the second argument only the tempo is taken over: the call returns false and
    // the follower stays stopped.
    EXPECT_FALSE(follower.synchroniseWith(leader, true, 8, 0, true));
    EXPECT_DOUBLE_EQ(follower.getBpm(0), 90.0);
    EXPECT_FALSE(follower.isRunning());

    EXPECT_TRUE(follower.synchroniseWith(leader, false, 8, 0, true));
    EXPECT_TRUE(follower.isRunning());
    EXPECT_NEAR(follower.getPositionMs() * 0.75, -leader.getPreviousDivisionTime(8, 0.0), 1e-9);
    EXPECT_FALSE(follower.synchroniseWith(leader, false, 5, 0, true)); // an unfollowed division
}

TEST(SessionBeatDevice, AdvancesItsClockLeavesSamplesAloneAndNotifiesOnTheTimer)
{
    SessionBeatDevice device;
    EXPECT_EQ(device.getName(), "SessionBeatDevice");
    EXPECT_EQ(device.getTotalNumOutputChannels(), 2);
    CountingListener listener;
    device.getClock().addListener(&listener);
    // The blocks below have 480 samples, not the prepared 256. The clock goes by the actual
    // length, 480 / 48000 = 10 ms.
    device.prepareToPlay(48000.0, 256);

    juce::AudioBuffer<float> block(2, 480);
    juce::MidiBuffer midi;
    // A ramp that differs at each sample shows up any change the device makes to the audio.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 480; ++i)
            block.setSample(c, i, 0.001f * (float) i);
    const juce::AudioBuffer<float> copy(block);
    device.processBlock(block, midi); // stopped: no movement
    EXPECT_EQ(device.getClock().getPositionMs(), 0.0);

    device.startIfStopped();
    device.processBlock(block, midi);
    EXPECT_NEAR(device.getClock().getPositionMs(), 10.0, 1e-9);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ(block.getSample(c, i), copy.getSample(c, i));

    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return listener.positions > 0; }));
    device.getClock().setBpm(130.0, false);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return listener.tempos > 0; }));

    device.followLink(60.0, 700.0);
    EXPECT_DOUBLE_EQ(device.getClock().getBpm(0), 60.0);
    // Link's beat count goes on past the cycle, so beat 700 falls at 700 - 10 * 64 = 60.
    EXPECT_NEAR(device.getClock().getBeatInCycle(), 700.0 - 640.0, 1e-9);
    juce::AudioPlayHead::CurrentPositionInfo host;
    host.bpm = 120.0;
    // A host time before zero, as in a pre-roll, puts the clock at position 0.
    host.timeInSeconds = -1.0;
    device.followHost(host);
    EXPECT_EQ(device.getClock().getPositionMs(), 0.0);

    device.releaseResources();
    EXPECT_FALSE(device.getClock().isRunning());
    // The listener is declared after the device and so destroyed before it; it has to leave the
    // clock first.
    device.getClock().removeListener(&listener);
}
} // namespace
} // namespace tarvelion_engine
