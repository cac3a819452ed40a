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
class ControlCommandPin : public mapping::detail::StoredValuePin<ControlCommandPin, ControlCommand>
{
public:
    explicit ControlCommandPin(mapping::Chip* owner) : StoredValuePin(owner) {}

    /** Copies every field of the command; traverses when asked. */
    void setCommand(const ControlCommand& command, bool shouldTraverse)
    {
        if (shouldTraverse)
            setValue(command);
        else
            setValueNoTraverse(command);
    }
    const ControlCommand& getCommand() const noexcept { return getValue(); }

    bool setValueFromString(const juce::String&, bool) override { return false; }
    bool getValueAsString(juce::String&) const override { return false; }
    juce::String getDefaultValueString() const override { return {}; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlCommandPin)
};

/** Carries one control state into a feedback circuit; no text form. */
class ControlStatePin : public mapping::detail::StoredValuePin<ControlStatePin, ControlState>
{
public:
    explicit ControlStatePin(mapping::Chip* owner) : StoredValuePin(owner) {}

    /** Assigns the state and traverses. */
    void setState(const ControlState& state) { setValue(state); }
    const ControlState& getState() const noexcept { return getValue(); }

    bool setValueFromString(const juce::String&, bool) override { return false; }
    bool getValueAsString(juce::String&) const override { return false; }
    juce::String getDefaultValueString() const override { return {}; }

private:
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

/** The kind pin of one parameter value type. */
template <int32_t parameterValueType>
class ActionKindPinOf : public ControlActionKindPin
{
public:
    explicit ActionKindPinOf(mapping::Chip* owner) : ControlActionKindPin(owner, parameterValueType) {}
};

using NullaryActionKindPin = ActionKindPinOf<ControlValue::invalidType>;
using LogicActionKindPin = ActionKindPinOf<ControlValue::logicType>;
using IntegerActionKindPin = ActionKindPinOf<ControlValue::integerType>;
using ModifierActionKindPin = ActionKindPinOf<ControlValue::modifierType>;
using NormalActionKindPin = ActionKindPinOf<ControlValue::normalType>;
using PolarActionKindPin = ActionKindPinOf<ControlValue::polarType>;
using RealActionKindPin = ActionKindPinOf<ControlValue::realType>;
using ScratchActionKindPin = ActionKindPinOf<ControlValue::scratchType>;
} // namespace control
