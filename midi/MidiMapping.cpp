/*
 * Keeps one mapping's record beside the preset graph built from it and feeds events into that
 * graph, whose commands leave through a callback. A change of preset tears the graph down and
 * repeats the build from the stored record. Computing a command uses the same graph run, with the
 * callback swapped for a capturing one during the call and then put back.
 */
#include "midi/MidiMapping.h"

namespace midi
{
MidiMapping::MidiMapping(const control::EventMapping& record, const mapping::PresetParameters& parameters,
                         CommandCallback callback, void* context)
    : eventMapping(record), commandCallback(callback), callbackContext(context)
{
    buildCircuit(parameters);
}

MidiMapping::~MidiMapping() { circuit->clearCommandCallback(); }

void MidiMapping::buildCircuit(const mapping::PresetParameters& parameters)
{
    circuit = std::make_unique<MidiPresetCircuit>(parameters);
    int i = 0;
    for (const auto& event : eventMapping.getEvents())
    {
        // An entry that is no MidiEvent is skipped, but i still advances, so a graph index stays
        // equal to the event's position in the record.
        if (const auto* midiEvent = dynamic_cast<const MidiEvent*>(event.get()))
            circuit->setEvent(*midiEvent, i);
        ++i;
    }
    int j = 0;
    for (const auto& command : eventMapping.getCommands())
        circuit->setAction(command, j++);
    circuit->setCommandCallback(commandCallback, callbackContext);
}

void MidiMapping::setParameters(const mapping::PresetParameters& parameters, CommandCallback callback, void* context)
{
    commandCallback = callback;
    callbackContext = context;
    const bool samePreset = parameters.getPreset() != nullptr && circuit->getPreset() != nullptr
                            && parameters.getPresetName() == circuit->getPresetName();
    if (samePreset)
    {
        circuit->applyParameters(parameters.getValues());
        return;
    }
    // The name lives in the circuit, so it has to be read before the reset and given to the new
    // one.
    const auto name = circuit->getName();
    circuit->clearCommandCallback();
    circuit.reset();
    buildCircuit(parameters);
    circuit->setName(name);
}

void MidiMapping::processEvent(const MidiEvent& event)
{
    int index = 0;
    if (eventMapping.getNumEvents() > 1)
    {
        const int key = event.getId();
        const auto& events = eventMapping.getEvents();
        // Without a match index stays 0 and the event enters at the first source.
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].get() != nullptr && events[i]->getId() == key)
            {
                index = static_cast<int>(i);
                break;
            }
    }
    circuit->processEvent(event, index);
}

void MidiMapping::capture(const control::ControlCommand& command, void* mapping)
{
    auto* self = static_cast<MidiMapping*>(mapping);
    // A later command overwrites an earlier one, so the last one of a run is returned.
    self->capturedCommand = command;
    self->commandCaptured = true;
}

control::ControlCommand MidiMapping::computeCommand(const MidiEvent& event)
{
    commandCaptured = false;
    circuit->setCommandCallback(&MidiMapping::capture, this);
    processEvent(event);
    circuit->setCommandCallback(commandCallback, callbackContext);
    return commandCaptured ? capturedCommand : control::ControlCommand();
}
} // namespace midi
