/*
 * Gives chip types from the control, midi, mapping and mapped namespaces a wrapper type in this
 * one, each by pairing a class-name literal with the chip to wrap. Nearly all are aliases of one
 * template, so they add no code of their own and differ only in those two arguments. The chip
 * types stay qualified because many aliases reuse the wrapped type's name, and the two TestChip
 * classes differ by namespace alone. Generic gates, switches and trigger converters appear once
 * per pin type, under a name that tells the uses apart. The event queue is a full class, as a
 * function and not a type supplies its chip.
 */
#pragma once

#include "control/ActionTrigger.h"
#include "control/KeyboardEvent.h"
#include "mapping/ChipViewers.h"
#include "mapping/MappedChip.h"
#include "mapping/TestChips.h"
#include "mapping/core/Gates.h"
#include "mapping/core/TimingChips.h"
#include "mapping/core/ValueTransforms.h"
#include "midi/chips/JogHandlers.h"
#include "midi/chips/MidiEventChips.h"

// The wrappers of the chip classes the mapped plug-in registers, one class each; the three viewer
// wrappers are in ChipViewers.h.
namespace mapped
{
using NullaryActionTrigger = UniformChip<"NullaryActionTrigger", control::NullaryActionTrigger>;
using LogicActionTrigger = UniformChip<"LogicActionTrigger", control::LogicActionTrigger>;
using NormalActionTrigger = UniformChip<"NormalActionTrigger", control::NormalActionTrigger>;
using PolarActionTrigger = UniformChip<"PolarActionTrigger", control::PolarActionTrigger>;
using IntegerActionTrigger = UniformChip<"IntegerActionTrigger", control::IntegerActionTrigger>;
using RealActionTrigger = UniformChip<"RealActionTrigger", control::RealActionTrigger>;
using ScratchActionTrigger = UniformChip<"ScratchActionTrigger", control::ScratchActionTrigger>;
using ModifierActionTrigger = UniformChip<"ModifierActionTrigger", control::ModifierActionTrigger>;
using CommandSink = UniformChip<"CommandSink", control::CommandSink>;
using CommandSource = UniformChip<"CommandSource", control::CommandSource>;
using KeyboardEventSource = UniformChip<"KeyboardEventSource", control::KeyboardEventSource>;
using MidiEventGenerator = UniformChip<"MidiEventGenerator", midi::MidiEventGenerator>;
using MidiEventDispatch = UniformChip<"MidiEventDispatch", midi::MidiEventDispatch>;
using MidiEventFilter = UniformChip<"MidiEventFilter", midi::MidiEventFilter>;
using MidiEventValueRetriever = UniformChip<"MidiEventValueRetriever", midi::MidiEventValueRetriever>;
using MidiEventSource = UniformChip<"MidiEventSource", midi::MidiEventSource>;
using LogicInvert = UniformChip<"LogicInvert", mapping::LogicInvert>;
using LogicFilter = UniformChip<"LogicFilter", mapping::LogicFilter>;
using LogicAnd = UniformChip<"LogicAnd", mapping::LogicAnd>;
using LogicOr = UniformChip<"LogicOr", mapping::LogicOr>;
using LogicXor = UniformChip<"LogicXor", mapping::LogicXor>;
using LogicOn = UniformChip<"LogicOn", mapping::LogicOn>;
using LogicOff = UniformChip<"LogicOff", mapping::LogicOff>;
using LogicToTrigger = UniformChip<"LogicToTrigger", mapping::LogicToTrigger>;
using MidiEventToTrigger = UniformChip<"MidiEventToTrigger", mapping::ToTrigger<midi::MidiEventPin>>;
using NormalToTrigger = UniformChip<"NormalToTrigger", mapping::ToTrigger<mapping::NormalPin>>;
using NormalInvert = UniformChip<"NormalInvert", mapping::NormalInvert>;
using NormalMap = UniformChip<"NormalMap", mapping::NormalMap>;
using NormalInRange = UniformChip<"NormalInRange", mapping::NormalInRange>;
using NormalCenter = UniformChip<"NormalCenter", mapping::NormalCenter>;
using NormalMapToPolar = UniformChip<"NormalMapToPolar", mapping::NormalMapToPolar>;
using NormalDiscretizeToInteger = UniformChip<"NormalDiscretizeToInteger", mapping::NormalDiscretizeToInteger>;
using NormalMapToInteger = UniformChip<"NormalMapToInteger", mapping::NormalMapToInteger>;
using NormalDiscretizeToSelector = UniformChip<"NormalDiscretizeToSelector", mapping::NormalDiscretizeToSelector>;
using NormalMapToIncDecSelector = UniformChip<"NormalMapToIncDecSelector", mapping::NormalMapToIncDecSelector>;
using NormalMapToSelector = UniformChip<"NormalMapToSelector", mapping::NormalMapToSelector>;
using PolarSign = UniformChip<"PolarSign", mapping::PolarSign>;
using PolarNorm = UniformChip<"PolarNorm", mapping::PolarNorm>;
using PolarAbs = UniformChip<"PolarAbs", mapping::PolarAbs>;
using NormalFactor = UniformChip<"NormalFactor", mapping::NormalFactor>;
using PolarFactor = UniformChip<"PolarFactor", mapping::PolarFactor>;
using IntegerNormalFactor = UniformChip<"IntegerNormalFactor", mapping::IntegerNormalFactor>;
using IntegerFactor = UniformChip<"IntegerFactor", mapping::IntegerFactor>;
using RoundedNormalIntegerFactor = UniformChip<"RoundedNormalIntegerFactor", mapping::RoundedNormalIntegerFactor>;
using Countdown = UniformChip<"Countdown", mapping::Countdown>;
using Metronom = UniformChip<"Metronom", mapping::Metronom>;
using JogHandlerTick = UniformChip<"JogHandlerTick", midi::JogHandlerTick>;
using JogHandlerPosition = UniformChip<"JogHandlerPosition", midi::JogHandlerPosition>;
using MappingTestChip = UniformChip<"MappingTestChip", mapping::TestChip>;
using MappedTestChip = UniformChip<"MappedTestChip", mapped::TestChip>;
using GateCommand = UniformChip<"GateCommand", mapping::Gate<control::ControlCommandPin>>;
using GateDoubleValue = UniformChip<"GateDoubleValue", mapping::Gate<mapping::DoublePin>>;
using IntegerAccumulatorGate = UniformChip<"IntegerAccumulatorGate", mapping::IntegerAccumulatorGate>;
using GateLogicValue = UniformChip<"GateLogicValue", mapping::Gate<mapping::LogicPin>>;
using GateIntegerValue = UniformChip<"GateIntegerValue", mapping::Gate<mapping::IntPin>>;
using SwitchLogic = UniformChip<"SwitchLogic", mapping::Switch<mapping::LogicPin>>;
using SwitchTrigger = UniformChip<"SwitchTrigger", mapping::Switch<mapping::TriggerPin>>;
using SwitchInvLogic = UniformChip<"SwitchInvLogic", mapping::SwitchInv<mapping::LogicPin>>;
using SwitchInvTrigger = UniformChip<"SwitchInvTrigger", mapping::SwitchInv<mapping::TriggerPin>>;
using SwitchCommand = UniformChip<"SwitchCommand", mapping::Switch<control::ControlCommandPin>>;
using SyncedInputsSwitchCommand =
    UniformChip<"SyncedInputsSwitchCommand", mapping::SyncedInputsSwitch<control::ControlCommandPin>>;
using SwitchInteger = UniformChip<"SwitchInteger", mapping::Switch<mapping::IntPin>>;
using IntegerAbs = UniformChip<"IntegerAbs", mapping::IntegerAbs>;
using IntegerDifferenciation = UniformChip<"IntegerDifferenciation", mapping::IntegerDifferenciation>;
using MidiValueWrappingDifferenciation =
    UniformChip<"MidiValueWrappingDifferenciation", mapping::MidiValueWrappingDifferenciation>;
using HiResMidiValueWrappingDifferenciation =
    UniformChip<"HiResMidiValueWrappingDifferenciation", mapping::HiResMidiValueWrappingDifferenciation>;
using RoundDoubleToInteger = UniformChip<"RoundDoubleToInteger", mapping::RoundDoubleToInteger>;
using IntegerSign = UniformChip<"IntegerSign", mapping::IntegerSign>;

/** The event queue of a MIDI input, made by the creator the MIDI library registers (the plug-in
    does not link that library). */
class MidiEventQueue final : public Chip
{
public:
    // The aliases above name the chip's type as a template argument, which is not possible here:
    // this code knows the queue only through the function that makes it. The result goes straight
    // to the base constructor, as the viewer wrappers do with the chips they create. The call is
    // made once per wrapper, clones included, so the creator has to be registered before the first
    // wrapper is built and not merely before the queue is used.
    MidiEventQueue() : Chip(midi::createMidiEventQueue()) {}

    // The literal is independent of the C++ class name, so renaming the class leaves the reported
    // name as it was, and the two have to be kept in step by hand. The same holds for each alias
    // above, where the name is written twice. A reference is returned, so the string must live on
    // after the call.
    const juce::String& getClassName() const override { return wrapperClassName<"MidiEventQueue">(); }
    // A clone is a newly built wrapper that asks the creator for a queue again; nothing is copied
    // from this object, so state set on the original has to be carried over by whoever clones it.
    // The viewer wrappers clone in the same way. The object comes back as a plain pointer from
    // new, which leaves its ownership to the caller.
    Chip* clone() const override { return new MidiEventQueue(); }
};
} // namespace mapped
