/*
 * Exercises controllables joined in a chain: a command enters at one of them and walks along the
 * next pointers until one performs it. Link counts how often it is asked and written, which shows
 * the path a walk took as well as its result. CommandOwner does the same for JUCE application
 * commands, which enter through perform and may come back through the chain. The last tests use a
 * FakeColumn to check control values, descriptions and the take-over of faders, whose notices
 * arrive on the message thread.
 */
#include "control/ControlTriggerInputControl.h"
#include "control/tests/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace control;
using namespace control::test;

namespace
{
/** A controllable of family 7 with one Logic value control of the given id, or an output only. */
class Link : public Controlled
{
public:
    Link(ControlCenter& centre, uint8_t device, uint16_t id, bool writable = true) : Controlled(nullptr, &centre)
    {
        // Family and device are set before the control is declared, and the address kept is the
        // one the declaration returns, so tests aim at exactly what was registered.
        setFamily(7, device, "Link");
        if (writable)
            address = addValueControl<LogicKind>(id, "On", "On", &Link::set, &Link::get);
        else
            address = addOutputControl<LogicKind>(id, "On", "On", &Link::get);
    }
    // Withdraws while the Link is still whole: once the base destructor runs, the override and the
    // members that set and get use are gone.
    ~Link() override { withdrawFromControlCenter(); }

    bool findControlDescription(const ControlAddress& a, ControlDescription& d) override
    {
        // Counts before passing on, so failed lookups count too; this is how the tests see which
        // links a walk visited.
        ++asked;
        return Controlled::findControlDescription(a, d);
    }

    void set(bool v)
    {
        on = v;
        ++writes;
    }
    bool get() const { return on; }

    ControlAddress address;
    bool on = false;
    int writes = 0;
    int asked = 0;
};

/** The program editor's kind: declares application commands and performs them itself. */
class CommandOwner : public Controlled
{
public:
    CommandOwner(ControlCenter& centre, bool performsItself) : Controlled(nullptr, &centre), performs(performsItself)
    {
        setFamily(40, 1, "Editor");
        // An ordinary control beside the two commands, so that the command list has something it
        // must leave out.
        addValueControl<LogicKind>(1, "Flag", "Flag", &CommandOwner::setFlag, &CommandOwner::getFlag);
        juce::ApplicationCommandInfo about(0x2001);
        about.setInfo("About", "Shows the about window", "Help", juce::ApplicationCommandInfo::isTicked);
        addApplicationCommand(about);
        juce::ApplicationCommandInfo export_(0x2002);
        export_.setInfo("Export", "Exports a video", "Video", 0);
        addApplicationCommand(export_);
    }
    ~CommandOwner() override { withdrawFromControlCenter(); }

    // Either handles the command here and records it, or hands it to the base class, which sends
    // it on as a control command.
    bool perform(const InvocationInfo& info) override
    {
        if (!performs)
            return Controlled::perform(info);
        performed.push_back(info.commandID);
        return true;
    }
    bool performCommand(const ControlCommand& command, const Modifiers& modifiers) override
    {
        // Counts each arrival, also one that is then refused, so that a command going round in
        // circles would show as a growing number.
        ++commandsSeen;
        return Controlled::performCommand(command, modifiers);
    }
    void completeCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) override { ++completions; }

    void setFlag(bool) {}
    bool getFlag() const { return false; }

    const bool performs;
    std::vector<juce::CommandID> performed;
    int commandsSeen = 0;
    int completions = 0;
};

ControlAction setLogicAction(bool v) { return ControlAction(ControlAction::setLogicKind, ControlValue::logic(v)); }
} // namespace

class ControlledTest : public ::testing::Test
{
protected:
    /** n links of family 7, devices 1.., each with control id 1 unless told otherwise. */
    std::vector<std::unique_ptr<Link>> makeChain(int n, bool ring)
    {
        // The vector owns the links, while the chain itself holds plain pointers. Returning the
        // vector does not move the objects, so the pointers stay valid as long as the caller keeps
        // it.
        std::vector<std::unique_ptr<Link>> links;
        // Link i gets device i % 250 + 1, which fits the 8-bit field, and id 1000 + i: link 2 is
        // device 3 with id 1002, link 100 is device 101 with id 1100.
        for (int i = 0; i < n; ++i)
            links.push_back(
                std::make_unique<Link>(centre, static_cast<uint8_t>(i % 250 + 1), static_cast<uint16_t>(1000 + i)));
        for (int i = 0; i + 1 < n; ++i)
            links[static_cast<size_t>(i)]->setNextControllable(links[static_cast<size_t>(i + 1)].get());
        // Closes the ring by pointing the last link at the first; n must be at least 1 here.
        if (ring)
            links.back()->setNextControllable(links.front().get());
        return links;
    }

    // Declared before the centre, so JUCE's message thread support is there before the centre is
    // built and until after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    ControlCenter centre;
    const Modifiers noModifiers;
};

TEST_F(ControlledTest, ApplicationCommandsReachTheFramework)
{
    CommandOwner owner(centre, true);
    juce::Array<juce::CommandID> ids;
    owner.getAllCommands(ids);
    EXPECT_EQ(ids, juce::Array<juce::CommandID>({ 0x2001, 0x2002 })); // only the Application space, in order

    juce::ApplicationCommandInfo info(0x2001);
    owner.getCommandInfo(0x2001, info);
    EXPECT_EQ(info.shortName, "About");
    EXPECT_EQ(info.description, "Shows the about window");
    EXPECT_EQ(info.categoryName, "Application"); // only "Video" keeps its category
    EXPECT_NE(info.flags & juce::ApplicationCommandInfo::isTicked, 0);
    owner.getCommandInfo(0x2002, info);
    EXPECT_EQ(info.categoryName, "Video");

    // For an id the owner did not declare, everything the caller had filled in must stay
    // untouched.
    juce::ApplicationCommandInfo unknown(0x3000);
    unknown.setInfo("Mine", "Kept", "Elsewhere", juce::ApplicationCommandInfo::isDisabled);
    owner.getCommandInfo(0x3000, unknown);
    EXPECT_EQ(unknown.shortName, "Mine");
    EXPECT_EQ(unknown.description, "Kept");
    EXPECT_EQ(unknown.categoryName, "Elsewhere");
    EXPECT_EQ(unknown.flags, juce::ApplicationCommandInfo::isDisabled);
    // Completion runs for each of the three requests above, the one for the unknown id included.
    EXPECT_EQ(owner.completions, 3);

    EXPECT_TRUE(owner.invokeDirectly(0x2002, false));
    EXPECT_EQ(owner.performed, std::vector<juce::CommandID> { 0x2002 });

    owner.setEnabled(false);
    // The qualified call goes around CommandOwner::perform, which would record the command and
    // return true even when disabled. The count stays 0 because the earlier invocation was handled
    // in perform and never became a control command.
    EXPECT_FALSE(owner.Controllable::perform(juce::ApplicationCommandTarget::InvocationInfo(0x2001)));
    EXPECT_EQ(owner.commandsSeen, 0);
}

TEST_F(ControlledTest, ApplicationCommandThatComesBackEndsInsteadOfLooping)
{
    // This owner leaves its commands to the chain, whose trigger invokes it again.
    CommandOwner owner(centre, false);
    EXPECT_TRUE(owner.invokeDirectly(0x2001, false));
    // One arrival for the invocation and one for the command coming back. A third would mean that
    // it was sent round again.
    EXPECT_EQ(owner.commandsSeen, 2);
}

TEST_F(ControlledTest, ChainWalkAsksEachControllableOnceAndStopsAfter101)
{
    // The family and device are those of the first link, but no link has id 9, so the walk has to
    // pass them all.
    const ControlAddress unknown(7, 1, 0, 9);
    auto ring = makeChain(3, true);
    EXPECT_FALSE(ring[0]->performCommand(ControlCommand(unknown, setLogicAction(true)), noModifiers));
    // A count of 2 would mean that the ring was walked past its starting point.
    for (const auto& link : ring)
        EXPECT_EQ(link->asked, 1);

    auto chain = makeChain(150, false);
    // chain[100] is the 101st link and the last one within reach; chain[119] has a matching
    // control but lies beyond the limit.
    const auto& at101 = *chain[100];
    const auto& at120 = *chain[119];
    EXPECT_TRUE(chain[0]->performCommand(ControlCommand(at101.address, setLogicAction(true)), noModifiers));
    EXPECT_TRUE(at101.on);
    EXPECT_FALSE(chain[0]->performCommand(ControlCommand(at120.address, setLogicAction(true)), noModifiers));
    EXPECT_FALSE(at120.on);
    // Holds for both walks: the first ended when link 100 performed the command, the second
    // stopped at the limit.
    EXPECT_EQ(chain[101]->asked, 0);
}

TEST_F(ControlledTest, DisabledAndOutputOnlyControllablesLetTheWalkGoOn)
{
    auto chain = makeChain(3, false);
    const auto target = chain[2]->address;

    // A disabled link is passed over without breaking the chain behind it, and it still answers
    // for its description, marked as not enabled.
    chain[1]->setEnabled(false);
    EXPECT_TRUE(chain[0]->performCommand(ControlCommand(target, setLogicAction(true)), noModifiers));
    EXPECT_TRUE(chain[2]->on);
    ControlDescription d;
    EXPECT_TRUE(chain[1]->findControlDescription(chain[1]->address, d));
    EXPECT_FALSE(d.enabled);
    chain[1]->setEnabled(true);

    // An output-only declaration of the same address in front does not swallow the command.
    Link outputOnly(centre, 3, 1002, false);
    outputOnly.setNextControllable(chain[2].get());
    // performOwnCommand does not walk on, so the refusal here is the output's own; performCommand
    // then finds the writable control behind it.
    EXPECT_FALSE(outputOnly.performOwnCommand(ControlCommand(target, setLogicAction(false)), noModifiers));
    EXPECT_TRUE(outputOnly.performCommand(ControlCommand(target, setLogicAction(false)), noModifiers));
    EXPECT_FALSE(chain[2]->on);
    // One write for switching on and one for switching off; the refused attempt left no trace.
    EXPECT_EQ(chain[2]->writes, 2);

    // With nobody behind it the same command fails, which shows that the success above came from
    // the chain.
    outputOnly.setNextControllable(nullptr);
    EXPECT_FALSE(outputOnly.performCommand(ControlCommand(target, setLogicAction(true)), noModifiers));
    EXPECT_FALSE(outputOnly.on);
}

TEST_F(ControlledTest, ControlsAnswerTheirValues)
{
    FakeColumn column(centre, 0);
    ControlValue value;
    ASSERT_TRUE(column.getControlValue(column.playDeniedAddress, value)); // a reported command reads as Trigger
    EXPECT_TRUE(value.isTrigger());
    // The address can be read but not commanded: it only reports, so a command sent to it finds no
    // taker.
    EXPECT_FALSE(
        column.performCommand(ControlCommand(column.playDeniedAddress, ControlAction::triggerAction), noModifiers));
    ASSERT_TRUE(column.getControlValue(column.clearAddress, value)); // a Trigger input reads as Trigger too
    EXPECT_TRUE(value.isTrigger());
    ASSERT_TRUE(column.getControlValue(column.nameAddress, value));
    EXPECT_EQ(value, ControlValue::string("Column 1"));

    ControlDescription d;
    ASSERT_TRUE(column.findControlDescription(column.muteAddress, d));
    EXPECT_EQ(d.owner, "Column");
    EXPECT_EQ(d.name, "ColumnMute");
    EXPECT_EQ(d.direction, ControlDirection::InOut);
    EXPECT_EQ(d.type, ControlValue::logicType);
    EXPECT_EQ(column.getNumControls(), 5);

    EXPECT_TRUE(column.performCommand(ControlCommand(column.clearAddress, ControlAction::triggerAction), noModifiers));
    EXPECT_TRUE(
        column.performCommand(ControlCommand(column.muteAddress, ControlAction::toggleLogicAction), noModifiers));
    EXPECT_TRUE(column.isMuted());
    EXPECT_EQ(column.clears.load(), 1);

    // The control carries its whole command with it. Even an invalid value sets it off, and the
    // mute that was just toggled on is switched off by the stored false.
    const core::Ref<InputControl> stored(
        new ControlTriggerInputControl(column, ControlCommand(column.muteAddress, setLogicAction(false))));
    stored->setValue(ControlValue());
    EXPECT_FALSE(column.isMuted());
}

TEST_F(ControlledTest, FadersFollowTheTakeOverRule)
{
    FakeColumn column(centre, 0);
    centre.setFirstCommandTarget(&column); // the notice reads the fader's value along the chain
    const auto fader = column.volumeAddress;
    // The tag marks a run of movements: commands with the same tag are judged together, and a new
    // tag starts afresh.
    const auto takeOver = [&](double v, int32_t tag) {
        return command(fader, ControlAction(ControlAction::setNormalTakeOverKind, ControlValue::normal(v), tag),
                       CommandOrigin::midiController);
    };
    column.setVolume(0.2);
    ASSERT_TRUE(centre.isTakeOverBypassed());
    EXPECT_TRUE(column.performCommand(takeOver(0.8, 1), noModifiers));
    EXPECT_DOUBLE_EQ(column.getVolume(), 0.8); // bypassed: set at once

    centre.enableTakeOver();
    TakeOverRecorder notices;
    centre.addTakeOverListener(notices);
    column.setVolume(0.2);
    // Prepares the state for this fader before the first movement arrives, with the volume already
    // at 0.2.
    centre.ensureTakeOverState(fader);

    // The command counts as performed although the volume does not move: it was dealt with by
    // holding it.
    EXPECT_TRUE(column.performCommand(takeOver(0.8, 7), noModifiers)); // a new run, far away: held
    EXPECT_DOUBLE_EQ(column.getVolume(), 0.2);
    // The notice is delivered later on the message thread, so messages have to be pumped before it
    // can be checked.
    ASSERT_TRUE(pumpUntil([&] { return !notices.notices.empty(); }));
    EXPECT_EQ(notices.notices[0].controllerValue, ControlValue::normal(0.8));
    EXPECT_EQ(notices.notices[0].controlValue, ControlValue::normal(0.2));
    EXPECT_TRUE(notices.notices[0].onMessageThread);

    EXPECT_TRUE(column.performCommand(takeOver(0.1, 7), noModifiers)); // passed 0.2 since 0.8: taken over
    EXPECT_DOUBLE_EQ(column.getVolume(), 0.1);

    // Tag 99 begins a new run, so the hold on the fader won by tag 7 does not help. The distance
    // of 0.005 is below 1/128, about 0.0078, and that alone is enough.
    column.setVolume(0.2);
    EXPECT_TRUE(column.performCommand(takeOver(0.205, 99), noModifiers)); // within 1/128: taken at once
    EXPECT_DOUBLE_EQ(column.getVolume(), 0.205);
    // The recorder is a local object and the centre outlives it, so it has to be removed before
    // the test returns.
    centre.removeTakeOverListener(notices);
}
