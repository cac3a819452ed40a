/*
 * Tests tempo tapping and the beat transport at three levels: the tapper alone on a clock the test
 * advances, a transport over its own beat device, and a transport inside a whole session. Commands
 * mostly go in as alias text through the control centre to its first command target, and the
 * values the transport publishes come back through a state recorder. Delivery is asynchronous, so
 * the tests pump the message loop until the expected state has arrived and compare only then. A
 * count of the states already received separates the posts of one step from those of the next.
 */
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/audio/SessionBeatDevice.h"
#include "engine/session/BeatDeviceController.h"
#include "engine/session/Session.h"
#include "engine/session/TempoTapper.h"
#include "engine/tests/GraphTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <vector>

namespace tarvelion_engine
{
namespace
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlCommand;
using control::ControlValue;

/** Tap times the test sets: each tap happens at the time `now` holds. */
struct TapClock
{
    // In milliseconds, as 60000 divided by a tap interval gives the BPM the tests expect.
    double now = 1000.0;
    std::function<double()> source()
    {
        // Captures this object by address and reads the time at each call, so the clock must
        // outlive the tapper that uses it and must not be moved.
        return [this] { return now; };
    }
};

std::vector<double> repeatedIntervals(double ms, int count) { return std::vector<double>((size_t) count, ms); }

TEST(TempoTapper, TapsGiveTheMeanTempoOfTheNewestAgreeingRunClampedAndAtMostSixteenTaps)
{
    struct Case
    {
        const char* what;
        std::vector<double> intervals; // between consecutive taps, so a case has one tap more
        double tempo;                  // after the last tap; 0: none
        int tapsLeft;
        int firstTempoTap; // 1-based tap from which each tap of the case gives a tempo; 0: never
    };
    // Seven intervals make taps 1 to 8, the ten-second gap leads to tap 9, and three intervals of
    // 400 ms make taps 10 to 12. The last four taps give 60000 / 400 = 150 BPM.
    auto afterPause = repeatedIntervals(500.0, 7);
    afterPause.push_back(10000.0);
    for (int i = 0; i < 3; ++i)
        afterPause.push_back(400.0);
    // The mean runs over the intervals: 500 + 500 + 540 = 1540 ms for three beats, about 116.88
    // BPM. 40 ms would be 1500 BPM and 4000 ms would be 15, so these two rows reach the limits 999
    // and 20. In the last row the 0 for the first tempo tap merely skips the check, because tempos
    // come, stop and come again there; the sequence after the loop covers it.
    const Case cases[] = {
        { "four taps 500 ms apart", { 500.0, 500.0, 500.0 }, 120.0, 4, 4 },
        { "500, 500, 540 agree", { 500.0, 500.0, 540.0 }, 60000.0 * 3 / 1540.0, 4, 4 },
        { "500, 500, 600 disagree and stay", { 500.0, 500.0, 600.0 }, 0.0, 4, 0 },
        { "40 ms apart clamps to 999", { 40.0, 40.0, 40.0 }, 999.0, 4, 4 },
        { "four seconds apart clamps to 20", { 4000.0, 4000.0, 4000.0 }, 20.0, 4, 4 },
        { "two taps at one time never agree", { 500.0, 0.0, 500.0 }, 0.0, 4, 0 },
        { "twenty taps keep sixteen", repeatedIntervals(500.0, 19), 120.0, 16, 4 },
        { "a pause: the tail starts after it", afterPause, 150.0, 4, 0 },
    };
    for (const auto& c : cases)
    {
        TapClock clock;
        // A fresh tapper for each case, so no taps carry over from the row before.
        TempoTapper tapper(clock.source());
        std::vector<bool> found;
        found.push_back(tapper.tap());
        for (double interval : c.intervals)
        {
            // The time moves before the tap, so the gap between two taps is exactly the listed
            // interval.
            clock.now += interval;
            found.push_back(tapper.tap());
            EXPECT_LE(tapper.getNumTaps(), TempoTapper::maximumTaps) << c.what;
        }
        EXPECT_EQ(found.back(), c.tempo > 0.0) << c.what;
        // Without agreement the tempo reads 0, which is also what the table holds for those rows.
        EXPECT_NEAR(tapper.getTempo(), c.tempo, 1e-9) << c.what;
        EXPECT_EQ(tapper.getNumTaps(), c.tapsLeft) << c.what;
        // Even evenly spaced taps give no tempo before the fourth. The index is in range because
        // each case has at least three intervals, hence four taps.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_FALSE(found[i]) << c.what << ": tap " << i + 1;
        if (c.firstTempoTap > 0)
            for (size_t i = (size_t) c.firstTempoTap - 1; i < found.size(); ++i)
                EXPECT_TRUE(found[i]) << c.what << ": tap " << i + 1;
    }

    // After the pause: taps 4 to 8 gave 120, the three after the pause none, the fourth 150.
    TapClock clock;
    TempoTapper tapper(clock.source());
    std::vector<bool> found { tapper.tap() };
    for (double interval : afterPause)
    {
        clock.now += interval;
        found.push_back(tapper.tap());
    }
    // Tap 9 ends the run of 500 ms taps, and a tempo returns only at tap 12, when four taps 400 ms
    // apart are there.
    EXPECT_EQ(found,
              (std::vector<bool> { false, false, false, true, true, true, true, true, false, false, false, true }));
}

/** A transport over a beat device of its own, registered with the test's control centre and the
    first command target, its taps timed by the test. */
class TransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(control::test::finishRegistration(centre));
        // The recorder listens before the transport becomes the command target, so it is in place
        // for whatever the transport posts from then on.
        centre.addStateChangeListener(states);
        transport.setBeatDevice(&device);
        centre.setFirstCommandTarget(&transport);
        // Registration can still be going on after the target is set. The alias table is filled
        // from the centre only once that has ended, as the tests look up the transport's controls
        // in it.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        aliases.registerControllable(centre);
    }
    void TearDown() override
    {
        // The centre lets go of the transport while both are still alive; the members are
        // destroyed only after this.
        centre.setFirstCommandTarget(nullptr);
        centre.removeStateChangeListener(states);
    }

    // A text that doesn't translate fails the test but does not stop it: the address is then
    // returned as translate left it.
    ControlAddress alias(const juce::String& text)
    {
        ControlAddress address;
        EXPECT_TRUE(aliases.translate(text, address)) << text;
        return address;
    }
    // Returns whether the centre says the command was performed, so callers can assert on it.
    bool perform(const juce::String& text, const ControlAction& action)
    {
        return centre.performCommand(ControlCommand(alias(text), action), modifiers);
    }
    bool trigger(const juce::String& text) { return perform(text, ControlAction(ControlAction::triggerKind)); }
    /** The values posted for control id since the last call, in order; the centre delivers on a
        thread of its own, so the call waits for at least that many first (then 20 ms for more). */
    std::vector<ControlValue> postedSince(size_t& seen, juce::uint16 id, size_t atLeast = 0)
    {
        // Family, then 1 and 0 as in the other addresses of these tests, then the control id:
        // posts of other controls don't count towards the wait.
        const ControlAddress address(BeatDeviceController::familyCode, 1, 0, id);
        const auto count = [&] {
            const auto received = states.get();
            // The start is capped at the size of the list, so the iterator can't run past the end
            // if seen is larger.
            return (size_t) std::count_if(received.begin() + (std::ptrdiff_t) juce::jmin(seen, received.size()),
                                          received.end(), [&](const auto& r) { return r.state.address == address; });
        };
        // The result of the wait is dropped on purpose of the return value: after a timeout the
        // caller gets fewer values than it asked for and its own check fails.
        tarvelion::test::pumpUntil([&] { return count() >= atLeast; });
        // Gives surplus posts time to arrive. Without it, checks for exactly one post or for none
        // could pass too early.
        tarvelion::test::pump(20);
        std::vector<ControlValue> values;
        const auto received = states.get();
        // Moves seen past all states received, not just those of this id. Posts of another control
        // that arrived in the meantime are skipped for good by a later call with the same counter.
        for (; seen < received.size(); ++seen)
            if (received[seen].state.address == address)
                values.push_back(received[seen].state.value);
        return values;
    }

    // Declared first, so JUCE's message loop exists before the centre and the transport are built
    // and goes after them.
    juce::ScopedJuceInitialiser_GUI gui;
    control::ControlCenter centre;
    control::test::StateRecorder states;
    TapClock tapClock;
    SessionBeatDevice device;
    // Holds the centre's address and a time source that points into tapClock. Both are declared
    // above it, so they are built earlier and destroyed later.
    BeatDeviceController transport { nullptr, 0, &centre, tapClock.source() };
    control::AliasTable aliases;
    const control::Modifiers modifiers;
};

TEST_F(TransportTest, TempoInputsClampToTheRangeAndPublishTheTempoTheClockTook)
{
    EXPECT_EQ(transport.getBpm(), 120.0) << "the clock's tempo without a pack";
    struct Case
    {
        const char* what;
        double startTempo;
        const char* control;
        double value; // the BPM input's value; unused by the triggers
        double expected;
    };
    // A nudge is 0.1 BPM and is clamped like a typed value: 998.95 + 0.1 = 999.05 becomes 999, and
    // 20 - 0.1 stays at 20.
    const Case cases[] = {
        { "BPM 5", 120.0, "BPM", 5.0, 20.0 },
        { "BPM 1200", 120.0, "BPM", 1200.0, 999.0 },
        { "BPM 87.5", 120.0, "BPM", 87.5, 87.5 },
        { "IncBPM from 120", 120.0, "IncBPM", 0.0, 120.1 },
        { "IncBPM at 998.95", 998.95, "IncBPM", 0.0, 999.0 },
        { "DecBPM at 20", 20.0, "DecBPM", 0.0, 20.0 },
        { "DecBPM from 100", 100.0, "DecBPM", 0.0, 99.9 },
    };
    size_t seen = 0;
    for (const auto& c : cases)
    {
        transport.applyTempo(c.startTempo);
        // Takes in the post of the starting tempo, so that the count of one below belongs to the
        // control alone.
        postedSince(seen, BeatDeviceController::bpmId, 1);
        const juce::String text = juce::String("fam(BeatClock)[0x1].") + c.control;
        const bool performed =
            juce::String(c.control) == "BPM"
                ? perform(text, ControlAction(ControlAction::setRealKind, ControlValue::real(c.value)))
                : trigger(text);
        EXPECT_TRUE(performed) << c.what;
        EXPECT_NEAR(transport.getBpm(), c.expected, 1e-9) << c.what;
        // Read from the device's clock as well, to show that the transport's tempo and the clock's
        // agree after clamping.
        EXPECT_NEAR(device.getClock().getBpm(1), c.expected, 1e-9) << c.what << ": the base tempo";
        const auto posted = postedSince(seen, BeatDeviceController::bpmId, 1);
        // An assertion, not an expectation, because the next line reads the first element.
        ASSERT_EQ(posted.size(), 1u) << c.what << ": published also when unchanged";
        EXPECT_NEAR(posted[0].getReal(), c.expected, 1e-9) << c.what;
    }
}

TEST_F(TransportTest, NudgesAndASuccessfulTapSwitchTheAudioInputTempoOffButTheBpmInputDoesNot)
{
    size_t seen = 0;
    transport.setAudioInputBpm(true);
    ASSERT_TRUE(
        perform("fam(BeatClock)[0x1].BPM", ControlAction(ControlAction::setRealKind, ControlValue::real(90.0))));
    // A tempo typed in at 90 BPM leaves the flag on, which the nudge below then has to clear.
    EXPECT_TRUE(transport.isAudioInputBpm());

    // IncBPM: AudioInputBPM off is posted before BPM.
    ASSERT_TRUE(trigger("fam(BeatClock)[0x1].IncBPM"));
    EXPECT_FALSE(transport.isAudioInputBpm());
    std::vector<std::pair<int, ControlValue>> order;
    // Rebuilds the list from all states at each poll and is satisfied when the newest one of this
    // family is the BPM of 90 + 0.1. By then anything posted before it has arrived too, so the
    // order can be checked.
    const auto nudged = [&] {
        order.clear();
        for (const auto& r : states.get())
            if (r.state.address.getFamily() == BeatDeviceController::familyCode)
                order.emplace_back(r.state.address.getControl(), r.state.value);
        return !order.empty() && order.back().first == 5 && std::abs(order.back().second.getReal() - 90.1) < 1e-9;
    };
    EXPECT_TRUE(tarvelion::test::pumpUntil(nudged)); // the centre delivers on a thread of its own
    ASSERT_GE(order.size(), 2u);
    // The entry just before the newest: control 10 is the audio input flag, 5 the BPM.
    EXPECT_EQ(order[order.size() - 2], std::make_pair(10, ControlValue::logic(false)));
    EXPECT_EQ(order.back().first, 5);
    EXPECT_NEAR(order.back().second.getReal(), 90.1, 1e-9);
    // Skips everything recorded so far, since the states above were read without the counter.
    seen = states.size();

    // Taps 400 ms apart: three give nothing (the flag stays on), the fourth sets 150 BPM.
    transport.setAudioInputBpm(true);
    // Takes in the post that switched the flag on, so the check after the taps sees just the one
    // that switches it off.
    postedSince(seen, BeatDeviceController::audioInputBpmId, 1);
    for (int tap = 1; tap <= 4; ++tap)
    {
        ASSERT_TRUE(trigger("fam(BeatClock)[0x1].TapTempo"));
        EXPECT_EQ(transport.isAudioInputBpm(), tap < 4) << "tap " << tap;
        EXPECT_NEAR(transport.getBpm(), tap < 4 ? 90.1 : 150.0, 1e-9) << "tap " << tap;
        // Moved after the checks, so the taps fall at 1000, 1400, 1800 and 2200 ms: three
        // intervals of 400 ms give 150 BPM at the fourth.
        tapClock.now += 400.0;
    }
    EXPECT_EQ(postedSince(seen, BeatDeviceController::audioInputBpmId, 1),
              (std::vector<ControlValue> { ControlValue::logic(false) }));
    // Setting it unchanged posts nothing.
    transport.setAudioInputBpm(false);
    // With no minimum the call doesn't wait for a post, but its extra 20 ms would still catch one.
    EXPECT_TRUE(postedSince(seen, BeatDeviceController::audioInputBpmId).empty());
}

TEST_F(TransportTest, BeatIsPublishedOncePerWholeBeatAndResetClockWaitsForAPendingJump)
{
    auto& clock = device.getClock();
    size_t seen = 0;
    // The clock's position moves; its notices come through the device's timer.
    for (double beats : { 3.2, 3.7, 5.0, 5.4, 0.5 })
    {
        // 3.2 posts beat 3 and 3.7 is still the same beat; 5.0 posts 5 and 5.4 nothing; 0.5 posts
        // 0. Any change of the whole beat counts, including a skipped beat and a step backwards.
        clock.setPositionBeats(beats);
        clock.notifyPositionIfChanged();
    }
    EXPECT_EQ(
        postedSince(seen, BeatDeviceController::beatId, 3),
        (std::vector<ControlValue> { ControlValue::integer(3), ControlValue::integer(5), ControlValue::integer(0) }));
    EXPECT_EQ(transport.getBeat(), 0);

    // A position jump the audio thread has not taken yet: ResetClock leaves the clock alone.
    clock.start(4.0 * BeatClock::beatUnits);
    ASSERT_TRUE(clock.isJumpPending());
    // The command still counts as performed, although the clock stays at beat 4.
    ASSERT_TRUE(trigger("fam(BeatClock)[0x1].ResetClock"));
    EXPECT_NEAR(clock.getBeatInCycle(), 4.0, 1e-9);
    // Plays the audio thread's part. With the jump taken, the same command rewinds the clock to 0.
    ASSERT_TRUE(clock.takeJump());
    ASSERT_TRUE(trigger("fam(BeatClock)[0x1].ResetClock"));
    EXPECT_EQ(clock.getBeatInCycle(), 0.0);
    clock.stop();
}
TEST_F(TransportTest, ProgressIsTheFourBeatPhaseAndListenersHearBothPhasesNewestFirst)
{
    /** Notes its name and the phases; the first to hear removes itself. */
    struct Heard final : BeatDeviceController::Listener
    {
        Heard(std::vector<std::pair<char, std::pair<double, double>>>& l, char n) : log(l), name(n) {}
        void beatProgressChanged(BeatDeviceController* t, double beat, double sixteen) override
        {
            log.push_back({ name, { beat, sixteen } });
            // Removes itself in the middle of the notification, so the transport's loop over its
            // listeners has to cope with a list that shrinks under it. The other two must still be
            // told in the same round.
            if (removeSelf)
                t->removeListener(this);
        }
        std::vector<std::pair<char, std::pair<double, double>>>& log;
        char name;
        bool removeSelf = false;
    };
    std::vector<std::pair<char, std::pair<double, double>>> log;
    Heard a(log, 'a'), b(log, 'b'), c(log, 'c');
    c.removeSelf = true;
    // The second b and the null below must leave no trace: the log expects b once and three
    // entries in all.
    for (auto* listener : { &a, &b, &c, &b })
        transport.addListener(listener);
    transport.addListener(nullptr);

    auto& clock = device.getClock();
    clock.start(6.5 * BeatClock::beatUnits); // beat 6.5 of the cycle: two and a half into its bar
    size_t seen = 0;
    transport.publishProgress();
    const auto posted = postedSince(seen, BeatDeviceController::progressId, 1);
    ASSERT_EQ(posted.size(), 1u);
    // Beat 6.5 is 2.5 beats into its group of four, so the posted progress is 0.625.
    EXPECT_NEAR(posted[0].getNormal(), 2.5 / 4.0, 1e-9);
    using Entry = std::pair<char, std::pair<double, double>>;
    // The phase within the beat is 0.5 and within sixteen beats 6.5 / 16 = 0.40625. Both are exact
    // in binary, which allows the log to be compared without a tolerance.
    const auto phases = std::make_pair(0.5, 6.5 / 16.0);
    // The reverse of the order in which they were added.
    EXPECT_EQ(log, (std::vector<Entry> { { 'c', phases }, { 'b', phases }, { 'a', phases } }));
    log.clear();
    transport.publishProgress();
    EXPECT_EQ(log, (std::vector<Entry> { { 'b', phases }, { 'a', phases } })) << "c removed itself";

    // The idle rewind publishes the progress of the rewound clock.
    transport.resetAndPublishProgress();
    std::vector<ControlValue> rewound;
    // The posts are gathered over several polls, because each call hands out only new ones. The
    // progress of the second publish above hasn't been read yet and may come first, so the wait
    // looks at the last value only.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
        const auto more = postedSince(seen, BeatDeviceController::progressId);
        rewound.insert(rewound.end(), more.begin(), more.end());
        return !rewound.empty() && rewound.back().getNormal() == 0.0;
    }));
    clock.stop();
}

/** A whole session on a control centre whose states are recorded, without the graph's features. */
class TransportSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(control::test::finishRegistration(centre));
        centre.addStateChangeListener(states);
        // Built after the recorder has been attached, so states posted during construction can be
        // recorded as well.
        sessionHolder = std::make_unique<Session>(nullptr, false, &centre);
        centre.setFirstCommandTarget(sessionHolder.get());
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
    }
    void TearDown() override
    {
        // The centre drops its pointer to the session before the session is destroyed, and the
        // recorder stays attached until the session has gone.
        centre.setFirstCommandTarget(nullptr);
        sessionHolder.reset();
        centre.removeStateChangeListener(states);
    }

    // Declared first, so the features are set before the session is built and are given back only
    // after it has been destroyed.
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    control::ControlCenter centre;
    control::test::StateRecorder states;
    std::unique_ptr<Session> sessionHolder;
};

TEST_F(TransportSession, StartStopWritesTheClockHaltAndToggleFollowsTheRunningClock)
{
    auto& session = *sessionHolder;
    auto& transport = *session.getTransport();
    auto& clock = session.getBeatClock();
    ASSERT_EQ(&clock, transport.getBeatClock()) << "the session's clock is the transport's";
    // The halt is a parameter of the session's audio processor: 1 holds the clock, 0 lets it go. A
    // new session starts halted.
    const auto halt = [&] {
        return session.getAudioProcessor().getParameterValue(SessionAudioProcessor::bypassClockParameter);
    };
    EXPECT_EQ(halt(), 1.0f);
    EXPECT_EQ(transport.getBpm(), 120.0);
    struct Case
    {
        const char* what;
        bool running;
        float haltBefore;
        bool toggle; // else StartStop with value
        bool value;
        float haltAfter;
        bool published;
    };
    // The published value follows the halt, not the clock: in each row it is true exactly when the
    // halt ends at 0. Switching on with a stopped clock therefore publishes true although
    // isStarted stays false. A toggle looks at both: a running clock that is halted counts as off,
    // so the toggle lifts the halt.
    const Case cases[] = {
        { "on, stopped clock", false, 1.0f, false, true, 0.0f, true },
        { "on again, running and not halted", true, 0.0f, false, true, 0.0f, true },
        { "off, running", true, 0.0f, false, false, 1.0f, false },
        { "toggle, stopped clock", false, 1.0f, true, false, 0.0f, true },
        { "toggle, running and not halted", true, 0.0f, true, false, 1.0f, false },
        { "toggle, running but halted", true, 1.0f, true, false, 0.0f, true },
    };
    for (const auto& c : cases)
    {
        // A start or stop of the clock publishes StartStop itself: delivered before the case's own.
        const auto beforeRunning = states.size();
        // If the clock is already in the wanted state, no post is expected, and waiting for one
        // would run into the timeout.
        const bool runningChanges = clock.isRunning() != c.running;
        transport.setRunning(c.running);
        ASSERT_EQ(clock.isRunning(), c.running) << c.what;
        if (runningChanges)
        {
            ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return states.size() > beforeRunning; })) << c.what;
        }
        session.setClockHalted(c.haltBefore >= 0.5f);
        // Counted after the clock and the halt have been set up, so the wait below is for a state
        // that comes after them.
        const auto before = states.size();
        if (c.toggle)
            transport.toggleStartStop();
        else
            transport.setStartStop(c.value);
        EXPECT_EQ(halt(), c.haltAfter) << c.what;
        // Started means running and not halted; the first row ends unhalted with a stopped clock
        // and is not started.
        EXPECT_EQ(transport.isStarted(), c.running && c.haltAfter < 0.5f) << c.what;
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return states.size() > before; })) << c.what;
        const auto last = states.get().back().state;
        EXPECT_EQ(last.address, ControlAddress(28, 1, 0, BeatDeviceController::startStopId)) << c.what;
        EXPECT_EQ(last.value, ControlValue::logic(c.published)) << c.what;
    }
    // Leaves the clock stopped before the session is torn down.
    transport.setRunning(false);
}

TEST_F(TransportSession, TheStartStopOutputFollowsTheClocksOwnStartsAndStops)
{
    // A pad starts the clock, the audio thread stops it: StartStop shows whether it runs unhalted.
    auto& session = *sessionHolder;
    auto& transport = *session.getTransport();
    const ControlAddress startStop(28, 1, 0, BeatDeviceController::startStopId);
    struct Case
    {
        const char* what;
        bool halted, run, published;
    };
    // Here the published value is true only for a clock that runs unhalted. Each row reverses the
    // run state of the row before, so each call to setRunning is a real change with a post to wait
    // for.
    const Case cases[] = {
        { "started unhalted", false, true, true },
        { "stopped", false, false, false },
        { "started while halted", true, true, false },
        { "stopped while halted", true, false, false },
    };
    for (const auto& c : cases)
    {
        session.setClockHalted(c.halted);
        // Taken after the halt is set and before the clock changes, so a state already recorded
        // can't satisfy the wait.
        const auto before = states.size();
        transport.setRunning(c.run);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
            const auto received = states.get();
            // Looks for the address among the new states, as posts of other controls don't tell
            // whether this one has arrived.
            return std::any_of(received.begin() + (std::ptrdiff_t) before, received.end(),
                               [&](const auto& r) { return r.state.address == startStop; });
        })) << c.what;
        const auto received = states.get();
        // Searches from the back for the newest value. The wait above has found at least one, so
        // the result can be read without a check.
        const auto last = std::find_if(received.rbegin(), received.rend(),
                                       [&](const auto& r) { return r.state.address == startStop; });
        EXPECT_EQ(last->state.value, ControlValue::logic(c.published)) << c.what;
    }
}
} // namespace
} // namespace tarvelion_engine
