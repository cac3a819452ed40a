#include "midi/chips/MidiEventChips.h"

namespace midi
{
using mapping::addInput;
using mapping::addOutput;

MidiEventDispatch::MidiEventDispatch()
{
    addInput<MidiEventPin>(*this, "incoming");
    addOutput<mapping::TriggerPin>(*this, "trigger");
    addOutput<mapping::LogicPin>(*this, "logic");
    addOutput<mapping::NormalPin>(*this, "normal");
    addOutput<mapping::DoublePin>(*this, "timeStamp");
    addInput<mapping::LogicPin>(*this, "useCenteredCCandPW");
    addInput<mapping::Int2Pin>(*this, "centerCCandPWvalueRange", "64 64");
    addInput<mapping::LogicPin>(*this, "interpretCCasNote");
}

MidiEventFilter::MidiEventFilter()
{
    addInput<MidiEventPin>(*this, "incoming");
    auto* command = new mapping::EnumPin(this);
    for (const char* item : { "Note", "Note OFF", "Note ON", "CC" })
        command->addItem(item);
    addInputPin("Command", command, command->getDefaultValueString());
    addInput<mapping::IntPin>(*this, "Id", "0");
    addInput<mapping::IntPin>(*this, "Value", "0");
    addInput<mapping::LogicPin>(*this, "ignore Id", "off");
    addInput<mapping::LogicPin>(*this, "ignore Value", "off");
    addOutput<MidiEventPin>(*this, "outgoing");
}

MidiEventGenerator::MidiEventGenerator()
{
    addInput<mapping::TriggerPin>(*this, "input");
    addOutput<MidiEventPin>(*this, "output");
}

MidiEventSource::MidiEventSource()
{
    addInput<MidiEventPin>(*this, "input");
    addInput<MidiEventPin>(*this, "prototype");
    addOutput<MidiEventPin>(*this, "output");
}

MidiEventValueRetriever::MidiEventValueRetriever()
{
    addInput<MidiEventPin>(*this, "incoming");
    addOutput<mapping::UnsignedCharPin>(*this, "midiValue");
    addOutput<mapping::UnsignedShortPin>(*this, "hiResMidiValue");
}

MidiEventQueue::MidiEventQueue()
{
    addInput<mapping::StringPin>(*this, "midiInput");
    addInput<mapping::LogicPin>(*this, "enablingInput", "on");
    addInput<mapping::LogicPin>(*this, "hiResPin", "off");
    addOutput<mapping::LogicPin>(*this, "plugState");
    addOutput<MidiEventPin>(*this, "output");
}

JogHandler::JogHandler()
{
    for (const char* name : { "Midi", "Midi 2", "Midi Forward", "Midi Backward" })
        addInput<MidiEventPin>(*this, name);
    addInput<mapping::DoublePin>(*this, "Touch On TimeStamp", "0");
    addInput<mapping::TriggerPin>(*this, "Touch Off");
    addInput<mapping::TriggerPin>(*this, "Stop");
    addInput<mapping::DoublePin>(*this, "Sensitivity", "1");
    addInput<mapping::LogicPin>(*this, "Move till Stop", "off");
    addInput<mapping::UnsignedShortPin>(*this, "Null Value", "64");
    addInput<mapping::LogicPin>(*this, "Has Null Value", "off");
    addInput<mapping::LogicPin>(*this, "Should Use Position", "on");
    addInput<mapping::LogicPin>(*this, "Pitch Bend when No Touch", "off");
    addOutput<mapping::DoublePin>(*this, "Velocity");
    addOutput<mapping::DoublePin>(*this, "Position");
    addOutput<mapping::LogicPin>(*this, "Use Position");
    addOutput<mapping::LogicPin>(*this, "Touch");
    addOutput<mapping::LogicPin>(*this, "Move");
    addOutput<mapping::DoublePin>(*this, "TimeStamp");
    addOutput<mapping::TriggerPin>(*this, "Commit");
    addOutput<mapping::LogicPin>(*this, "Should PitchBend");
}

JogHandlerTick::JogHandlerTick()
{
    addInput<mapping::Int2Pin>(*this, "Backward Tick Increment Range", "-64 -1");
    addInput<mapping::UnsignedShort2Pin>(*this, "Backward Value Range", "0 63");
    addInput<mapping::Int2Pin>(*this, "Forward Tick Increment Range", "1 63");
    addInput<mapping::UnsignedShort2Pin>(*this, "Forward Value Range", "65 127");
    addInput<mapping::IntPin>(*this, "Ticks Per Turn", "128");
    addInput<mapping::DoublePin>(*this, "Ms Per Turn", "10");
    addInput<mapping::DoublePin>(*this, "Built-in Period", "10");
}

JogHandlerPosition::JogHandlerPosition()
{
    addInput<mapping::DoublePin>(*this, "Ms Per Tick", "1");
    addInput<mapping::DoublePin>(*this, "Built-in Period", "10");
}
} // namespace midi
