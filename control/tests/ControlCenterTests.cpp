#include "control/tests/ControlTestSupport.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace control;
using namespace control::test;

namespace
{
/** The main controllable of the application commands: performs them itself, noting the thread. */
class Editor : public Controlled
{
public:
    static constexpr juce::CommandID about = 0x2001, install = 0x2002;

    explicit Editor(ControlCenter& centre) : Controlled(nullptr, &centre)
    {
        setFamily(40, 1, "Editor");
        for (const auto id : { about, install })
        {
            juce::ApplicationCommandInfo info(id);
            info.setInfo(id == about ? "About" : "InstallPlugIn", "", "Application", 0);
            addApplicationCommand(info);
        }
    }
    ~Editor() override { withdrawFromControlCenter(); }

    bool perform(const InvocationInfo& info) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        performed.push_back({ info.commandID, juce::MessageManager::existsAndIsCurrentThread() });
        return true;
    }
    std::vector<std::pair<juce::CommandID, bool>> getPerformed()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return performed;
    }

private:
    std::mutex lock;
    std::vector<std::pair<juce::CommandID, bool>> performed; // (id, on the message thread)
};

struct RefusalLog final : ControlCenter::RefusedCommandListener
{
    void commandRefused(const ControlCommand& c, const juce::String& reason) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        refused.push_back({ c, reason });
    }
    size_t size()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return refused.size();
    }
    std::mutex lock;
    std::vector<std::pair<ControlCommand, juce::String>> refused;
};

struct RegisteredFlag final : ControlCenter::RegisterControllableListener
{
    void controllablesRegistered() override
    {
        ++calls;
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    }
    int calls = 0;
    bool onMessageThread = false;
};

ControlAction centreSetLogic(bool v) { return ControlAction(ControlAction::setLogicKind, ControlValue::logic(v)); }

/** Runs f on a thread of its own and waits for it. */
template <typename F>
void onOtherThread(F&& f)
{
    std::thread thread(std::forward<F>(f));
    thread.join();
}
} // namespace

class ControlCenterTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    ControlCenter centre;
    const Modifiers noModifiers;
};

TEST_F(ControlCenterTest, DispatchesEachSpaceToItsOwner)
{
    FakeColumn column(centre, 0);
    EXPECT_FALSE(centre.performCommand(command(column.muteAddress, centreSetLogic(true)), noModifiers)); // no main yet

    centre.setMainControllable(&column);
    EXPECT_TRUE(centre.performCommand(command(column.muteAddress, centreSetLogic(true)), noModifiers));
    EXPECT_TRUE(column.isMuted());

    centre.defineModifier(1, "ShiftLogic", "Shift Logic ", ControlValue::logicType);
    EXPECT_TRUE(
        centre.performCommand(command(ControlAddress(Channel<Mod>(1)), ControlAction::toggleLogicAction), noModifiers));
    EXPECT_EQ(centre.getModifierValue(1), ControlValue::logic(true));
    centre.resetModifier(1);
    EXPECT_EQ(centre.getModifierValue(1), ControlValue::logic(false));

    for (const auto& address : { ControlAddress(), ControlAddress(Channel<Cat>(1), Channel<Cmd>(2)) })
        EXPECT_FALSE(centre.performCommand(command(address, ControlAction::triggerAction), noModifiers));
    ASSERT_TRUE(finishRegistration(centre));
}

TEST_F(ControlCenterTest, ApplicationCommandsGoToTheFirstCommandTarget)
{
    Editor editor(centre);
    centre.setFirstCommandTarget(&editor); // in no registry
    EXPECT_TRUE(centre.performCommand(
        command(ControlAddress(Channel<App>(Editor::about)), ControlAction::triggerAction), noModifiers));
    ASSERT_EQ(editor.getPerformed().size(), 1u);
    EXPECT_EQ(editor.getPerformed()[0].first, Editor::about);

    // Issued on another thread (a trusted one here), it runs on the message thread.
    onOtherThread([&] {
        EXPECT_TRUE(centre.performCommand(
            command(ControlAddress(Channel<App>(Editor::install)), ControlAction::triggerAction), noModifiers));
    });
    EXPECT_EQ(editor.getPerformed().size(), 1u); // not yet: queued for the message thread
    ASSERT_TRUE(pumpUntil([&] { return editor.getPerformed().size() == 2; }));
    EXPECT_EQ(editor.getPerformed()[1], std::make_pair(Editor::install, true));
}

TEST_F(ControlCenterTest, RestrictedOriginsReachOnlyControlsModifiersAndAllowedCommands)
{
    Editor editor(centre);
    FakeColumn column(centre, 0, &editor);
    centre.setMainControllable(&column);
    centre.defineModifier(1, "ShiftLogic", "Shift Logic ", ControlValue::logicType);
    centre.defineRegister(1, "Page", "Page", ControlValue::integerType);
    centre.allowApplicationCommand(Editor::about);
    RefusalLog refusals;
    centre.addRefusedCommandListener(refusals);
    ASSERT_TRUE(finishRegistration(centre));

    const auto app = [](juce::CommandID id) { return ControlAddress(Channel<App>(static_cast<uint32_t>(id))); };
    const ControlAddress shift(Channel<Mod>(1)), page(Channel<Reg>(1));
    const auto incPage = ControlAction(ControlAction::addIntegerKind, ControlValue::integer(1));

    struct Case
    {
        CommandOrigin origin;
        ControlAddress address;
        ControlAction action;
        bool performed;
    };
    const Case cases[] = {
        { CommandOrigin::remoteClient, column.muteAddress, ControlAction::toggleLogicAction, true },
        { CommandOrigin::midiController, shift, ControlAction::toggleLogicAction, true },
        { CommandOrigin::remoteClient, app(Editor::install), ControlAction::triggerAction, false },
        { CommandOrigin::midiController, app(Editor::install), ControlAction::triggerAction, false },
        { CommandOrigin::keyboard, app(Editor::install), ControlAction::triggerAction, false },
        { CommandOrigin::unspecified, app(Editor::install), ControlAction::triggerAction, false },
        { CommandOrigin::remoteClient, page, incPage, false },
        { CommandOrigin::remoteClient, app(Editor::about), ControlAction::triggerAction, true },
        { CommandOrigin::userInterface, app(Editor::install), ControlAction::triggerAction, true },
        { CommandOrigin::script, page, incPage, true },
    };
    size_t expectedRefusals = 0, expectedInstalls = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(getOriginName(c.origin)) + " " + c.address.toString());
        // From a thread of its own, as the remote server and the MIDI input would send it.
        onOtherThread([&] {
            EXPECT_EQ(centre.performCommand(command(c.address, c.action, c.origin), noModifiers), c.performed);
        });
        if (!c.performed)
            ++expectedRefusals;
        else if (c.address == app(Editor::install))
            ++expectedInstalls;
        EXPECT_EQ(refusals.size(), expectedRefusals);
    }

    // The refused command is reported with what it was; allowed application commands ran on the
    // message thread, and the refused ones never ran.
    ASSERT_FALSE(refusals.refused.empty());
    EXPECT_EQ(refusals.refused[0].first, command(app(Editor::install), ControlAction::triggerAction));
    EXPECT_EQ(refusals.refused[0].first.origin, CommandOrigin::remoteClient);
    ASSERT_TRUE(pumpUntil([&] { return editor.getPerformed().size() == 1 + expectedInstalls; }));
    for (const auto& [id, onMessageThread] : editor.getPerformed())
        EXPECT_TRUE(onMessageThread);
    EXPECT_EQ(editor.getPerformed()[0].first, Editor::about);
    EXPECT_TRUE(column.isMuted());
    EXPECT_EQ(centre.getModifierValue(1), ControlValue::logic(true));
    EXPECT_EQ(centre.getRegisterValue(1), ControlValue::integer(1)); // only the script's step
    centre.removeRefusedCommandListener(refusals);
}

TEST_F(ControlCenterTest, AnswersQuestionsAboutRegisteredControls)
{
    ProbeControllable probe;
    ControlDescription d;
    d.address = ControlAddress(2, 1, 0, 4);
    d.name = "ColumnMute";
    d.label = "Mute";
    d.owner = "Column";
    d.category = "Mixer";
    d.type = ControlValue::logicType;
    d.alertSound = false;
    probe.describe(d);
    for (uint16_t id = 10; id < 19; ++id)
        probe.describe(ControlAddress(2, 1, 0, id), "Other" + juce::String(id), "Column");
    centre.defineModifier(1, "ShiftLogic", "Shift Logic ", ControlValue::logicType);
    centre.setMainControllable(&probe);
    ASSERT_TRUE(finishRegistration(centre));

    EXPECT_EQ(centre.getNumControls(), 11);
    ControlDescription first;
    ASSERT_TRUE(centre.getControlDescription(0, first));
    EXPECT_EQ(first.owner, "Modifiers");
    ASSERT_TRUE(centre.getControlDescription(1, first));
    EXPECT_EQ(first.name, "ColumnMute");
    EXPECT_FALSE(centre.getControlDescription(11, first));

    const ControlAddress allColumns(2, Channel<Dev>::All, 0, 4);
    ControlDescription found;
    ASSERT_TRUE(centre.findControlDescription(allColumns, found));
    EXPECT_EQ(found.name, "ColumnMute");
    EXPECT_EQ(found.address, allColumns); // keeps the device asked for
    EXPECT_EQ(centre.getControlCategory(allColumns), "Mixer");
    EXPECT_EQ(centre.getControlValueType(d.address), ControlValue::logicType);
    EXPECT_EQ(centre.getControlDisplayName(d.address), "Mute");
    EXPECT_EQ(centre.getControlDisplayName(ControlAddress(2, 1, 0, 10)), "Other10");
    EXPECT_FALSE(centre.hasAlertSound(d.address));
    EXPECT_EQ(centre.getOwnerName(d.address), "Column");

    const ControlAddress nobody(9, 9, 0, 9);
    EXPECT_EQ(centre.getControlValueType(nobody), -1);
    EXPECT_EQ(centre.getControlName(nobody), "");
    EXPECT_EQ(centre.getOwnerName(nobody), "[nil]");
    EXPECT_EQ(centre.getOwnerName(allColumns), "[nil]"); // exactly this address
    EXPECT_EQ(centre.getModifierAddresses(), juce::Array<ControlAddress>({ ControlAddress(Channel<Mod>(1)) }));
    EXPECT_TRUE(centre.getRegisterAddresses().isEmpty());
}

TEST_F(ControlCenterTest, ValueWalksStopAfter101AndAtTheCentre)
{
    ProbeControllable ring[3];
    for (int i = 0; i < 3; ++i)
        ring[i].next = &ring[(i + 1) % 3];
    centre.setFirstCommandTarget(&ring[0]);
    ControlValue value;
    EXPECT_FALSE(centre.getControlValue(ControlAddress(9, 9, 0, 9), value));
    EXPECT_EQ(ring[0].valuesAsked + ring[1].valuesAsked + ring[2].valuesAsked, ControlCenter::maxChainLength);

    // A chain that leads back to the centre ends there instead of walking again.
    ring[1].next = &centre;
    EXPECT_FALSE(centre.getControlValue(ControlAddress(9, 9, 0, 9), value));
    EXPECT_FALSE(centre.isEnabled(ControlAddress(9, 9, 0, 9)));

    // A disabled controllable fills the value but answers false.
    ring[1].describe(ControlAddress(2, 2, 0, 4), "ColumnMute", "Column");
    ring[1].setEnabled(false);
    value = ControlValue::integer(3);
    EXPECT_FALSE(centre.getControlValue(ControlAddress(2, 2, 0, 4), value));
    EXPECT_EQ(value, ControlValue::logic(true));
    EXPECT_FALSE(centre.isEnabled(ControlAddress(2, 2, 0, 4)));
    ring[1].setEnabled(true);
    EXPECT_TRUE(centre.isEnabled(ControlAddress(2, 2, 0, 4)));
    centre.setFirstCommandTarget(nullptr);
}

TEST_F(ControlCenterTest, RegistrationRunsOnItsOwnThreadOncePerControllable)
{
    EXPECT_TRUE(pumpUntil([] { return hasThreadNamed(ControlCenter::stateOutThreadName); })); // named once it runs
    RegisteredFlag early, late, lasting, marker;
    centre.callWhenRegistered(early); // nothing registering: at once
    EXPECT_EQ(early.calls, 1);
    // A lasting listener hears the end of every run from now on, not of one that is over.
    centre.addLastingRegistrationListener(lasting);
    centre.addLastingRegistrationListener(lasting); // twice: told once
    centre.addLastingRegistrationListener(marker);
    // Withdrawn on every way out: the centre outlives them.
    struct Withdraw
    {
        ControlCenter& centre;
        RegisteredFlag& first;
        RegisteredFlag& second;
        ~Withdraw()
        {
            centre.removeRegistrationListener(first);
            centre.removeRegistrationListener(second);
        }
    } withdraw { centre, lasting, marker };
    EXPECT_EQ(lasting.calls, 0);

    Gate release;
    ProbeControllable gate;
    gate.blockRegistration = &release;
    FakeColumn column(centre, 0);
    centre.registerControllable(gate);
    centre.registerControllable(column);
    centre.registerControllable(column); // twice: appears once
    ASSERT_TRUE(gate.registrationBlocked.waitOpen());
    EXPECT_TRUE(centre.isRegistering());
    EXPECT_TRUE(hasThreadNamed(ControlCenter::registrationThreadName));

    centre.callWhenRegistered(late);
    EXPECT_EQ(late.calls, 0);
    release.open();
    ASSERT_TRUE(finishRegistration(centre));
    ASSERT_TRUE(pumpUntil([&] { return late.calls == 1 && marker.calls == 1; }));
    EXPECT_TRUE(late.onMessageThread);
    EXPECT_EQ(lasting.calls, 1);
    EXPECT_TRUE(lasting.onMessageThread);
    EXPECT_EQ(centre.getNumControls(), column.getNumControls());
    EXPECT_EQ(gate.numControlsAsked.load(), 1);

    // A controllable registered after start-up runs the thread again, which ends by itself.
    FakeColumn second(centre, 1);
    centre.registerControllable(second);
    centre.registerControllable(column);
    ASSERT_TRUE(pumpUntil([&] { return !centre.isRegistering(); }));
    EXPECT_EQ(centre.getNumControls(), 2 * column.getNumControls());
    // Its end reaches the lasting listeners; the waiting one was told once and is gone.
    ASSERT_TRUE(pumpUntil([&] { return lasting.calls == 2 && marker.calls == 2; }));
    EXPECT_EQ(late.calls, 1);

    // A removed lasting listener hears no more runs.
    centre.removeRegistrationListener(lasting);
    FakeColumn third(centre, 2);
    centre.registerControllable(third);
    ASSERT_TRUE(pumpUntil([&] { return marker.calls == 3; }));
    EXPECT_EQ(lasting.calls, 2);
}

TEST_F(ControlCenterTest, RegisteredApplicationCommandsReachTheCommandManager)
{
    Editor editor(centre);
    centre.registerControllable(editor);
    ASSERT_TRUE(finishRegistration(centre));
    const auto* about = centre.getCommandManager().getCommandForID(Editor::about);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->shortName, "About");
    EXPECT_EQ(about->categoryName, "Application");
    EXPECT_NE(centre.getCommandManager().getCommandForID(Editor::install), nullptr);
}

TEST_F(ControlCenterTest, WithdrawnControllablesAreNeverReachedAgain)
{
    // Withdrawn while still queued: the registration thread never asks it.
    Gate release;
    ProbeControllable gate, queued;
    gate.blockRegistration = &release;
    centre.registerControllable(gate);
    centre.registerControllable(queued);
    ASSERT_TRUE(gate.registrationBlocked.waitOpen());
    centre.unregisterControllable(queued);
    release.open();
    ASSERT_TRUE(finishRegistration(centre));
    EXPECT_EQ(queued.numControlsAsked.load(), 0);

    // Deleted while another thread keeps sending commands through the chain to it.
    auto session = std::make_unique<FakeSession>(centre);
    auto column = std::make_unique<FakeColumn>(centre, 0);
    session->setNextControllable(column.get());
    centre.setMainControllable(session.get());
    centre.registerControllable(*column);
    ASSERT_TRUE(pumpUntil([&] { return !centre.isRegistering(); }));

    const auto mute = column->muteAddress;
    std::atomic<bool> stop { false }, withdrawn { false };
    std::atomic<int> performed { 0 }, sentAfterWithdrawal { 0 }, performedAfterWithdrawal { 0 };
    std::thread sender([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            const bool after = withdrawn.load(); // read before the command starts
            ControlValue value;
            const bool done = centre.performCommand(
                command(mute, centreSetLogic(i % 2 == 0), CommandOrigin::remoteClient), noModifiers);
            centre.getControlValue(mute, value);
            if (done)
                ++performed;
            if (after)
            {
                ++sentAfterWithdrawal;
                performedAfterWithdrawal += done ? 1 : 0;
            }
        }
    });
    tarvelion::test::ThreadJoiner joinSender(sender, [&] { stop.store(true); });
    ASSERT_TRUE(pumpUntil([&] { return performed.load() > 50; }));
    ControlDescription d;
    ASSERT_TRUE(centre.findControlDescription(mute, d)); // looked up while registered, then withdrawn

    session->setNextControllable(nullptr); // unlinked by its owner, then withdrawn and deleted
    column.reset();
    withdrawn.store(true);
    EXPECT_FALSE(centre.findControlDescription(mute, d));
    EXPECT_TRUE(pumpUntil([&] { return sentAfterWithdrawal.load() > 50; }));
    stop.store(true);
    sender.join();
    EXPECT_EQ(performedAfterWithdrawal.load(), 0);

    session.reset();
    EXPECT_EQ(centre.getMainControllable(), nullptr);
    EXPECT_EQ(centre.getNumControls(), 0);
}

TEST_F(ControlCenterTest, ApplicationCommandsFromSeveralThreadsAtOnceAllRunOnTheMessageThread)
{
    Editor editor(centre);
    centre.setFirstCommandTarget(&editor);
    constexpr int perThread = 200;
    std::atomic<int> issued { 0 };
    auto issue = [&](juce::CommandID id) {
        for (int i = 0; i < perThread; ++i)
        {
            EXPECT_TRUE(centre.performCommand(
                command(ControlAddress(Channel<App>(static_cast<uint32_t>(id))), ControlAction::triggerAction),
                noModifiers));
            ++issued;
        }
    };
    std::thread first(issue, Editor::about), second(issue, Editor::install);
    tarvelion::test::ThreadJoiner joinFirst(first);
    tarvelion::test::ThreadJoiner joinSecond(second);
    // The message thread runs what has arrived while both threads still issue.
    EXPECT_TRUE(pumpUntil([&] { return issued.load() == 2 * perThread; }));
    first.join();
    second.join();
    ASSERT_TRUE(pumpUntil([&] { return editor.getPerformed().size() >= 2 * perThread; }));
    pump(3 * realtime::AudioToMessageRelay::intervalMs);
    const auto performed = editor.getPerformed();
    ASSERT_EQ(performed.size(), size_t(2 * perThread)) << "each command runs once";
    int abouts = 0;
    for (const auto& [id, onMessageThread] : performed)
    {
        EXPECT_TRUE(onMessageThread);
        abouts += id == Editor::about ? 1 : 0;
    }
    EXPECT_EQ(abouts, perThread);
    centre.setFirstCommandTarget(nullptr);
}

TEST_F(ControlCenterTest, RefusalsOnSeveralThreadsAtOnceAllArriveAndRemovalWaitsForTheRunningCall)
{
    centre.defineRegister(1, "Page", "Page", ControlValue::integerType);
    const auto refused =
        command(ControlAddress(Channel<Reg>(1)), ControlAction(ControlAction::addIntegerKind, ControlValue::integer(1)),
                CommandOrigin::remoteClient);
    RefusalLog log;
    centre.addRefusedCommandListener(log);
    constexpr int perThread = 50;
    auto send = [&] {
        for (int i = 0; i < perThread; ++i)
            EXPECT_FALSE(centre.performCommand(refused, noModifiers));
    };
    std::thread first(send), second(send);
    first.join();
    second.join();
    EXPECT_EQ(log.size(), size_t(2 * perThread));

    // A listener removed on one thread while a refusal runs inside it on another:
    // the removal returns after that call, and the next refusal does not reach it.
    struct Blocking final : ControlCenter::RefusedCommandListener, FirstCallBlocker
    {
        void commandRefused(const ControlCommand&, const juce::String&) override { call(); }
    } blocking;
    centre.addRefusedCommandListener(blocking);
    std::thread sender([&] { centre.performCommand(refused, noModifiers); });
    tarvelion::test::ThreadJoiner joinSender(sender, [&] { blocking.release.open(); });
    ASSERT_TRUE(blocking.inside.waitOpen());
    std::atomic<bool> endedWhenRemoved { false };
    std::thread remover([&] {
        centre.removeRefusedCommandListener(blocking);
        endedWhenRemoved.store(blocking.lastCallEnded.load());
    });
    tarvelion::test::ThreadJoiner joinRemover(remover, [&] { blocking.release.open(); });
    blocking.release.open();
    remover.join();
    sender.join();
    EXPECT_TRUE(endedWhenRemoved.load());
    centre.performCommand(refused, noModifiers);
    EXPECT_EQ(blocking.calls.load(), 1);
    EXPECT_EQ(log.size(), size_t(2 * perThread + 2));
    EXPECT_EQ(centre.getRegisterValue(1), ControlValue::integer(0));
    centre.removeRefusedCommandListener(log);
}
