/*
 * Checks how action triggers turn pin values into control commands, and how command sinks, sources
 * and kind pins behave around them. Most tests wire a trigger to a recording sink, set input pins
 * by text and inspect the commands that arrive. Setting the prototype emits a command itself, so
 * the fixture discards that one before a test starts counting.
 */
#include "control/ActionTrigger.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace control
{
namespace
{
/** A sink at the end of a trigger's output that records every command it is handed. */
struct CommandRecorder
{
    // The handler keeps the address of this object, so a recorder must stay where it was built;
    // WiredTrigger holds it as a member for that reason. The sink already exists here because
    // member initializers run before the constructor's body.
    CommandRecorder() { sink->setCommandHandler(&CommandRecorder::record, this); }
    // Static because the handler is a plain function with a context pointer, through which the
    // recorder is recovered.
    static void record(const ControlCommand& command, void* self)
    {
        static_cast<CommandRecorder*>(self)->commands.push_back(command);
    }

    core::Ref<CommandSink> sink { new CommandSink() };
    std::vector<ControlCommand> commands;
};

ControlCommand actionTriggerPrototype(int32_t takeOverState = 0)
{
    ControlCommand command;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(command.address.fromString("@ctl[0x7][0x1][][0x1]"));
    command.action.setTakeOverState(takeOverState);
    return command;
}

/** A trigger wired to a recorder with the prototype set (which emits once), then cleared. */
struct WiredTrigger
{
    explicit WiredTrigger(ActionTrigger* created, int32_t takeOverState = 0) : trigger(created)
    {
        // Connected before the prototype is set, so the command this emits reaches the recorder
        // and is wiped by the clear below. What is recorded later comes from the test's own steps.
        EXPECT_TRUE(trigger->getOutputPin("output")->connect(recorder.sink->getInputPin("input")));
        trigger->setPrototype(actionTriggerPrototype(takeOverState), true);
        recorder.commands.clear();
    }
    // Also fails the test when the pin refuses the text, so a missing command is not mistaken for
    // a trigger that stayed silent.
    void set(const char* pin, const char* text)
    {
        EXPECT_TRUE(trigger->getInputPin(pin)->setValueFromString(text, true));
    }

    core::Ref<ActionTrigger> trigger;
    CommandRecorder recorder;
};
} // namespace

TEST(ActionTriggerTest, ParameterPinsBuildTheActionAtThePrototypesAddress)
{
    struct Case
    {
        const char* name;
        // A factory rather than an object, because each WiredTrigger takes over a newly made
        // trigger.
        std::function<ActionTrigger*()> create;
        const char* pin;
        const char* text;
        ControlAction expected;
    };
    ScratchRecord scratch;
    scratch.touch = true;
    const std::vector<Case> cases = {
        { "logic on", [] { return new LogicActionTrigger(); }, "logic", "on",
          ControlAction(ControlAction::setLogicKind, ControlValue::logic(true)) },
        { "normal clamped", [] { return new NormalActionTrigger(); }, "normal", "", // 1.5 from upstream, below
          ControlAction(ControlAction::setNormalKind, ControlValue::normal(1.0)) },
        { "polar", [] { return new PolarActionTrigger(); }, "polar", "-0.25",
          ControlAction(ControlAction::setPolarKind, ControlValue::polar(-0.25)) },
        { "integer", [] { return new IntegerActionTrigger(); }, "integer", "-3",
          ControlAction(ControlAction::setIntegerKind, ControlValue::integer(-3)) },
        { "real", [] { return new RealActionTrigger(); }, "real", "2.5",
          ControlAction(ControlAction::setRealKind, ControlValue::real(2.5)) },
        { "modifier", [] { return new ModifierActionTrigger(); }, "modifier", "3",
          ControlAction(ControlAction::setModifierKind, ControlValue::modifier(3)) },
        { "nullary on input", [] { return new NullaryActionTrigger(); }, "input", "",
          ControlAction(ControlAction::triggerKind) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WiredTrigger wired(c.create());
        // The normal case bypasses the text route and puts 1.5 straight into the pin; the command
        // must still carry 1.0. Its text column is therefore unused.
        if (auto* normal = dynamic_cast<mapping::NormalPin*>(wired.trigger->getInputPin(c.pin)))
            normal->setValue(1.5); // a value out of range arrives from an upstream chain
        else
            wired.set(c.pin, c.text);
        // Exactly one command per change, so a trigger that emits twice fails too. ASSERT also
        // protects the access to element 0 below.
        ASSERT_EQ(wired.recorder.commands.size(), 1u);
        const auto& sent = wired.recorder.commands[0];
        // The address must come from the prototype, while the kind and parameter come from the
        // trigger and its pin.
        EXPECT_EQ(sent.address, actionTriggerPrototype().address);
        EXPECT_EQ(sent.action, c.expected) << sent.action.toString().toStdString();
    }
}

// Switching off is a change like switching on and must send its own command: the first carries
// true, the second, at index 1, false.
TEST(ActionTriggerTest, LogicGoingBackOffSendsFalse)
{
    WiredTrigger wired(new LogicActionTrigger());
    wired.set("logic", "on");
    wired.set("logic", "off");
    ASSERT_EQ(wired.recorder.commands.size(), 2u);
    EXPECT_FALSE(wired.recorder.commands[1].action.getParameter().getLogic());
}

TEST(ActionTriggerTest, ScratchEmitsOnlyOnInputWithTheLatestPinValues)
{
    WiredTrigger wired(new ScratchActionTrigger());
    wired.set("position", "0.75");
    wired.set("touch", "on");
    wired.set("speed", "-2");
    // Position, touch and speed are only stored; nothing may be sent until the input pin fires,
    // and then all three travel in one record.
    EXPECT_TRUE(wired.recorder.commands.empty());
    wired.set("input", "");
    ASSERT_EQ(wired.recorder.commands.size(), 1u);
    const auto& action = wired.recorder.commands[0].action;
    EXPECT_EQ(action.getKind(), ControlAction::setScratchKind);
    const ScratchRecord record = action.getParameter().getScratch();
    EXPECT_TRUE(record.touch);
    // The move pin was not set, so this checks its default.
    EXPECT_FALSE(record.move);
    EXPECT_DOUBLE_EQ(record.position, 0.75);
    EXPECT_DOUBLE_EQ(record.speed, -2.0);
}

// The prototype carries take-over state 5. An action with a parameter keeps it, as the normal
// trigger shows, while the nullary trigger sends 0.
TEST(ActionTriggerTest, TakeOverStatePassesThroughEveryKindButNullary)
{
    WiredTrigger normal(new NormalActionTrigger(), 5);
    normal.set("normal", "0.5");
    ASSERT_EQ(normal.recorder.commands.size(), 1u);
    EXPECT_EQ(normal.recorder.commands[0].action.getTakeOverState(), 5);

    WiredTrigger nullary(new NullaryActionTrigger(), 5);
    nullary.set("input", "");
    ASSERT_EQ(nullary.recorder.commands.size(), 1u);
    EXPECT_EQ(nullary.recorder.commands[0].action.getTakeOverState(), 0);
}

TEST(ActionTriggerTest, KindPinsListTheirKindsAndCarryThemByCode)
{
    core::Ref<NormalActionTrigger> normal(new NormalActionTrigger());
    core::Ref<PolarActionTrigger> polar(new PolarActionTrigger());
    auto* normalKinds = dynamic_cast<ControlActionKindPin*>(normal->getInputPin("action"));
    auto* polarKinds = dynamic_cast<ControlActionKindPin*>(polar->getInputPin("action"));
    ASSERT_NE(normalKinds, nullptr);
    ASSERT_NE(polarKinds, nullptr);
    // Fixes the size and order of the list: four kinds, with the take-over variant at index 3.
    // Adding or reordering kinds has to be matched here.
    EXPECT_EQ(normalKinds->getNumItems(), 4);
    EXPECT_EQ(normalKinds->getItem(3), "SetNormalTakeOver");

    // A kind pin of another value type takes the same kind when it lists it, else nothing.
    normal->setActionKind(ControlAction::setNormalTakeOverKind);
    // The copy reports success although the polar list lacks this kind; the result is an empty
    // selection with index -1, not the entry at the same index. Callers cannot tell from the
    // return value whether a kind was found.
    EXPECT_TRUE(polarKinds->copyFrom(normalKinds));
    EXPECT_EQ(polarKinds->getIndex(), -1);
    EXPECT_EQ(polar->getActionKind(), ControlAction::noKind);

    core::Ref<IntegerActionTrigger> integer(new IntegerActionTrigger());
    integer->setActionKind(ControlAction::addIntegerKind);
    core::Ref<RealActionTrigger> real(new RealActionTrigger());
    auto* realKinds = dynamic_cast<ControlActionKindPin*>(real->getInputPin("action"));
    EXPECT_TRUE(realKinds->copyFrom(integer->getInputPin("action")));
    EXPECT_EQ(real->getActionKind(), ControlAction::noKind); // AddInteger is not a Real kind

    // Nothing selected: the trigger sends actions of kind -1.
    WiredTrigger wired(new PolarActionTrigger());
    // A polar trigger does not list this kind, so the selection becomes empty. The change of kind
    // emits by itself, which accounts for the single command although no value pin was touched.
    wired.trigger->setActionKind(ControlAction::setNormalKind);
    ASSERT_EQ(wired.recorder.commands.size(), 1u);
    EXPECT_EQ(wired.recorder.commands[0].action.getKind(), ControlAction::noKind);
}

TEST(ActionTriggerTest, KindTextOutsideTheListIsRefused)
{
    core::Ref<LogicActionTrigger> trigger(new LogicActionTrigger());
    auto* kinds = trigger->getInputPin("action");
    // An unknown kind is refused and the current one stays. Empty text below is different: it is
    // accepted, yet also leaves the kind as it was.
    EXPECT_FALSE(kinds->setValueFromString("ToggleLogic", true));
    EXPECT_EQ(trigger->getActionKind(), ControlAction::setLogicKind);
    EXPECT_TRUE(kinds->setValueFromString("", true));
    EXPECT_EQ(trigger->getActionKind(), ControlAction::setLogicKind);
}

TEST(ActionTriggerTest, SinkWithoutHandlerSwallowsAndWithHandlerGetsTheInput)
{
    core::Ref<CommandSink> sink(new CommandSink());
    core::Ref<CommandSource> source(new CommandSource());
    ASSERT_TRUE(source->getOutputPin("output")->connect(sink->getInputPin("input")));
    // The source emits into a sink that has nobody to call; the test passes this step simply by
    // getting through it.
    source->setPrototype(actionTriggerPrototype(), true); // no handler: nothing happens

    CommandRecorder recorder;
    ControlCommand target = actionTriggerPrototype();
    // Setting the sink's prototype calls the handler with the command on the "input" pin, not with
    // the prototype. Nothing is connected there, so the command is a default one with an invalid
    // address, while the prototype can be read back separately.
    recorder.sink->setPrototype(target); // the default command is on "input"
    ASSERT_EQ(recorder.commands.size(), 1u);
    EXPECT_FALSE(recorder.commands[0].address.isValid());
    EXPECT_EQ(recorder.sink->getPrototype().address, target.address);

    // After the handler is cleared the same call must add nothing, so the count stays at 1.
    recorder.sink->clearCommandHandler();
    recorder.sink->setPrototype(target);
    EXPECT_EQ(recorder.commands.size(), 1u);
}

TEST(ActionTriggerTest, CommandPinsConnectOnlyToCommandPinsAndHaveNoText)
{
    core::Ref<NormalActionTrigger> trigger(new NormalActionTrigger());
    core::Ref<CommandSink> sink(new CommandSink());
    auto* output = trigger->getOutputPin("output");
    // A command output must refuse a value pin, even one on its own trigger, and accept a command
    // pin of another object.
    EXPECT_FALSE(output->connect(trigger->getInputPin("normal")));
    EXPECT_TRUE(output->connect(sink->getInputPin("prototype")));
    juce::String text;
    // Commands have no text form on a pin, so both directions must report failure: writing a text
    // and reading one back.
    EXPECT_FALSE(sink->getInputPin("prototype")->setValueFromString("@ctl[0x7]", true));
    EXPECT_FALSE(sink->getInputPin("input")->getValueAsString(text));
}
} // namespace control
