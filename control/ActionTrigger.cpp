/*
 * Chips that turn changes on their input pins into control commands. A trigger copies the command
 * on its prototype pin, lets buildAction replace the copy's action, and puts the result on the
 * output pin; a sink hands the command that reaches it to a plain callback. The subclasses decide
 * what the action holds and, for scratching, which pin sets it off.
 */
#include "control/ActionTrigger.h"

namespace control
{
CommandSource::CommandSource()
    : prototype(mapping::addInput<ControlCommandPin>(*this, "prototype")),
      output(mapping::addOutput<ControlCommandPin>(*this, "output"))
{
}

void CommandSource::setPrototype(const ControlCommand& command, bool shouldTraverse)
{
    prototype->setCommand(command, shouldTraverse);
}

void CommandSource::inputChanged(mapping::ChipPin*) { output->setCommand(prototype->getCommand(), true); }

// The action pin depends on the parameter's value type, so it is created first and then added with
// the default text it reports itself.
ActionTrigger::ActionTrigger(int32_t parameterValueType)
    : input(mapping::addInput<mapping::TriggerPin>(*this, "input")),
      action(ControlActionKindPin::create(this, parameterValueType))
{
    addInputPin("action", action, action->getDefaultValueString());
}

void ActionTrigger::inputChanged(mapping::ChipPin*) { emit(); }

// Works on a copy, so the prototype stays as it was for the next trigger. buildAction receives the
// copy's action still filled in and may keep parts of it.
void ActionTrigger::emit()
{
    ControlCommand command = prototype->getCommand();
    buildAction(getActionKind(), command.action);
    output->setCommand(command, true);
}

NullaryActionTrigger::NullaryActionTrigger() : ActionTrigger(ControlValue::invalidType)
{
    setActionKind(ControlAction::triggerKind);
}

// Replaces the whole action; nothing of the prototype's action remains.
void NullaryActionTrigger::buildAction(int32_t kind, ControlAction& built) { built = ControlAction(kind); }

ScratchActionTrigger::ScratchActionTrigger()
    : ActionTrigger(ControlValue::scratchType), touch(mapping::addInput<mapping::LogicPin>(*this, "touch", "off")),
      move(mapping::addInput<mapping::LogicPin>(*this, "move", "off")),
      usePosition(mapping::addInput<mapping::LogicPin>(*this, "usePosition", "off")),
      speed(mapping::addInput<mapping::DoublePin>(*this, "speed", "1")),
      position(mapping::addInput<mapping::DoublePin>(*this, "position", "0")),
      timeStamp(mapping::addInput<mapping::DoublePin>(*this, "timeStamp", "0")),
      shouldPitchBend(mapping::addInput<mapping::LogicPin>(*this, "should Pitch Bend", "off"))
{
}

// Only the trigger pin sends. Setting speed to 2 and then position to 10 sends nothing until input
// changes, and then both go out in one record.
void ScratchActionTrigger::inputChanged(mapping::ChipPin* changed)
{
    if (changed == input)
        emit();
}

void ScratchActionTrigger::buildAction(int32_t kind, ControlAction& built)
{
    ScratchRecord record;
    record.touch = touch->getValue();
    record.move = move->getValue();
    record.usePosition = usePosition->getValue();
    record.position = position->getValue();
    record.timeStamp = timeStamp->getValue();
    record.shouldPitchBend = shouldPitchBend->getValue();
    record.speed = speed->getValue();
    // The take-over state is read from the prototype's action before the assignment overwrites it.
    built = ControlAction(kind, ControlValue::scratch(record), built.getTakeOverState());
}

CommandSink::CommandSink()
    : prototype(mapping::addInput<ControlCommandPin>(*this, "prototype")),
      input(mapping::addInput<ControlCommandPin>(*this, "input"))
{
}

// Without a handler the command is dropped.
void CommandSink::inputChanged(mapping::ChipPin*)
{
    if (handler != nullptr)
        handler(input->getCommand(), userData);
}
} // namespace control
