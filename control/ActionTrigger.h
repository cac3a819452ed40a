#pragma once

#include "control/ControlPins.h"

namespace control
{
/** Emits its prototype command on "output" each time the prototype is set with traversal. */
class CommandSource : public mapping::Chip
{
public:
    CommandSource();

    void setPrototype(const ControlCommand& command, bool shouldTraverse);
    const ControlCommand& getPrototype() const noexcept { return prototype->getCommand(); }

    void inputChanged(mapping::ChipPin* input) override;

protected:
    ControlCommandPin* prototype; // input "prototype"
    ControlCommandPin* output;    // output "output"

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CommandSource)
};

class ActionOutput : public CommandSource
{
public:
    ActionOutput() = default;
};

/** Turns the values of its parameter pins into a command: the prototype's address and flags with
    an action of the kind selected on "action". Every input change emits, except where a kind says
    otherwise. */
class ActionTrigger : public ActionOutput
{
public:
    void setActionKind(int32_t kind) { action->selectKind(kind); }
    int32_t getActionKind() const noexcept { return action->getSelectedKind(); }

    void inputChanged(mapping::ChipPin* input) override;
    /** Replaces the action by one of the kind whose parameter is read from the pins now. */
    virtual void buildAction(int32_t kind, ControlAction& built) = 0;

protected:
    /** Creates "input" and the "action" pin listing the kinds of the parameter value type. */
    explicit ActionTrigger(int32_t parameterValueType);

    /** Builds the command from the prototype and traverses "output". */
    void emit();

    mapping::TriggerPin* input;
    ControlActionKindPin* action;
};

class NullaryActionTrigger : public ActionTrigger
{
public:
    /** Selects "Trigger" last, which emits one command onto the unconnected output. */
    NullaryActionTrigger();
    void buildAction(int32_t kind, ControlAction& built) override;
};

/** A trigger whose action takes the value of one parameter pin. */
template <typename Pin, int32_t parameterValueType, auto makeValue>
class ParameterActionTrigger : public ActionTrigger
{
public:
    /** The pin's value, with the take-over state the prototype's action held. */
    void buildAction(int32_t kind, ControlAction& built) override
    {
        built = ControlAction(kind, makeValue(parameter->getValue()), built.getTakeOverState());
    }

protected:
    ParameterActionTrigger(const char* pinName, const char* defaultText)
        : ActionTrigger(parameterValueType), parameter(mapping::addInput<Pin>(*this, pinName, defaultText))
    {
    }

    Pin* parameter;
};

class LogicActionTrigger
    : public ParameterActionTrigger<mapping::LogicPin, ControlValue::logicType, &ControlValue::logic>
{
public:
    LogicActionTrigger() : ParameterActionTrigger("logic", "off") {}
};

class IntegerActionTrigger
    : public ParameterActionTrigger<mapping::IntPin, ControlValue::integerType, &ControlValue::integer>
{
public:
    IntegerActionTrigger() : ParameterActionTrigger("integer", "0") {}
};

class ModifierActionTrigger
    : public ParameterActionTrigger<mapping::ModPin, ControlValue::modifierType, &ControlValue::modifier>
{
public:
    ModifierActionTrigger() : ParameterActionTrigger("modifier", "0") {}
};

/** The value clamps the pin's number to 0..1. */
class NormalActionTrigger
    : public ParameterActionTrigger<mapping::NormalPin, ControlValue::normalType, &ControlValue::normal>
{
public:
    NormalActionTrigger() : ParameterActionTrigger("normal", "0") {}
};

/** The value clamps the pin's number to -1..1. */
class PolarActionTrigger
    : public ParameterActionTrigger<mapping::PolarPin, ControlValue::polarType, &ControlValue::polar>
{
public:
    PolarActionTrigger() : ParameterActionTrigger("polar", "0") {}
};

class RealActionTrigger : public ParameterActionTrigger<mapping::DoublePin, ControlValue::realType, &ControlValue::real>
{
public:
    RealActionTrigger() : ParameterActionTrigger("real", "0") {}
};

/** Emits only when "input" fires; its seven parameter pins only prepare what that command carries. */
class ScratchActionTrigger : public ActionTrigger
{
public:
    ScratchActionTrigger();
    void inputChanged(mapping::ChipPin* changed) override;
    void buildAction(int32_t kind, ControlAction& built) override;

private:
    mapping::LogicPin* touch;
    mapping::LogicPin* move;
    mapping::LogicPin* usePosition;
    mapping::DoublePin* speed;
    mapping::DoublePin* position;
    mapping::DoublePin* timeStamp;
    mapping::LogicPin* shouldPitchBend;
};

/** Where a command leaves the circuit: calls its owner's handler with the command on "input". */
class CommandSink : public mapping::Chip
{
public:
    using CommandHandler = void (*)(const ControlCommand& command, void* userData);

    CommandSink();

    /** Sets "prototype" with traversal, so a registered handler runs at once. */
    void setPrototype(const ControlCommand& command) { prototype->setCommand(command, true); }
    const ControlCommand& getPrototype() const noexcept { return prototype->getCommand(); }

    void setCommandHandler(CommandHandler newHandler, void* newUserData) noexcept
    {
        handler = newHandler;
        userData = newUserData;
    }
    void clearCommandHandler() noexcept { setCommandHandler(nullptr, nullptr); }

    void inputChanged(mapping::ChipPin* changed) override;

private:
    ControlCommandPin* prototype;
    ControlCommandPin* input;
    CommandHandler handler = nullptr;
    void* userData = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CommandSink)
};
} // namespace control
