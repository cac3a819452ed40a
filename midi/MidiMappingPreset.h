#pragma once

#include "control/ActionTrigger.h"
#include "mapping/core/OptionEditors.h"
#include "mapping/core/PresetParameters.h"
#include "midi/chips/MidiEventChips.h"

#include <memory>
#include <vector>

// The MIDI side of mapping presets: the base of every MIDI preset kind, with the "Auto MIDI OUT"
// option that mirrors a control's state back to the controller, and the running graph of one MIDI
// mapping. Presets and their editors are used on the message thread, as are the circuits.
namespace midi
{
/** Base of the MIDI preset kinds. A kind supplies its graph document, the kind of MIDI input it is
    offered for and its option editors; the base adds the "Auto MIDI OUT" editor, which the preset
    list switches on for an output control and which only some kinds show. */
class MidiMappingPreset : public mapping::MappingPreset
{
public:
    /** Input kinds: what MIDI a preset is offered for. */
    static constexpr int programChangeInput = 0, noteInput = 1, continuousInput = 2;

    MidiMappingPreset(const juce::String& name, const slyde::Id& id, const juce::String& graphDocument);
    ~MidiMappingPreset() override;

    /** Created on the first call, refreshed from the default on every call. */
    mapping::MappingOptionEditor* getAutoMidiOutOptionEditor() override;

    /** Stores both flags and refreshes the editor when it exists. */
    void setAutoMidiOutState(bool supported, bool defaultValue);
    /** Shows the default in the editor, when it exists and the kind supports the option. */
    void refreshAutoMidiOutEditor();
    /** Copies the editor's value into the parameters, when it exists and the kind supports the option. */
    void applyAutoMidiOut(mapping::PresetParameters& parameters) const;

    /** The range an option editor gives one key of one object: the values a document may hold. */
    struct ParameterRange
    {
        juce::String object, key;
        double minimum, maximum;
        /** 0 (or anything below 1) stands for "off" and stays 0 ("Repeat Time"). */
        bool zeroIsOff = false;
    };
    /** Brings the values read from a document (a shared file anyone can edit) into the ranges of the
        kind's option editors: each number of a key, one or two, is clamped; text that is no number
        becomes the minimum. Keys the kind has no editor for stay as they are. */
    void limitParameters(mapping::PresetParameters& parameters) const;

protected:
    virtual std::vector<ParameterRange> getParameterRanges() const { return {}; }
    /** What supportsAutoMidiOut answers for the kinds that offer the option. */
    bool isAutoMidiOutSupported() const noexcept { return autoMidiOutSupported; }

private:
    bool autoMidiOutSupported = false;
    bool autoMidiOutDefault = false;
    std::unique_ptr<mapping::LogicOptionEditor> autoMidiOutEditor;
};

/** One MIDI mapping's graph: events enter at the objects "event-0", "event-1", ..., the mapping's
    commands sit in "action-0", "action-1", ... and every command reaching "command" goes to the
    installed callback, synchronously. */
class MidiPresetCircuit : public mapping::PresetCircuit
{
public:
    /** Builds the graph from the source's preset and applies the source's values. */
    explicit MidiPresetCircuit(const mapping::PresetParameters& source);

    /** The source chip of "event-" + index, looked up once and kept; null when the graph has none. */
    MidiEventSource* getEventSource(int index);
    /** Stores the event as that source's prototype; nothing is sent. */
    void setEvent(const MidiEvent& event, int index);
    MidiEvent getEvent(int index);

    control::CommandSource* findActionChip(int index) const;
    control::CommandSink* findCommandSink() const;
    /** The command goes into "action-" + index and then into "command", each time sent on. */
    void setAction(const control::ControlCommand& command, int index);
    control::ControlCommand getAction(int index) const;

    /** Stamps "action-0"'s command with the event's key as take-over state and as not from the user,
        then pushes the event into the source of the index; the graph runs before this returns. */
    void processEvent(const MidiEvent& event, int index);

    void setCommandCallback(control::CommandSink::CommandHandler callback, void* userData);
    void clearCommandCallback();

private:
    mapping::Chip* findChip(const juce::String& objectName) const;

    std::vector<MidiEventSource*> eventSources; // chips of the graph, not owned; null until found
};
} // namespace midi
