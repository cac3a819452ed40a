#pragma once

#include "control/EventMapping.h"
#include "midi/MidiMappingPreset.h"

#include <memory>

namespace midi
{
/** One input mapping of a MIDI controller: its events and commands (the record it was made from)
    and the running graph of its preset, whose commands go to the callback. Message thread. */
class MidiMapping : public core::RefCounted
{
public:
    using CommandCallback = control::CommandSink::CommandHandler;

    /** Builds the circuit: the events into "event-<i>", the commands into "action-<j>" and "command",
        the callback last, so building performs nothing. */
    MidiMapping(const control::EventMapping& record, const mapping::PresetParameters& parameters,
                CommandCallback callback, void* context);
    ~MidiMapping() override;

    /** Another preset name builds a new circuit; the same one only applies the values. */
    void setParameters(const mapping::PresetParameters& parameters, CommandCallback callback, void* context);
    mapping::PresetParameters getParameters() const { return circuit->getParameters(); }
    const control::EventMapping& getRecord() const noexcept { return eventMapping; }
    /** The address of the command held by "action-0". */
    control::ControlAddress getAddress() const { return circuit->getAction(0).address; }
    juce::String getName() const { return circuit->getName(); }
    void setName(const juce::String& name) { circuit->setName(name); }
    MidiPresetCircuit& getCircuit() const noexcept { return *circuit; }

    /** Runs the graph with the event, entered at the position of the first of the mapping's events
        with its key (0 for a mapping of one event); its commands go to the callback. */
    void processEvent(const MidiEvent& event);
    /** Runs the graph with the event and returns the last command it issued (a null command for
        none), without passing anything to the callback. */
    control::ControlCommand computeCommand(const MidiEvent& event);
    void perform(const control::ControlCommand& command) const { commandCallback(command, callbackContext); }

private:
    void buildCircuit(const mapping::PresetParameters& parameters);
    static void capture(const control::ControlCommand& command, void* mapping);

    control::EventMapping eventMapping;
    std::unique_ptr<MidiPresetCircuit> circuit;
    CommandCallback commandCallback;
    void* callbackContext;
    control::ControlCommand capturedCommand;
    bool commandCaptured = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiMapping)
};
} // namespace midi
