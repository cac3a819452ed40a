/*
 * Turns MIDI events into control commands by passing them to a mapping table, which holds the
 * mappings and does the matching. Events come in through the two event pins or through
 * processEvent, and the table answers through the callbacks it was given at construction. The
 * editing methods change the table first and notify afterwards, so that listeners read the new
 * state. Queries go straight to the table and notify nobody.
 */
#include "midi/MidiEventMappingSet.h"

#include "control/ControlCenter.h"

namespace midi
{
// The table gets sendCommandTo with this set as its target, and a callback that resets a control's
// take-over state in the control centre. The callback holds the centre by reference, so the centre
// must live as long as the table can call it.
MidiEventMappingSet::MidiEventMappingSet(control::ControlCenter& centre)
    : EventMappingSet(centre, control::CommandOrigin::midiController),
      input(mapping::addInput<MidiEventPin>(*this, "input")),
      inputModifiersOnly(mapping::addInput<MidiEventPin>(*this, "inputModifiersOnly")),
      noTakeOver(mapping::addInput<mapping::TriggerPin>(*this, "noTakeOver")),
      allTakeOver(mapping::addInput<mapping::TriggerPin>(*this, "allTakeOver")),
      table(&EventMappingSet::sendCommandTo, this,
            [&centre](const control::ControlAddress& address) { centre.resetTakeOverState(address); })
{
}

// Clears the table directly instead of calling clearMappings, so that no change notification goes
// out during destruction.
MidiEventMappingSet::~MidiEventMappingSet() { table.clear(); }

// The flag tells the table whether to restrict the event to modifier mappings: false for "input",
// true for "inputModifiersOnly".
void MidiEventMappingSet::inputChanged(mapping::ChipPin* pin)
{
    if (pin == input)
        table.processEvent(input->getEvent(), false);
    else if (pin == inputModifiersOnly)
        table.processEvent(inputModifiersOnly->getEvent(), true);
    else if (pin == allTakeOver)
        setAllTakeOver();
    else if (pin == noTakeOver)
        setNoTakeOver();
}

// Called directly or by the trigger pin; one notification follows the whole batch.
void MidiEventMappingSet::setAllTakeOver()
{
    table.setTakeOverMode(true);
    notifyMappingChanged();
}

void MidiEventMappingSet::setNoTakeOver()
{
    table.setTakeOverMode(false);
    notifyMappingChanged();
}

// Replaces the present mappings instead of adding to them. Listeners are told twice, first of the
// empty set by clearMappings and then of the mappings read. The result is true whatever the
// element contained.
bool MidiEventMappingSet::readMappings(const juce::XmlElement& element, control::AliasTranslator* aliases)
{
    clearMappings();
    table.readXml(element, aliases, getControlCenter());
    notifyMappingChanged();
    return true;
}

juce::XmlElement* MidiEventMappingSet::writeMappings(control::AliasTranslator* aliases)
{
    // The table's unique pointer is released, so the caller owns the element and must delete it.
    return table.createXml(aliases).release();
}

void MidiEventMappingSet::resolvePendingMappings(int mode, control::AliasTranslator* aliases)
{
    table.resolvePendingMappings(aliases, getControlCenter(), mode);
}

void MidiEventMappingSet::clearMappings()
{
    table.clear();
    notifyMappingChanged();
}

void MidiEventMappingSet::addMapping(const control::EventMapping& mapping, const mapping::PresetParameters& parameters,
                                     int index)
{
    table.addMapping(mapping, index, parameters);
    notifyMappingChanged();
}

// The notification is sent whether or not the table found a mapping for this key and index.
void MidiEventMappingSet::removeMapping(const control::EventMapping& key, int index)
{
    table.removeMapping(key, index);
    notifyMappingChanged();
}

void MidiEventMappingSet::removeMappingsOfEvent(const control::Event& event)
{
    table.removeMappingsForEvent(event);
    notifyMappingChanged();
}

void MidiEventMappingSet::setMappingParameters(const control::EventMapping& key, int index,
                                               const mapping::PresetParameters& parameters)
{
    table.setParameters(key, index, parameters);
    notifyMappingChanged();
}

// Overwrites whatever the caller's parameters held before; nothing is merged.
void MidiEventMappingSet::getMappingParameters(const control::EventMapping& key, int index,
                                               mapping::PresetParameters& parameters)
{
    parameters = table.getParameters(key, index);
}

bool MidiEventMappingSet::findMappingsOfEvent(const control::Event& event, std::vector<control::EventMapping>& mappings,
                                              std::vector<int>& indices)
{
    return table.getMappingsForEvent(event, mappings, indices);
}

void MidiEventMappingSet::getMapping(const control::EventMapping& key, int index, control::EventMapping& mapping)
{
    mapping = table.getRecord(key, index);
}

// Takes the same way as an event on "input", so it drives more than modifiers. An event that is
// not a MIDI event is ignored.
void MidiEventMappingSet::processEvent(const control::Event& event)
{
    if (const auto* midiEvent = dynamic_cast<const MidiEvent*>(&event))
        table.processEvent(*midiEvent, false);
}

// A new name counts as a change of the mappings, so listeners are notified as for an edit.
void MidiEventMappingSet::setMappingName(const control::EventMapping& key, int index, const juce::String& name)
{
    table.setName(key, index, name);
    notifyMappingChanged();
}

juce::String MidiEventMappingSet::getMappingName(const control::EventMapping& key, int index)
{
    return table.getName(key, index);
}
} // namespace midi
