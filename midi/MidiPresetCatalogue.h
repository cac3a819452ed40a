#pragma once

#include "control/EventMapping.h"
#include "mapping/core/PresetLists.h"
#include "midi/MidiMappingPreset.h"

#include <deque>
#include <map>
#include <set>

namespace control
{
class ControlCenter;
}

namespace midi
{
/** One instance of every MIDI preset kind, in registration order, found by id and by name; mapping
    documents name their presets. Filled at start-up, then read on the message thread. */
class MidiPresetCatalogue
{
public:
    MidiPresetCatalogue() = default;

    /** Appends the preset (the catalogue keeps it); the first preset of an id or a name keeps that
        entry. Returns the preset's position. */
    int addPreset(MidiMappingPreset* preset);
    int getNumPresets() const noexcept { return static_cast<int>(presets.size()); }
    /** Null outside 0..count-1. */
    MidiMappingPreset* getPreset(int position) const;
    /** Null for the null id and for one not registered. */
    MidiMappingPreset* findPresetById(const slyde::Id& id) const;
    /** Null for the empty name and for one not registered. */
    MidiMappingPreset* findPresetByName(const juce::String& name) const;

private:
    std::deque<core::Ref<MidiMappingPreset>> presets;
    std::map<uint64_t, MidiMappingPreset*> byId;
    std::map<const MidiMappingPreset*, uint64_t> idOf;
    std::map<juce::String, MidiMappingPreset*> byName;
    std::map<const MidiMappingPreset*, juce::String> nameOf;
    std::set<const MidiMappingPreset*> members;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiPresetCatalogue)
};

/** The keyboard presets take the ids below this one, from 26 on. */
constexpr uint64_t firstMidiPresetIdAfterKeyboard = 34;

/** Start-up: registers one instance of each of the 44 MIDI preset kinds with its fixed id (1 to 25
    and 34 to 52, in the learn dialogs' order). "Relative Normal Fader/Knob" is not among them. */
void registerMidiPresets(MidiPresetCatalogue& catalogue);

/** Finds presets of a catalogue by the low 32 bits of their ids, for the preset lists. */
class MidiPresetListAdaptor : public mapping::IdentifiablePresetListAdaptor
{
public:
    explicit MidiPresetListAdaptor(MidiPresetCatalogue& presets) : catalogue(presets) {}
    mapping::MappingPreset* getPreset(int id) override { return getPresetById(id); }
    MidiMappingPreset* getPresetById(int id) const;

private:
    MidiPresetCatalogue& catalogue;
};

/** The presets a learn dialog offers for one mapping: those that suit its first command's control
    and its event, or, for a control with a category, the jog presets of that category. */
class MidiPresetListModel : public mapping::PresetListModel
{
public:
    /** The mapping needs a command. */
    MidiPresetListModel(control::ControlCenter& centre, const control::EventMapping& mapping);

    void listPresetsForEvent(const control::Event& event);
    /** Nothing changes when the control has no category. */
    void listPresetsForCategory();
    bool acceptsActionKind(int actionKind) const;
    static bool acceptsInputKind(const control::Event& event, int inputKind);
    /** Lists the presets for the mapping's first event and selects the parameters' preset with its
        options read into its editors; the selection is announced in any case. */
    void setMapping(const control::EventMapping& shown, const mapping::PresetParameters& parameters);
    /** Selects the parameters' preset (announced only when it changes) and reads the options. */
    void selectPresetOf(const mapping::PresetParameters& parameters);

    bool isCategoryMode() const noexcept { return categoryMode; }
    bool isControlOutput() const noexcept { return controlIsOutput; }

private:
    int rowOf(const mapping::PresetParameters& parameters) const;

    control::ControlCenter& centre;
    control::EventMapping mapping;
    bool categoryMode = false;
    bool controlIsOutput = false;
    bool autoMidiOutDefault = true;
};
} // namespace midi

namespace tarvelion_engine
{
/** The process's MIDI preset catalogue, created on the first call (once, under a lock). */
midi::MidiPresetCatalogue& getMidiPresetCatalogue();
/** Shut-down, after the last controller mapping: releases the presets. */
void deleteMidiPresetCatalogue();
} // namespace tarvelion_engine
