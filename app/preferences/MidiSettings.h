#pragma once

#include "mapping/core/Pins.h"
#include "midi/MidiControllerMapping.h"
#include "settings/ControllerMappingPropertyValue.h"
#include "settings/MidiSettings.h"

namespace tarvelion_engine
{
/** The program's MIDI controller mapping: a change of controller stores the MIDI slots again.
    Message thread. */
class MidiControllerMapping : public midi::MidiControllerMapping
{
public:
    MidiControllerMapping(control::ControlCenter& centre, control::AliasTranslator* aliases);

    /** The base's update, then MidiSettings::saveMidiControllerMappings. */
    void controllerChangedHook() override;
    void mappingChanged(const control::EventMappingSet* set) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiControllerMapping)
};

/** The "Midi" page's group, and the persistence of the MIDI set-up's controller mappings in the
    eight slots "midiControllerMapping0" to "midiControllerMapping7": the load rebuilds them at
    start-up, and from then on every change of the set-up (its "changeTrigger", connected to this
    chip's "changePin") and every change of a mapping's controller writes the slots again. Until
    the first load nothing is written, so the empty set-up before it cannot overwrite what was
    stored. Message thread. */
class MidiSettings : public settings::MidiSettings, public mapping::Chip
{
public:
    /** Connects the MIDI set-up's "changeTrigger" (the set-up is made when there is none). */
    MidiSettings();
    /** Disconnects from the set-up when it is still there; a later load starts anew. */
    ~MidiSettings() override;

    /** The MIDI page (MidiSettingsContainer). */
    std::unique_ptr<juce::Component> createComponent() override;
    void inputChanged(mapping::ChipPin* pin) override;

    /** Gives the MIDI set-up the program's mapping factory and builds a mapping for every slot
        that names a device; one with an input device joins the set-up, one that names only an
        output is dropped with a log line naming it. After the set-up has its control centre. */
    static void loadMidiControllerMappings();
    /** Writes every slot: slot n from the set-up's n-th mapping (controller id 0 when it has
        none), the slots from the set-up's count on cleared. Nothing before the first load. */
    static void saveMidiControllerMappings();
    /** Slot n's value as the set-up's mapping gives it (empty for null). */
    static settings::ControllerMappingPropertyValue
    makeSlotValue(const core::Ref<midi::MidiControllerMapping>& mapping);

private:
    mapping::TriggerPin* const changePin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiSettings)
};
} // namespace tarvelion_engine
