// The control framework end to end, with a real message loop on the test thread: a session and
// eight mixer columns registered at start-up, commands through their aliases from a controller's
// thread, states to a listener, and a fader's take-over notices.

#include "control/AliasTable.h"
#include "control/tests/ControlTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace control;
using namespace control::test;

namespace
{
struct HarnessRegisteredFlag final : ControlCenter::RegisterControllableListener
{
    void controllablesRegistered() override { ++calls; }
    int calls = 0;
};

/** A column that counts how often the chain walk asks it. */
class CountingColumn final : public FakeColumn
{
public:
    using FakeColumn::FakeColumn;
    bool findControlDescription(const ControlAddress& address, ControlDescription& d) override
    {
        ++asked;
        return FakeColumn::findControlDescription(address, d);
    }
    std::atomic<int> asked { 0 };
};
} // namespace

class ControlFrameworkHarness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        centre.addStateChangeListener(states);
        for (int i = 0; i < 8; ++i)
            columns.push_back(std::make_unique<FakeColumn>(centre, i));
        session.setNextControllable(columns[0].get());
        for (size_t i = 0; i + 1 < columns.size(); ++i)
            columns[i]->setNextControllable(columns[i + 1].get());
    }

    void TearDown() override { centre.removeStateChangeListener(states); }

    /** Every state of the address that the listener received, in order. */
    std::vector<StateRecorder::Received> statesOf(const ControlAddress& address) const
    {
        std::vector<StateRecorder::Received> out;
        for (const auto& r : states.get())
            if (r.state.address == address)
                out.push_back(r);
        return out;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ControlCenter centre;
    StateRecorder states;
    FakeSession session { centre };
    std::vector<std::unique_ptr<FakeColumn>> columns;
    const Modifiers noModifiers;
};

TEST_F(ControlFrameworkHarness, ColumnMuteByAliasFromAControllerThread)
{
    // Start-up: the session heads the chain, the columns follow; a slow controllable at the end of
    // the queue keeps the registration thread busy while states are posted.
    Gate release;
    ProbeControllable slow;
    slow.blockRegistration = &release;
    centre.setMainControllable(&session);
    for (auto& column : columns)
        centre.registerControllable(*column);
    centre.registerControllable(slow);
    ASSERT_TRUE(slow.registrationBlocked.waitOpen());
    HarnessRegisteredFlag registered;
    centre.callWhenRegistered(registered);

    const auto thirdMute = columns[2]->muteAddress;
    columns[2]->setMute(true); // posted during the registration
    session.broadcastOutputs();
    EXPECT_EQ(states.size(), 0u);
    release.open();
    ASSERT_TRUE(finishRegistration(centre));
    ASSERT_TRUE(pumpUntil([&] { return registered.calls == 1; }));
    ASSERT_TRUE(pumpUntil([&] {
        return states.has(thirdMute, ControlValue::logic(true))
               && states.has(session.tempoAddress, ControlValue::real(120.0));
    }));

    // The alias table made from the control centre resolves the column's mute.
    AliasTable aliases;
    aliases.registerControllable(centre);
    ControlAddress mute;
    ASSERT_TRUE(aliases.translate("fam(Column)[0x4].ColumnMute", mute));
    EXPECT_EQ(mute, columns[3]->muteAddress);
    ControlAddress tempo;
    ASSERT_TRUE(aliases.translate("fam(Session)[0x1].SessionTempo", tempo));
    EXPECT_EQ(tempo, session.tempoAddress);

    // A MIDI controller's thread sends it: the setter runs on that thread, the states arrive in
    // posting order on the state-out thread.
    constexpr int toggles = 21;
    juce::Thread::ThreadID midiThread = nullptr;
    int performed = 0;
    std::thread midi([&] {
        midiThread = juce::Thread::getCurrentThreadId();
        for (int i = 0; i < toggles; ++i)
            performed +=
                centre.performCommand(command(mute, ControlAction::toggleLogicAction, CommandOrigin::midiController),
                                      noModifiers)
                    ? 1
                    : 0;
    });
    tarvelion::test::ThreadJoiner joinMidi(midi);
    midi.join();
    EXPECT_EQ(performed, toggles);
    EXPECT_TRUE(columns[3]->isMuted());
    EXPECT_EQ(columns[3]->muteSetterThread.load(), midiThread);
    EXPECT_EQ(columns[3]->muteWrites.load(), toggles);
    EXPECT_FALSE(columns[4]->isMuted());

    ASSERT_TRUE(pumpUntil([&] { return statesOf(mute).size() == size_t(toggles); }));
    const auto received = statesOf(mute);
    for (int i = 0; i < toggles; ++i)
    {
        EXPECT_EQ(received[size_t(i)].state.value, ControlValue::logic(i % 2 == 0));
        EXPECT_EQ(received[size_t(i)].threadName, ControlCenter::stateOutThreadName);
    }
}

TEST_F(ControlFrameworkHarness, RingChainStopsAfter101Controllables)
{
    std::vector<std::unique_ptr<CountingColumn>> ring;
    for (int i = 0; i < 150; ++i)
        ring.push_back(std::make_unique<CountingColumn>(centre, i));
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i]->setNextControllable(ring[(i + 1) % ring.size()].get());
    centre.setFirstCommandTarget(ring[0].get());

    const ControlAddress nobodys(2, 1, 0, 999);
    EXPECT_FALSE(centre.performCommand(command(nobodys, ControlAction::triggerAction), noModifiers));
    int asked = 0;
    for (const auto& c : ring)
        asked += c->asked.load();
    EXPECT_EQ(asked, ControlCenter::maxChainLength);
    EXPECT_EQ(ring[101]->asked.load(), 0);

    // Declared by the 120th: out of reach.
    EXPECT_FALSE(centre.performCommand(command(ring[119]->muteAddress, ControlAction::toggleLogicAction), noModifiers));
    EXPECT_FALSE(ring[119]->isMuted());
    EXPECT_TRUE(centre.performCommand(command(ring[100]->muteAddress, ControlAction::toggleLogicAction), noModifiers));
    EXPECT_TRUE(ring[100]->isMuted());
    for (auto& c : ring)
        c->setNextControllable(nullptr);
}

TEST_F(ControlFrameworkHarness, FaderTakeOverNoticeEndsAboutOneSecondLater)
{
    centre.setMainControllable(&session);
    for (auto& column : columns)
        centre.registerControllable(*column);
    ASSERT_TRUE(finishRegistration(centre));
    centre.enableTakeOver();
    TakeOverRecorder notices;
    centre.addTakeOverListener(notices);

    auto& column = *columns[3];
    column.setVolume(0.2);
    AliasTable aliases;
    aliases.registerControllable(centre);
    ControlAddress volume;
    ASSERT_TRUE(aliases.translate("fam(Column)[0x4].ColumnVolume", volume));

    // The controller's fader is at 0.8 and starts a new run of moves: the control stays at 0.2.
    // The notice's second runs from the move, which may reach the message thread late on a busy
    // machine, so the gap is measured from the move.
    const double moved = juce::Time::getMillisecondCounterHiRes();
    std::thread midi([&] {
        const ControlAction move(ControlAction::setNormalTakeOverKind, ControlValue::normal(0.8), 5);
        EXPECT_TRUE(centre.performCommand(command(volume, move, CommandOrigin::midiController), noModifiers));
    });
    midi.join();
    EXPECT_DOUBLE_EQ(column.getVolume(), 0.2);

    ASSERT_TRUE(pumpUntil([&] { return notices.notices.size() == 2; }));
    const auto& hint = notices.notices[0];
    const auto& end = notices.notices[1];
    EXPECT_EQ(hint.address, volume);
    EXPECT_EQ(hint.controllerValue, ControlValue::normal(0.8));
    EXPECT_EQ(hint.controlValue, ControlValue::normal(0.2));
    EXPECT_TRUE(hint.onMessageThread);
    EXPECT_EQ(end.address, volume);
    EXPECT_EQ(end.controllerValue, ControlValue::normal(0.2));
    EXPECT_EQ(end.controlValue, ControlValue::normal(0.2));
    EXPECT_TRUE(end.onMessageThread);
    // About a second: the framework's timers count down in steps of up to 100 ms.
    const double gap = end.timeMs - moved;
    EXPECT_GE(gap, ControlCenter::takeOverHintMs - 150.0);
    EXPECT_LE(gap, 5000.0);
    centre.removeTakeOverListener(notices);
}

TEST_F(ControlFrameworkHarness, AResetTakeOverStateMakesTheFaderBePickedUpAgain)
{
    centre.setMainControllable(&session);
    for (auto& column : columns)
        centre.registerControllable(*column);
    ASSERT_TRUE(finishRegistration(centre));
    centre.enableTakeOver();

    // A run of moves (tag 5) from 0.3 to 0.7 crosses the fader's 0.5 and takes it, unless the run was
    // reset in between: then only a move within reach of 0.5 would.
    for (const bool reset : { false, true })
    {
        SCOPED_TRACE(reset);
        auto& column = *columns[reset ? 1 : 0];
        column.setVolume(0.5);
        const auto move = [&](double to) {
            const ControlAction action(ControlAction::setNormalTakeOverKind, ControlValue::normal(to), 5);
            centre.performCommand(command(column.volumeAddress, action, CommandOrigin::midiController), noModifiers);
        };
        move(0.3);
        EXPECT_DOUBLE_EQ(column.getVolume(), 0.5);
        if (reset)
            centre.resetTakeOverState(column.volumeAddress);
        move(0.7);
        EXPECT_DOUBLE_EQ(column.getVolume(), reset ? 0.5 : 0.7);
    }
}
