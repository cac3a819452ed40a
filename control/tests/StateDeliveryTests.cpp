/*
 * Follows states from postState to the listeners of a ControlCenter, and also covers take-over
 * notices and the filter for echoed commands. State listeners are called on the centre's state-out
 * thread, while take-over notices arrive on the message thread, which here is the test's own and
 * has to be pumped. Registration comes first: states posted during the start-up are held until it
 * ends, so most tests call startUp before they post. Listeners and controllables local to a test
 * are taken off the centre before they are destroyed.
 */
#include "control/CommandEchoFilter.h"
#include "control/tests/ControlTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace control;
using namespace control::test;

namespace
{
ControlState state(const ControlAddress& address, const ControlValue& value) { return ControlState(address, value); }

/** On the first state it sees: adds another listener and removes itself. */
class Rearranger final : public StateChangeListener
{
public:
    Rearranger(ControlCenter& c, StateChangeListener& other) : centre(c), next(other) {}
    void stateChanged(const ControlCenter*, const ControlState&) override
    {
        ++calls;
        centre.addStateChangeListener(next);
        // Called from inside its own stateChanged, so the removal must not wait for that call to
        // end: the delivering thread would be waiting for itself.
        centre.removeStateChangeListener(*this);
    }
    ControlCenter& centre;
    StateChangeListener& next;
    // Atomic because it is counted on the state-out thread and read on the test's thread.
    std::atomic<int> calls { 0 };
};

/** Blocks inside stateChanged until released; notes when its call has ended. */
class SlowListener final : public StateChangeListener, public FirstCallBlocker
{
public:
    void stateChanged(const ControlCenter*, const ControlState&) override { call(); }
};
} // namespace

class StateDeliveryTest : public ::testing::Test
{
protected:
    // The recorder listens before anything is registered, so a state let through too early during
    // the start-up would be recorded.
    void SetUp() override { centre.addStateChangeListener(recorder); }
    void TearDown() override { centre.removeStateChangeListener(recorder); }

    /** Registers the columns with the first as the head of the chain and ends the start-up. */
    void startUp(std::vector<std::unique_ptr<FakeColumn>>& columns, int n)
    {
        for (int i = 0; i < n; ++i)
            columns.push_back(std::make_unique<FakeColumn>(centre, i));
        // With n = 1 the body does not run and the single column is the whole chain. n must be at
        // least 1, because columns[0] is used right after.
        for (int i = 0; i + 1 < n; ++i)
            columns[static_cast<size_t>(i)]->setNextControllable(columns[static_cast<size_t>(i + 1)].get());
        centre.setMainControllable(columns[0].get());
        for (auto& c : columns)
            centre.registerControllable(*c);
        ASSERT_TRUE(finishRegistration(centre));
    }

    // The order of the members sets their lifetimes: JUCE is up before the centre is made and goes
    // last. The recorder is destroyed before the centre, which is why TearDown takes it off the
    // listeners first.
    juce::ScopedJuceInitialiser_GUI juce;
    ControlCenter centre;
    StateRecorder recorder;
};

TEST_F(StateDeliveryTest, EveryStateArrivesInPostingOrderOnTheStateOutThread)
{
    std::vector<std::unique_ptr<FakeColumn>> columns;
    startUp(columns, 2);
    const auto fader = columns[1]->volumeAddress;
    constexpr int count = 300;
    std::thread poster([&] {
        for (int i = 0; i < count; ++i)
            centre.postState(state(fader, ControlValue::normal(i / double(count)))); // same address: never merged
    });
    poster.join();
    ASSERT_TRUE(pumpUntil([&] { return recorder.size() >= count; }));
    const auto received = recorder.get();
    // The wait above ends at count or more; this exact check catches a state delivered twice. The
    // values 0, 1/300, 2/300 and so on are distinct, so a lost or swapped one shows in the loop.
    ASSERT_EQ(received.size(), size_t(count));
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(received[size_t(i)].state.value, ControlValue::normal(i / double(count)));
        EXPECT_EQ(received[size_t(i)].threadName, ControlCenter::stateOutThreadName);
    }
}

// A steady stream of posts (a state every 20 us for 40 ms, as playing pads' positions and meters
// post) wakes the state-out thread about once a millisecond, each wake taking what gathered, not
// once for each post: on cores shared with the audio threads every wake takes a turn from them.
TEST_F(StateDeliveryTest, AStreamOfPostsWakesTheOutThreadOnceABatch)
{
    std::vector<std::unique_ptr<FakeColumn>> columns;
    startUp(columns, 2);
    const auto fader = columns[1]->volumeAddress;
    // The thread has to exist before its switches are counted, or the first reading would be 0 for
    // want of a thread.
    ASSERT_TRUE(pumpUntil([] { return hasThreadNamed(ControlCenter::stateOutThreadName); }));
    // Sums the voluntary context switches of the state-out thread from Linux's /proc: the count
    // grows when a thread gives up its core to wait, so it stands for the wakes. The comm file
    // holds at most 15 characters, so the thread's name must fit into that for the comparison to
    // match.
    const auto wakes = [] {
        long total = 0;
        for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
            if (task.getChildFile("comm").loadFileAsString().trim() == ControlCenter::stateOutThreadName)
                for (const auto& line : juce::StringArray::fromLines(task.getChildFile("status").loadFileAsString()))
                    if (line.startsWith("voluntary_ctxt_switches:"))
                        total += line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
        return total;
    };
    constexpr int count = 2000;
    const long before = wakes();
    std::thread poster([&] {
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
        {
            // Spins because a sleep could overshoot 20 microseconds by far. The deadline moves on
            // by a fixed step, not from the current time, so a late post is followed by quicker
            // ones and the average rate holds.
            while (std::chrono::steady_clock::now() < next) {}
            next += std::chrono::microseconds(20);
            centre.postState(state(fader, ControlValue::normal(i / double(count))));
        }
    });
    tarvelion::test::ThreadJoiner joiner(poster);
    poster.join();
    ASSERT_TRUE(pumpUntil([&] { return recorder.size() >= count; }));
    const long woken = wakes() - before;
    // 2000 posts at 20 us take 40 ms, so one wake a millisecond makes about 40. The limit of 400
    // leaves room for a busy machine and still fails if each post causes a wake.
    EXPECT_LT(woken, count / 5) << woken << " wakes for " << count << " posts";
    const auto received = recorder.get();
    ASSERT_EQ(received.size(), size_t(count));
    // The last post carries 1999/2000; finding it at the end shows that gathering posts into
    // batches did not cost the newest one its place.
    EXPECT_EQ(received.back().state.value, ControlValue::normal((count - 1) / double(count)));
}

TEST_F(StateDeliveryTest, StatesOfDisabledOrUnknownControlsAreDropped)
{
    std::vector<std::unique_ptr<FakeColumn>> columns;
    startUp(columns, 2);
    ProbeControllable disabledDescription;
    ControlDescription d;
    d.address = ControlAddress(3, 1, 0, 1);
    d.name = "Locked";
    d.owner = "Probe";
    d.type = ControlValue::logicType;
    d.enabled = false;
    disabledDescription.describe(d);
    columns[1]->setNextControllable(&disabledDescription);
    centre.registerControllable(disabledDescription);
    ASSERT_TRUE(pumpUntil([&] { return !centre.isRegistering(); }));

    columns[0]->setEnabled(false);
    centre.postState(state(columns[0]->muteAddress, ControlValue::logic(true)));    // controllable disabled
    centre.postState(state(d.address, ControlValue::logic(true)));                  // description disabled
    centre.postState(state(ControlAddress(9, 9, 0, 9), ControlValue::logic(true))); // nobody's
    // Posted last, by a column that is enabled. States arrive in posting order, so once this one
    // is in, the three before it have been dealt with: a size of 1 means they were dropped, not
    // that they are late.
    const auto sentinel = state(columns[1]->muteAddress, ControlValue::logic(true));
    centre.postState(sentinel);
    ASSERT_TRUE(pumpUntil([&] { return recorder.size() >= 1; }));
    const auto received = recorder.get();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].state, sentinel);
    // The probe is declared after the columns and so is destroyed before them; the chain and the
    // centre both have to let go of it first.
    columns[1]->setNextControllable(nullptr);
    centre.unregisterControllable(disabledDescription);
}

TEST_F(StateDeliveryTest, StatesPostedDuringTheStartUpRegistrationArriveAfterIt)
{
    Gate release;
    ProbeControllable gate;
    gate.blockRegistration = &release;
    FakeColumn column(centre, 0);
    centre.setMainControllable(&column);
    centre.registerControllable(gate); // queued after the column, whose descriptions are in when it blocks
    ASSERT_TRUE(gate.registrationBlocked.waitOpen());
    ASSERT_TRUE(centre.isRegistering());

    column.broadcastOutputs();
    // Posts from another thread but is joined at once, which fixes its place between the outputs
    // before it and the full broadcast after it.
    std::thread([&] { column.setMute(true); }).join();
    centre.broadcastAllStates(1);
    EXPECT_EQ(recorder.size(), 0u);

    release.open();
    ASSERT_TRUE(finishRegistration(centre));
    // Four outputs, one state from setMute and four from the full broadcast make nine.
    ASSERT_TRUE(pumpUntil([&] { return recorder.size() >= 9; }));
    const auto received = recorder.get();
    ASSERT_EQ(received.size(), 9u);
    // broadcastOutputs: the four outputs in declaration order; then the setter's state; then the
    // deferred full broadcast, marked with its origin.
    const ControlAddress outputs[] = { column.volumeAddress, column.nameAddress, column.muteAddress,
                                       column.playDeniedAddress };
    // Indexes 0 to 3 hold the outputs, 4 the setter's state and 5 to 8 the full broadcast, hence
    // the offset of 5.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(received[i].state.address, outputs[i]);
        EXPECT_EQ(received[5 + i].state.address, outputs[i]);
        EXPECT_EQ(received[5 + i].state.origin, 1);
    }
    // A held state keeps the value it was posted with: index 2 is the mute from before setMute, so
    // false. The full broadcast at index 7 (5 + 2) comes after the setter and gives true.
    EXPECT_EQ(received[2].state.value, ControlValue::logic(false));
    EXPECT_EQ(received[4].state, state(column.muteAddress, ControlValue::logic(true)));
    EXPECT_EQ(received[7].state.value, ControlValue::logic(true));
}

TEST_F(StateDeliveryTest, ALaterRegistrationHoldsNothingBack)
{
    std::vector<std::unique_ptr<FakeColumn>> columns;
    startUp(columns, 1);
    Gate release;
    ProbeControllable late;
    late.blockRegistration = &release;
    centre.registerControllable(late);
    ASSERT_TRUE(late.registrationBlocked.waitOpen());

    // The gate is still closed at this point, so the state can only arrive if delivery does not
    // wait for a later registration.
    columns[0]->setMute(true);
    ASSERT_TRUE(pumpUntil([&] { return recorder.size() == 1; }));
    EXPECT_TRUE(centre.isRegistering()); // delivered while the thread still works
    release.open();
    ASSERT_TRUE(pumpUntil([&] { return !centre.isRegistering(); }));
    centre.unregisterControllable(late);
}

TEST_F(StateDeliveryTest, ListenersMayRearrangeListenersAndRemovalWaitsForTheirCall)
{
    std::vector<std::unique_ptr<FakeColumn>> columns;
    startUp(columns, 1);
    const auto mute = columns[0]->muteAddress;

    StateRecorder second;
    Rearranger rearranger(centre, second);
    centre.addStateChangeListener(rearranger);
    centre.postState(state(mute, ControlValue::logic(true)));
    centre.postState(state(mute, ControlValue::logic(false)));
    // The first state reaches the recorder and the rearranger, which puts second in its own place.
    // The second state then reaches the recorder and second, hence the counts 2 and 1 and a single
    // call of the rearranger.
    ASSERT_TRUE(pumpUntil([&] { return recorder.size() == 2 && second.size() == 1; }));
    EXPECT_EQ(rearranger.calls.load(), 1);
    EXPECT_EQ(second.get()[0].state.value, ControlValue::logic(false)); // added during the first state

    // A listener removed (from another thread) while it runs: removal returns after its call.
    auto slow = std::make_unique<SlowListener>();
    centre.addStateChangeListener(*slow);
    centre.postState(state(mute, ControlValue::logic(true)));
    // The listener must be inside its call before the remover starts; otherwise the removal would
    // have nothing to wait for and the check would pass without testing it.
    ASSERT_TRUE(slow->inside.waitOpen());
    std::atomic<bool> endedWhenRemoved { false };
    std::thread remover([&] {
        centre.removeStateChangeListener(*slow);
        // Read straight after the removal returns: had it not waited for the running call, the
        // flag could still be false.
        endedWhenRemoved.store(slow->lastCallEnded.load());
    });
    // The remover may be held up by the blocked listener, so the callback opens the gate before a
    // join can succeed.
    tarvelion::test::ThreadJoiner joinRemover(remover, [&] { slow->release.open(); });
    slow->release.open();
    remover.join();
    EXPECT_TRUE(endedWhenRemoved.load());
    slow.reset(); // gone: later states must not reach it
    centre.postState(state(mute, ControlValue::logic(false)));
    // The second recorder has now seen false, true and false; the third one shows that delivery
    // goes on after the removed listener is gone.
    ASSERT_TRUE(pumpUntil([&] { return second.size() == 3; }));
    centre.removeStateChangeListener(second);
}

TEST_F(StateDeliveryTest, TakeOverNoticesEndAfterASecondOfStillness)
{
    std::vector<std::unique_ptr<FakeColumn>> columns;
    startUp(columns, 2);
    TakeOverRecorder notices;
    centre.addTakeOverListener(notices);
    const auto a = columns[0]->volumeAddress, b = columns[1]->volumeAddress;
    columns[0]->setVolume(0.3);

    // Two posts for one address before the message thread runs: one notice, the second value.
    centre.postTakeOver(a, ControlValue::normal(0.7));
    centre.postTakeOver(a, ControlValue::normal(0.9));
    centre.postTakeOver(b, ControlValue::normal(0.0)); // b is at 0.0 already: equal values, no hint
    ASSERT_TRUE(pumpUntil([&] { return notices.notices.size() == 2; }));
    EXPECT_EQ(notices.notices[0].address, a);
    EXPECT_EQ(notices.notices[0].controllerValue, ControlValue::normal(0.9));
    EXPECT_EQ(notices.notices[0].controlValue, ControlValue::normal(0.3));
    EXPECT_EQ(notices.notices[1].controllerValue, notices.notices[1].controlValue);

    // Nothing more for a: about a second later the values are told again, equal, and the hint ends.
    ASSERT_TRUE(pumpUntil([&] { return notices.notices.size() == 3; }));
    // Both sides carry the control's own 0.3, not the controller's last 0.9: equal values are what
    // ends the hint. The reference points into the recorder's list, so it is used only before the
    // next pump, which could make the list grow.
    const auto& end = notices.notices[2];
    EXPECT_EQ(end.address, a);
    EXPECT_EQ(end.controllerValue, ControlValue::normal(0.3));
    EXPECT_EQ(end.controlValue, ControlValue::normal(0.3));
    const double waited = end.timeMs - notices.notices[0].timeMs;
    EXPECT_GE(waited, ControlCenter::takeOverHintMs - 150.0); // the framework's timers step by up to 100 ms
    // Wide upper limit, so that a busy machine does not fail the test; the lower one is the
    // tighter check.
    EXPECT_LT(waited, ControlCenter::takeOverHintMs + 4000.0);
    pump(ControlCenter::takeOverHintMs + 200); // the hint's timer is gone: nothing follows
    // Two notices at the start and one ending for a. The notice for b had equal values from the
    // outset and opened no hint, so no ending follows for it.
    EXPECT_EQ(notices.notices.size(), 3u);
    centre.removeTakeOverListener(notices);
}

TEST_F(StateDeliveryTest, TakeOverNoticesPostedOnAnotherThreadArriveNewestLastAndNeverOlder)
{
    std::vector<std::unique_ptr<FakeColumn>> columns;
    startUp(columns, 1);
    TakeOverRecorder notices;
    centre.addTakeOverListener(notices);
    const auto fader = columns[0]->volumeAddress;
    // Above the highest position posted, 1999/2000, so no position equals the control's value and
    // each posted notice shows a real difference.
    columns[0]->setVolume(1.0);
    constexpr int count = 2000;
    // Serves both for posting and for the expected last value, so the two are rounded alike and
    // can be compared for equality.
    const auto position = [](int i) { return ControlValue::normal(i / double(count)); };
    std::atomic<bool> done { false };
    std::thread controller([&] {
        for (int i = 0; i < count; ++i)
            centre.postTakeOver(fader, position(i)); // a fader moving up: one notice queued at a time
        done.store(true);
    });
    tarvelion::test::ThreadJoiner joinController(controller);
    // Delivered while the controller still moves; then the last position must arrive.
    ASSERT_TRUE(pumpUntil([&] {
        // Waits for the thread's end as well as for the last position, so that no post can follow
        // the notices examined below.
        return done.load() && !notices.notices.empty() && notices.notices.back().controllerValue == position(count - 1);
    }));
    controller.join();
    // Below the lowest position, 0, so the first notice passes the strict comparison. Strict also
    // means that a position told twice fails.
    double previous = -1.0;
    for (const auto& n : notices.notices)
    {
        EXPECT_EQ(n.address, fader);
        EXPECT_TRUE(n.onMessageThread);
        EXPECT_EQ(n.controlValue, ControlValue::normal(1.0));
        EXPECT_GT(n.controllerValue.getNormal(), previous) << "a newer position was told before an older one";
        previous = n.controllerValue.getNormal();
    }
    EXPECT_LT(notices.notices.size(), size_t(count)) << "posts between two deliveries give one notice";
    centre.removeTakeOverListener(notices);
}

TEST(CommandEchoFilter, HoldsBackOnlyEchoesOfTheRecordedValue)
{
    auto& filter = CommandEchoFilter::getInstance();
    const ControlAddress fader(2, 1, 0, 1);
    ControlCommand recorded(fader, ControlAction(ControlAction::setNormalKind, ControlValue::normal(0.5)));
    recorded.fromUser = 0;
    filter.noteCommand(recorded);
    // Same address as the recorded command: if the toggle replaced or cleared the recorded 0.5,
    // the next check would fail.
    filter.noteCommand(ControlCommand(fader, ControlAction::toggleLogicAction)); // not a recorded kind

    EXPECT_FALSE(filter.shouldSend(state(fader, ControlValue::normal(0.5))));
    // Asked a second time because holding back an echo must not use up the recorded command.
    EXPECT_FALSE(filter.shouldSend(state(fader, ControlValue::normal(0.5))));
    EXPECT_TRUE(filter.shouldSend(state(fader, ControlValue::normal(0.6)))); // forgets the command
    // The same state that was held back before 0.6 went through; with the command forgotten, it
    // counts as news and is sent.
    EXPECT_TRUE(filter.shouldSend(state(fader, ControlValue::normal(0.5))));
    EXPECT_TRUE(filter.shouldSend(state(ControlAddress(2, 2, 0, 1), ControlValue::normal(0.5))));
    // The filter is shared by the whole process, so it is deleted here to keep its recorded
    // commands out of other tests.
    CommandEchoFilter::deleteInstance();
}
