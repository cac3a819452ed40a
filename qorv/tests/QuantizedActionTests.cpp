/*
 * Checks when a scheduled action runs and what it does to its target: at once, or after a
 * countdown to the next boundary of a beat grid. The tests fill a QuantizedAction, then
 * armOrPerform reads a clock and either calls the target's hooks or loads a QuantizedActionDelay,
 * whose end is answered with performNow. RecordingTarget keeps what arrived, ClockAt sets up one
 * clock position, and PadDriver repeats the order of a callback over many blocks. The last two
 * tests share one action between two threads, with publishing on one side and reading or
 * performing on the other.
 */
#include "qorv/control/QuantizedAction.h"
#include "qorv/control/SimpleBeatClock.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace qorv
{
namespace
{
// Records the hooks it receives in a fixed array (no allocation on the audio thread).
class RecordingTarget final : public QuantizedActionTarget
{
public:
    enum Hook
    {
        // Numbering starts at 1, so a zero slot in hooks means that nothing was recorded there.
        value = 1,
        commit,
        alternateValue,
        switchOn,
        switchOff,
        perform
    };

    void applyQuantizedValue(double v, double delayMs) override
    {
        log(value);
        lastValue = v;
        lastDelayMs = delayMs;
    }
    void commitQuantizedValue() override { log(commit); }
    void applyAlternateQuantizedValue(double v, double delayMs) override
    {
        log(alternateValue);
        lastValue = v;
        lastDelayMs = delayMs;
    }
    void applyQuantizedSwitch(bool on) override { log(on ? switchOn : switchOff); }
    bool performQuantizedAction() override
    {
        log(perform);
        // This hook gets no delay argument, unlike the value hooks, so the delay is fetched from
        // the action while the hook runs. Without an owner, lastDelayMs keeps its former value.
        if (owner != nullptr)
            lastDelayMs = owner->getDelayMs(); // the record is cleared only after this returns
        return finishes;
    }

    void log(Hook h)
    {
        if (count < (int) std::size(hooks))
            hooks[count] = h;
        // Counts on past the end of the array: after ten calls hooks holds the first eight and
        // count is 10, so a check on count still notices the surplus.
        ++count;
    }
    void forget() { count = 0; }

    int hooks[8] = {};
    int count = 0;
    double lastValue = 0.0;
    // Starts at a value no test expects, so a hook that never set it cannot pass for a delay of 0
    // ms.
    double lastDelayMs = -1.0;
    // The answer of the perform hook: true lets the action go idle, false leaves it scheduled for
    // another try at a later boundary.
    bool finishes = true;
    // Not owned. It is set after construction, because the action needs its target first.
    const QuantizedAction* owner = nullptr;
};

// A clock at 120 BPM on a 10 kHz time base, so that milliseconds fall on whole samples.
struct ClockAt
{
    // One beat is 500 ms or 5000 samples here, so 9.9 ms after the first beat means an advance of
    // 5000 + 99 samples.
    explicit ClockAt(double msAfterFirstBeat, bool running = true)
    {
        clock.setSampleRate(10000.0);
        clock.setBpm(120.0);
        // The clock runs while it is advanced and takes the wanted state only afterwards, so a
        // stopped clock stands at the same position as a running one.
        clock.setRunning(true);
        // Rounded, not truncated: a product that lands just under a whole number would otherwise
        // lose a sample, which is 0.1 ms and enough to cross the 10 ms limit.
        clock.advance(5000 + (int) std::lround(msAfterFirstBeat * 10.0));
        clock.setRunning(running);
    }
    clocks::SimpleBeatClock clock;
};

// Each case asks the action once at a fixed clock position. A launch shows in the target and
// leaves the delay empty; a wait leaves the action scheduled and the delay holding the time to the
// next boundary.
TEST(QuantizedAction, PerformsAtOnceWithinTenMillisecondsOfTheBoundaryOrWhenTheClockIsStopped)
{
    struct Case
    {
        const char* what;
        double msAfterBeat;
        bool running;
        std::function<bool(QuantizedAction&)> schedule;
        bool performed;
        double delayMs;   // when performed
        double pendingMs; // when armed
    };
    // Division 4 is one beat, so 10 ms late leaves 500 - 10 = 490 ms. The limit itself counts as
    // late: 9.9 ms performs, 10.0 ms waits. The grid offset of 0.5 beat moves the boundary to 250
    // ms, so 260 ms is again 10 ms late and 490 ms remain. A stopped clock performs even what must
    // wait. Division 11 has no grid: nothing runs, nothing is armed, and the action stays
    // scheduled.
    const Case cases[] = {
        { "9.9 ms late", 9.9, true, [](auto& a) { return a.schedulePerformAt(4, 0.0); }, true, 9.9, 0.0 },
        { "exactly 10 ms late", 10.0, true, [](auto& a) { return a.schedulePerformAt(4, 0.0); }, false, 0.0, 490.0 },
        { "10.1 ms late", 10.1, true, [](auto& a) { return a.schedulePerformAt(4, 0.0); }, false, 0.0, 489.9 },
        { "must wait, 1 ms late", 1.0, true, [](auto& a) { return a.schedulePerform(4); }, false, 0.0, 499.0 },
        { "switch waits too", 1.0, true, [](auto& a) { return a.scheduleSwitchOn(4, 0.0, 0.0); }, false, 0.0, 499.0 },
        { "grid offset", 260.0, true, [](auto& a) { return a.schedulePerformAt(4, 0.5); }, false, 0.0, 490.0 },
        { "stopped, 1/16", 200.0, false, [](auto& a) { return a.schedulePerformAt(0, 0.0); }, true, 0.0, 0.0 },
        { "stopped, must wait", 200.0, false, [](auto& a) { return a.schedulePerform(10); }, true, 0.0, 0.0 },
        { "no division", 200.0, true, [](auto& a) { return a.schedulePerformAt(11, 0.0); }, false, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        RecordingTarget target;
        QuantizedAction action(target);
        target.owner = &action;
        QuantizedActionDelay delay;
        ClockAt at(c.msAfterBeat, c.running);
        c.schedule(action);

        // Opened after the scheduling, which belongs to the message side; setting the rate and
        // asking the action fall under the check.
        tarvelion::test::ScopedAudioThreadCheck check(c.what);
        delay.setSampleRate(48000.0);
        action.armOrPerform(at.clock, delay);
        EXPECT_EQ(target.count == 1, c.performed) << c.what;
        EXPECT_EQ(action.isScheduled(), !c.performed) << c.what;
        if (c.performed)
        {
            EXPECT_NEAR(target.lastDelayMs, c.delayMs, 1e-9) << c.what;
        }
        EXPECT_NEAR(delay.getPendingMs(), c.pendingMs, 1e-9) << c.what;
    }
}

// Runs every kind through performNow, without clock or delay, so that only the choice of hooks and
// the return to idle are tested. The waits column holds the other difference: switches and
// schedulePerform insist on the next boundary, while the value kinds and schedulePerformAt may run
// just after one.
TEST(QuantizedAction, RunsEachKindOnItsTargetAndThenGoesIdle)
{
    using T = RecordingTarget;
    struct Case
    {
        const char* what;
        std::function<bool(QuantizedAction&)> schedule;
        std::function<bool(const QuantizedAction&)> isKind;
        bool waits;
        // The expected hooks in calling order: the value has to reach the target before its
        // commit.
        std::vector<int> hooks;
    };
    const Case cases[] = {
        { "value",
          [](auto& a) { return a.scheduleValue(2, 0.75, 0.0); },
          [](auto& a) { return a.isValueScheduled(); },
          false,
          { T::value } },
        { "value and commit",
          [](auto& a) { return a.scheduleValueAndCommit(2, 0.75, 0.0); },
          [](auto& a) { return a.isValueAndCommitScheduled(); },
          false,
          { T::value, T::commit } },
        { "alternate value",
          [](auto& a) { return a.scheduleAlternateValue(2, 0.75, 0.0); },
          [](auto& a) { return a.isAlternateValueScheduled(); },
          false,
          { T::alternateValue } },
        { "switch on",
          [](auto& a) { return a.scheduleSwitchOn(2, 0.75, 0.0); },
          [](auto& a) { return a.isSwitchScheduled(); },
          true,
          { T::switchOn } },
        { "switch off",
          [](auto& a) { return a.scheduleSwitchOff(2, 0.75, 0.0); },
          [](auto& a) { return a.isSwitchScheduled(); },
          true,
          { T::switchOff } },
        { "perform",
          [](auto& a) { return a.schedulePerform(2); },
          [](auto& a) { return a.getKind() == QuantizedAction::Kind::perform; },
          true,
          { T::perform } },
        { "perform at",
          [](auto& a) { return a.schedulePerformAt(2, 0.25); },
          [](auto& a) { return a.getKind() == QuantizedAction::Kind::perform; },
          false,
          { T::perform } },
    };
    for (const auto& c : cases)
    {
        RecordingTarget target;
        QuantizedAction action(target);
        EXPECT_FALSE(action.isScheduled());
        action.performNow(); // idle: nothing happens
        EXPECT_EQ(target.count, 0);

        EXPECT_TRUE(c.schedule(action)) << c.what;
        EXPECT_TRUE(c.isKind(action)) << c.what;
        EXPECT_EQ(action.getSchedule().waitForNextBoundary, c.waits) << c.what;
        {
            tarvelion::test::ScopedAudioThreadCheck check(c.what);
            action.performNow();
        }
        // Stops the test on a wrong count, so the loop below compares only slots that were filled
        // in this run.
        ASSERT_EQ(target.count, (int) c.hooks.size()) << c.what;
        for (size_t i = 0; i < c.hooks.size(); ++i)
            EXPECT_EQ(target.hooks[i], c.hooks[i]) << c.what;
        // The other hooks carry no value and leave lastValue at 0.
        if (c.hooks[0] == T::value || c.hooks[0] == T::alternateValue)
        {
            EXPECT_EQ(target.lastValue, 0.75) << c.what;
        }

        // Compares one copy of the whole record: a finished run resets the parameters along with
        // the kind, so the next schedule is measured against the idle state.
        const auto idle = action.getSchedule();
        EXPECT_EQ(idle.kind, QuantizedAction::Kind::none) << c.what;
        EXPECT_EQ(idle.division, clocks::BeatClock::noDivision) << c.what;
        EXPECT_EQ(idle.value, 0.0) << c.what;
        EXPECT_EQ(idle.offset, 0.0) << c.what;
        EXPECT_FALSE(idle.waitForNextBoundary) << c.what;
    }
}

TEST(QuantizedAction, ReportsAChangeOnlyWhenTheParametersChange)
{
    RecordingTarget target;
    QuantizedAction action(target);
    // The result tells the owner whether to restart its countdown. From idle the division alone
    // already differs, so the first call reports a change.
    EXPECT_TRUE(action.schedulePerformAt(4, 0.25));
    EXPECT_FALSE(action.schedulePerformAt(4, 0.25));         // the owner keeps its countdown
    EXPECT_FALSE(action.schedulePerformAt(4, 0.25 + 1e-17)); // equal within 2^-52
    EXPECT_FALSE(action.scheduleValue(4, 0.0, 0.25));        // a change of kind alone
    EXPECT_TRUE(action.isValueScheduled());
    EXPECT_TRUE(action.schedulePerformAt(4, 0.5));
    EXPECT_TRUE(action.schedulePerformAt(5, 0.5));
    EXPECT_TRUE(action.schedulePerform(5)); // offset back to 0 and the wait flag set

    // A switch turned around while it waits keeps the countdown and takes the new state.
    EXPECT_TRUE(action.scheduleSwitchOn(4, 0.0, 0.0));
    // On and off differ only in switchState, which is not among the compared parameters. The
    // result is false, yet the new state must be stored.
    EXPECT_FALSE(action.scheduleSwitchOff(4, 0.0, 0.0));
    EXPECT_FALSE(action.getSchedule().switchState);

    EXPECT_TRUE(action.setParameters(6, true, 1.0, 0.0));
    EXPECT_TRUE(action.isSwitchScheduled()); // the kind is untouched
    EXPECT_FALSE(action.setParameters(6, true, 1.0, 0.0));
    action.clear();
    EXPECT_FALSE(action.isScheduled());
    EXPECT_EQ(action.getSchedule().division, clocks::BeatClock::noDivision);
}

// Drives one action the way the engine's pad processor does: the clock advances at the start of
// every callback, the countdown runs by the clock's advance, and the action is asked when nothing
// is pending. Records the block in which each launch happens and its offset into the block.
struct PadDriver
{
    // target.owner points at a member of this object, so a driver has to stay where it was built.
    PadDriver(double rate, int block) : sampleRate(rate), blockSize(block)
    {
        clock.setSampleRate(rate);
        clock.setBpm(120.0);
        clock.setRunning(true);
        delay.setSampleRate(rate);
        target.owner = &action;
    }

    void processBlock()
    {
        clock.advance(blockSize);
        const double nowMs = clock.getTimeMs();
        // Measured from the clock instead of taken from the block size, so the countdown follows
        // the clock even where it stops or jumps.
        const double advanceMs = nowMs - lastClockMs;
        lastClockMs = nowMs;
        const double blockMs = blockSize * 1000.0 / sampleRate;
        const int launchesBefore = target.count;
        double offsetMs = 0.0;
        // Only a plausible advance counts down. At 48 kHz a block of 512 lasts 10.67 ms, so a step
        // of 32 ms or more, a standstill or a step backwards leaves the countdown alone.
        if (advanceMs > 0.0 && advanceMs < 3.0 * blockMs)
        {
            offsetMs = advanceMs;
            // countDownMs takes the advance in offsetMs and, when the countdown ends in this
            // block, leaves there the time from the block's start to the launch.
            if (delay.countDownMs(offsetMs))
                action.performNow();
        }
        // Taken before armOrPerform, which can raise the count as well; afterwards the two ways to
        // launch could not be told apart.
        const bool fromCountdown = target.count != launchesBefore;
        // Asked after the countdown, so an action whose countdown has just ended can be armed
        // again in the same block. While a countdown is pending the action is not asked, or it
        // would be armed anew in every block.
        if (!delay.isPending())
            action.armOrPerform(clock, delay);
        if (target.count != launchesBefore && launches < (int) std::size(launchSample))
        {
            // A counted launch has its own sample in the block; a launch at once is booked at the
            // block's start. Rounding removes the error of going through milliseconds.
            launchSample[launches] = blockStart + (fromCountdown ? std::llround(offsetMs * sampleRate / 1000.0) : 0);
            launchBlockStart[launches] = blockStart;
            launchedAtOnce[launches] = !fromCountdown;
            ++launches;
        }
        blockStart += blockSize;
    }

    const double sampleRate;
    const int blockSize;
    clocks::SimpleBeatClock clock;
    RecordingTarget target;
    // Declared after target, because members are initialised in the order of declaration and the
    // action is bound to the target.
    QuantizedAction action { target };
    QuantizedActionDelay delay;
    double lastClockMs = 0.0;
    int64_t blockStart = 0;
    int launches = 0;
    int64_t launchSample[4] = {};
    int64_t launchBlockStart[4] = {};
    bool launchedAtOnce[4] = {};
};

// Every request moment over a few beats, at two rates and two block sizes, against a model of the
// rule: at once within 10 ms after a beat (or on it, within 0.01 beat), otherwise on the sample of
// the next beat, counted down in the block that holds it.
TEST(QuantizedAction, LaunchesOnTheSampleOfTheNextBeatFromAnyRequestMoment)
{
    for (const double rate : { 48000.0, 44100.0 })
        for (const int block : { 256, 512 })
            for (const bool mustWait : { false, true })
                for (int requestBlock = 0; requestBlock < 240; ++requestBlock)
                {
                    // A fresh driver for each moment: no countdown or clock position carries over
                    // from the run before.
                    PadDriver pad(rate, block);
                    for (int b = 0; b < requestBlock; ++b)
                        pad.processBlock();
                    if (mustWait)
                        pad.action.schedulePerform(4);
                    else
                        pad.action.schedulePerformAt(4, 0.0);

                    // The first block after the request sees the clock at that block's end.
                    const auto beat = (int64_t) std::llround(rate / 2.0);
                    const int64_t seenAt = pad.blockStart + block;
                    // For example, at 48 kHz with blocks of 512 and a request before block 46,
                    // seenAt is 24064 and phase 64. That is 1.33 ms after the beat, so the action
                    // runs at once, or with mustWait on sample 24064 - 64 + 24000 = 48000.
                    const int64_t phase = seenAt % beat;
                    const double sinceMs = phase * 1000.0 / rate;
                    const double toNextMs = (beat - phase) * 1000.0 / rate;
                    const bool snapsAhead = toNextMs < 5.0; // within 0.01 beat before a beat
                    const bool atOnce = !mustWait && (sinceMs < 10.0 || snapsAhead);
                    // Just before a beat, that beat already counts as reached, so an action that
                    // must wait goes to the one after. With blocks of 256 at 48 kHz and a request
                    // before block 92, seenAt is 23808, 4 ms short of 24000, and the launch is due
                    // at 48000.
                    const int64_t expected = seenAt - phase + beat + (mustWait && snapsAhead ? beat : 0);

                    const auto what = testing::Message() << rate << " Hz, " << block << " frames, request before block "
                                                         << requestBlock << (mustWait ? ", must wait" : "");
                    {
                        tarvelion::test::ScopedAudioThreadCheck check("pad blocks");
                        // Two beats and a little more cover the longest wait, which is just over
                        // one beat; the bound turns a launch that never comes into a failure
                        // instead of an endless loop.
                        for (int b = 0; b < 2 * beat / block + 2 && pad.launches == 0; ++b)
                            pad.processBlock();
                    }
                    ASSERT_EQ(pad.launches, 1) << what;
                    EXPECT_EQ(pad.launchedAtOnce[0], atOnce) << what;
                    if (atOnce)
                    {
                        EXPECT_EQ(pad.launchBlockStart[0], seenAt - block) << what;
                        // The delay tells how far the beat lies back. Ahead of the beat there is
                        // nothing to make up for, so it is 0.
                        EXPECT_NEAR(pad.target.lastDelayMs, snapsAhead ? 0.0 : sinceMs, 1e-9) << what;
                    }
                    else
                    {
                        EXPECT_EQ(pad.launchSample[0], expected) << what;
                        // Both bounds are inclusive: a beat on the edge between two blocks may be
                        // counted to either.
                        EXPECT_LE(pad.launchBlockStart[0], expected) << what;
                        EXPECT_GE(pad.launchBlockStart[0] + block, expected) << what;
                    }
                    EXPECT_FALSE(pad.action.isScheduled()) << what;
                    EXPECT_FALSE(pad.delay.isPending()) << what;
                }
}

TEST(QuantizedAction, APerformThatIsNotFinishedIsTriedAgainAtTheNextBoundary)
{
    PadDriver pad(48000.0, 512);
    for (int b = 0; b < 10; ++b) // 106.7 ms after the first beat
        pad.processBlock();
    pad.target.finishes = false;
    pad.action.schedulePerformAt(4, 0.0);
    {
        tarvelion::test::ScopedAudioThreadCheck check("pad blocks");
        while (pad.launches < 1)
            pad.processBlock();
        EXPECT_TRUE(pad.action.isScheduled()); // still on the grid
        EXPECT_EQ(pad.action.getSchedule().division, 4);
        pad.target.finishes = true;
        // The limit of 200000 samples is a little over eight beats, far beyond the second launch
        // due at 48000.
        while (pad.launches < 2 && pad.blockStart < 200000)
            pad.processBlock();
    }
    ASSERT_EQ(pad.launches, 2);
    EXPECT_EQ(pad.launchSample[0], 24000);
    EXPECT_EQ(pad.launchSample[1], 48000);
    EXPECT_FALSE(pad.action.isScheduled());
    EXPECT_EQ(pad.action.getSchedule().division, clocks::BeatClock::noDivision);
}

TEST(QuantizedAction, RescheduleAndCancelFollowTheOwnersCallingOrder)
{
    PadDriver pad(44100.0, 256);
    for (int b = 0; b < 20; ++b)
        pad.processBlock();
    // The owner's part of the agreement: a reported change drops the old countdown, and the next
    // block arms a new one from the changed grid.
    if (pad.action.schedulePerformAt(4, 0.0))
        pad.delay.reset();
    pad.processBlock();
    ASSERT_TRUE(pad.delay.isPending());

    // Unchanged: the countdown runs on. Changed offset: it starts over from the new grid.
    EXPECT_FALSE(pad.action.schedulePerformAt(4, 0.0));
    EXPECT_TRUE(pad.delay.isPending());
    if (pad.action.schedulePerformAt(4, 0.5))
        pad.delay.reset();
    EXPECT_FALSE(pad.delay.isPending());
    while (pad.launches == 0 && pad.blockStart < 100000)
        pad.processBlock();
    ASSERT_EQ(pad.launches, 1);
    // Half a beat is 250 ms or 11025 samples, which falls 17 samples into the block that starts at
    // 11008.
    EXPECT_EQ(pad.launchSample[0], 11025); // the grid shifted by half a beat, from 116 ms on

    // Cancel while waiting: nothing is launched afterwards.
    pad.action.schedulePerformAt(4, 0.0);
    pad.processBlock();
    ASSERT_TRUE(pad.delay.isPending());
    // Cancelling takes both steps. With the countdown alone dropped, the next block would find
    // nothing pending and arm the action again. The result is above 0 because a countdown was
    // under way.
    EXPECT_GT(pad.delay.reset(), 0.0);
    pad.action.clear();
    // 200 blocks are 51200 samples or more than two beats, so a launch left over from the
    // cancelled schedule would have shown.
    for (int b = 0; b < 200; ++b)
        pad.processBlock();
    EXPECT_EQ(pad.launches, 1);
}

// The message thread publishes schedules whose fields belong together while the audio thread reads
// them: every copy it sees is one whole schedule.
TEST(QuantizedAction, TheAudioThreadNeverSeesAMixOfTwoSchedules)
{
    RecordingTarget target;
    QuantizedAction action(target);
    std::atomic<bool> finished { false };
    std::atomic<int> mixed { 0 };

    std::thread audio([&] {
        tarvelion::test::ScopedAudioThreadCheck check("reading thread");
        while (!finished.load())
        {
            const auto s = action.getSchedule();
            // Nothing has been published yet, so there are no related fields to compare.
            if (s.kind == QuantizedAction::Kind::none)
                continue;
            // All fields follow from the division: 7 goes with alternateValue, 7.5 and 1.75. These
            // numbers are exact in a double, so plain comparison is enough and any deviation means
            // fields from two schedules.
            const bool even = s.division % 2 == 0;
            const auto expectedKind = even ? QuantizedAction::Kind::value : QuantizedAction::Kind::alternateValue;
            if (s.kind != expectedKind || s.value != s.division + 0.5 || s.offset != s.division * 0.25)
                mixed.fetch_add(1);
        }
    });
    // Setting the flag comes first, since the reading loop ends only on it and a join would
    // otherwise wait forever.
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { finished.store(true); });
    for (int i = 0; i < 200000; ++i)
    {
        const int division = i % 11;
        if (division % 2 == 0)
            action.scheduleValue(division, division + 0.5, division * 0.25);
        else
            action.scheduleAlternateValue(division, division + 0.5, division * 0.25);
    }
    finished.store(true);
    audio.join();
    // Read after the join, when the other thread can no longer add to it.
    EXPECT_EQ(mixed.load(), 0);
}

// The audio thread performs and clears while the message thread schedules the next action as soon
// as the previous one has reached the target: the clear that follows a run never wipes out the
// schedule published meanwhile.
TEST(QuantizedAction, ClearingAfterARunNeverLosesANewerSchedule)
{
    struct LatestValue final : QuantizedActionTarget
    {
        // Storing the value releases the waiting message thread while the action has yet to clear
        // its record, which opens the very window under test.
        void applyQuantizedValue(double v, double) override { latest.store(v); }
        std::atomic<double> latest { 0.0 };
    } target;
    QuantizedAction action(target);
    clocks::SimpleBeatClock stopped; // a stopped clock performs at once
    std::atomic<bool> finished { false };

    std::thread audio([&] {
        tarvelion::test::ScopedAudioThreadCheck check("performing thread");
        // Used by this thread alone, so it needs no synchronisation; only the action, the flag and
        // the latest value are shared.
        QuantizedActionDelay delay;
        delay.setSampleRate(48000.0);
        while (!finished.load())
            action.armOrPerform(stopped, delay);
    });
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { finished.store(true); });

    int lost = 0;
    // Counts from 1 because latest starts at 0, and a first value of 0 would seem to have arrived
    // already. Stopping at the first loss keeps a failing run to one timeout of five seconds.
    for (int i = 1; i <= 20000 && lost == 0; ++i)
    {
        action.scheduleValue(4, (double) i, 0.0);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // If the clear after value i wiped out value i + 1, that value would never reach the
        // target and this wait would run into its time limit.
        while (target.latest.load() != (double) i)
        {
            if (std::chrono::steady_clock::now() > giveUp)
            {
                ++lost;
                break;
            }
            std::this_thread::yield();
        }
    }
    finished.store(true);
    audio.join();
    EXPECT_EQ(lost, 0);
}
} // namespace
} // namespace qorv
