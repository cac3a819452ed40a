/*
 * Serves MIDI presets while they are edited and the graph of one mapping while it runs. The preset
 * part shows a stored default in an editor made on demand, copies the editor's choice into
 * parameters and clamps values that came from a document. The circuit part finds its chips by
 * object name and places prototypes in them; an incoming event then goes into one source chip, and
 * what reaches the command sink goes to the installed handler.
 */
#include "midi/MidiMappingPreset.h"

#include "mapping/core/PinNumbers.h"

#include <cmath>

namespace midi
{
namespace
{
const char* const presetAutoMidiOutKey = "AutoMirrorMidiOut";
} // namespace

MidiMappingPreset::MidiMappingPreset(const juce::String& name, const slyde::Id& id, const juce::String& graphDocument)
    : MappingPreset(name, id, graphDocument)
{
}

MidiMappingPreset::~MidiMappingPreset() = default;

mapping::MappingOptionEditor* MidiMappingPreset::getAutoMidiOutOptionEditor()
{
    // The editor must exist before the refresh, which does nothing without one.
    if (autoMidiOutEditor == nullptr)
        autoMidiOutEditor = std::make_unique<mapping::LogicOptionEditor>("Auto MIDI OUT", presetAutoMidiOutKey);
    refreshAutoMidiOutEditor();
    return autoMidiOutEditor.get();
}

void MidiMappingPreset::setAutoMidiOutState(bool supported, bool defaultValue)
{
    autoMidiOutSupported = supported;
    autoMidiOutDefault = defaultValue;
    refreshAutoMidiOutEditor();
}

void MidiMappingPreset::refreshAutoMidiOutEditor()
{
    if (autoMidiOutEditor != nullptr && supportsAutoMidiOut())
        autoMidiOutEditor->readValues({ { presetAutoMidiOutKey, autoMidiOutDefault ? "on" : "off" } });
}

void MidiMappingPreset::applyAutoMidiOut(mapping::PresetParameters& parameters) const
{
    if (autoMidiOutEditor == nullptr || !supportsAutoMidiOut())
        return;
    mapping::PresetKeyValues values;
    autoMidiOutEditor->writeValues(values);
    // If the editor writes no such key, the parameters keep their own setting, or stay unset.
    if (const auto found = values.find(presetAutoMidiOutKey); found != values.end())
        parameters.setAutoMidiOut(found->second == "on");
}

void MidiMappingPreset::limitParameters(mapping::PresetParameters& parameters) const
{
    auto& values = parameters.getValues();
    for (const auto& range : getParameterRanges())
    {
        const auto object = values.find(range.object);
        if (object == values.end())
            continue;
        const auto key = object->second.find(range.key);
        if (key == object->second.end())
            continue;
        juce::StringArray limited;
        // A key may hold several numbers, each limited on its own: with a range of 0 to 127, "-5
        // 200" becomes the numbers 0 and 127.
        for (const auto& item : juce::StringArray::fromTokens(key->second, " ", ""))
        {
            if (item.isEmpty())
                continue;
            double v = item.getDoubleValue();
            // A NaN would pass through jlimit, because comparisons with it are false. An infinity
            // also becomes the minimum, not the nearer bound.
            if (!std::isfinite(v))
                v = range.minimum;
            // With zeroIsOff, 0.4 and -3 both become 0 even if the minimum is 1; from 1.0 upwards
            // the normal clamp applies.
            if (range.zeroIsOff && v < 1.0)
                v = 0.0;
            else
                v = juce::jlimit(range.minimum, range.maximum, v);
            limited.add(mapping::writeReal(v));
        }
        key->second = limited.isEmpty() ? mapping::writeReal(range.minimum) : limited.joinIntoString(" ");
    }
}

//======================================================================================================

MidiPresetCircuit::MidiPresetCircuit(const mapping::PresetParameters& source) : PresetCircuit(source) {}

mapping::Chip* MidiPresetCircuit::findChip(const juce::String& objectName) const
{
    // A missing graph or object gives null, and the callers' dynamic_cast turns null or a chip of
    // another type into null as well.
    if (getGraph() == nullptr)
        return nullptr;
    const auto object = getGraph()->getObjectByName(objectName);
    // The mapped engine's objects are mapping chips.
    return object == nullptr ? nullptr : static_cast<mapping::Chip*>(object->getEngineObject());
}

MidiEventSource* MidiPresetCircuit::getEventSource(int index)
{
    if (index < 0)
        return nullptr;
    const auto at = static_cast<size_t>(index);
    if (at >= eventSources.size())
        eventSources.resize(at + 1, nullptr);
    // Just a found chip is remembered; a null slot is looked up again on the next call.
    if (eventSources[at] == nullptr)
        eventSources[at] = dynamic_cast<MidiEventSource*>(findChip("event-" + juce::String(index)));
    return eventSources[at];
}

void MidiPresetCircuit::setEvent(const MidiEvent& event, int index)
{
    if (auto* source = getEventSource(index))
        source->setPrototype(event);
}

MidiEvent MidiPresetCircuit::getEvent(int index)
{
    const auto* source = getEventSource(index);
    return source != nullptr ? source->getPrototype() : MidiEvent();
}

control::CommandSource* MidiPresetCircuit::findActionChip(int index) const
{
    return dynamic_cast<control::CommandSource*>(findChip("action-" + juce::String(index)));
}

control::CommandSink* MidiPresetCircuit::findCommandSink() const
{
    return dynamic_cast<control::CommandSink*>(findChip("command"));
}

void MidiPresetCircuit::setAction(const control::ControlCommand& command, int index)
{
    if (auto* action = findActionChip(index))
        action->setPrototype(command, true);
    // The sink gets the command even if the graph has no action of this index.
    if (auto* sink = findCommandSink())
        sink->setPrototype(command);
}

control::ControlCommand MidiPresetCircuit::getAction(int index) const
{
    const auto* action = findActionChip(index);
    return action != nullptr ? action->getPrototype() : control::ControlCommand();
}

void MidiPresetCircuit::processEvent(const MidiEvent& event, int index)
{
    // The stamp has to be in place before pushEvent, because the graph runs inside that call and
    // would otherwise issue the command with the previous key. Only "action-0" is stamped.
    if (auto* action = findActionChip(0))
    {
        // The control centre's take-over tells this controller's moves from another's by the key.
        auto stamped = action->getPrototype();
        stamped.action.setTakeOverState(event.getId());
        stamped.fromUser = 0;
        action->setPrototype(stamped, false);
    }
    if (auto* source = getEventSource(index))
        source->pushEvent(event);
}

void MidiPresetCircuit::setCommandCallback(control::CommandSink::CommandHandler callback, void* userData)
{
    if (auto* sink = findCommandSink())
        sink->setCommandHandler(callback, userData);
}

void MidiPresetCircuit::clearCommandCallback()
{
    if (auto* sink = findCommandSink())
        sink->clearCommandHandler();
}
} // namespace midi
