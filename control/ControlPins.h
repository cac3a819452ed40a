#pragma once

#include "control/ControlCommand.h"
#include "control/ControlState.h"
#include "mapping/core/Pins.h"

#include <cstdint>
#include <vector>

namespace control
{
/** Carries one control command through a mapping circuit. Commands have no text form, so graph
    documents never write or read these pins. */
class ControlCommandPin : public mapping::ChipPin
{
public:
    explicit ControlCommandPin(mapping::Chip* owner) : ChipPin(owner) {}

    /** Copies every field of the command; traverses when asked. */
    void setCommand(const ControlCommand& newCommand, bool shouldTraverse);
    const ControlCommand& getCommand() const noexcept { return command; }

    bool isCompatibleWith(const mapping::ChipPin* other) const override;
    bool copyFrom(const mapping::ChipPin* other) override;
    bool setValueFromString(const juce::String&, bool) override { return false; }
    bool getValueAsString(juce::String&) const override { return false; }
    juce::String getDefaultValueString() const override { return {}; }

private:
    ControlCommand command;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlCommandPin)
};

/** Carries one control state into a feedback circuit; no text form. */
class ControlStatePin : public mapping::ChipPin
{
public:
    explicit ControlStatePin(mapping::Chip* owner) : ChipPin(owner) {}

    /** Assigns the state and traverses. */
    void setState(const ControlState& newState);
    const ControlState& getState() const noexcept { return state; }

    bool isCompatibleWith(const mapping::ChipPin* other) const override;
    bool copyFrom(const mapping::ChipPin* other) override;
    bool setValueFromString(const juce::String&, bool) override { return false; }
    bool getValueAsString(juce::String&) const override { return false; }
    juce::String getDefaultValueString() const override { return {}; }

private:
    ControlState state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlStatePin)
};

/** Base of the pins that carry one controller event (key presses, MIDI messages). */
class ControlEventPin : public mapping::ChipPin
{
public:
    explicit ControlEventPin(mapping::Chip* owner) : ChipPin(owner) {}
};

/** Chooses an action kind among those whose parameter is of one value type. Kinds travel between
    kind pins by code, so a pin of another value type selects the same kind or nothing. */
class ControlActionKindPin : public mapping::EnumPin
{
public:
    /** Lists, in code order, the kinds whose parameter is of the value type (-1: no parameter). */
    ControlActionKindPin(mapping::Chip* owner, int32_t parameterValueType);

    /** The kind pin class of the value type: one of the eight subclasses. */
    static ControlActionKindPin* create(mapping::Chip* owner, int32_t parameterValueType);

    /** Selects the kind (nothing when it is not listed) and traverses either way. */
    void selectKind(int32_t kind);
    /** -1 when nothing is selected. */
    int32_t getSelectedKind() const noexcept;
    int32_t indexOfKind(int32_t kind) const noexcept;
    int32_t getKindAt(int32_t itemIndex) const noexcept;
    int32_t getParameterValueType() const noexcept { return valueType; }

    bool isCompatibleWith(const mapping::ChipPin* other) const override;
    bool copyFrom(const mapping::ChipPin* other) override;

private:
    int32_t valueType;
    std::vector<int32_t> kinds; // the listed kind codes, item by item

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlActionKindPin)
};

// One kind pin class per parameter value type.
class NullaryActionKindPin : public ControlActionKindPin
{
public:
    explicit NullaryActionKindPin(mapping::Chip* owner) : ControlActionKindPin(owner, ControlValue::invalidType) {}
};

class LogicActionKindPin : public ControlActionKindPin
{
public:
    explicit LogicActionKindPin(mapping::Chip* owner) : ControlActionKindPin(owner, ControlValue::logicType) {}
};

class IntegerActionKindPin : public ControlActionKindPin
{
public:
    explicit IntegerActionKindPin(mapping::Chip* owner) : ControlActionKindPin(owner, ControlValue::integerType) {}
};

class ModifierActionKindPin : public ControlActionKindPin
{
public:
    explicit ModifierActionKindPin(mapping::Chip* owner) : ControlActionKindPin(owner, ControlValue::modifierType) {}
};

class NormalActionKindPin : public ControlActionKindPin
{
public:
    explicit NormalActionKindPin(mapping::Chip* owner) : ControlActionKindPin(owner, ControlValue::normalType) {}
};

class PolarActionKindPin : public ControlActionKindPin
{
public:
    explicit PolarActionKindPin(mapping::Chip* owner) : ControlActionKindPin(owner, ControlValue::polarType) {}
};

class RealActionKindPin : public ControlActionKindPin
{
public:
    explicit RealActionKindPin(mapping::Chip* owner) : ControlActionKindPin(owner, ControlValue::realType) {}
};

class ScratchActionKindPin : public ControlActionKindPin
{
public:
    explicit ScratchActionKindPin(mapping::Chip* owner) : ControlActionKindPin(owner, ControlValue::scratchType) {}
};
} // namespace control
