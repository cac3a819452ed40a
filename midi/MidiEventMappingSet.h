#pragma once

#include "control/MappingSet.h"
#include "midi/MidiMappingTable.h"

namespace midi
{
/** The input mappings of one MIDI controller as a chip: events arrive on "input" (or on
    "inputModifiersOnly", which drives only the mappings of modifiers), the triggers "noTakeOver" and
    "allTakeOver" switch the faders' take-over, and the mappings' commands leave on "output" and are
    performed with the MIDI-controller origin. Message thread. */
class MidiEventMappingSet : public control::EventMappingSet
{
public:
    explicit MidiEventMappingSet(control::ControlCenter& centre);
    ~MidiEventMappingSet() override;

    void inputChanged(mapping::ChipPin* pin) override;
    bool readMappings(const juce::XmlElement& element, control::AliasTranslator* aliases) override;
    juce::XmlElement* writeMappings(control::AliasTranslator* aliases) override;
    /** Adds the mappings whose control is known now; no change notification. */
    void resolvePendingMappings(int mode, control::AliasTranslator* aliases) override;
    void clearMappings() override;

    bool isModifierEvent(const control::Event& event) override { return table.isModifierEvent(event); }
    juce::String getName() const override { return "midiMappings"; }
    bool canMap(const control::EventMapping&) override { return true; }
    void addMapping(const control::EventMapping& mapping, const mapping::PresetParameters& parameters,
                    int index) override;
    void removeMapping(const control::EventMapping& key, int index) override;
    void removeMappingsOfEvent(const control::Event& event) override;
    void setMappingParameters(const control::EventMapping& key, int index,
                              const mapping::PresetParameters& parameters) override;
    void getMappingParameters(const control::EventMapping& key, int index,
                              mapping::PresetParameters& parameters) override;
    bool findMappingsOfEvent(const control::Event& event, std::vector<control::EventMapping>& mappings,
                             std::vector<int>& indices) override;
    int getNumMappings(const control::EventMapping& key) override { return table.getNumMappings(key); }
    void getMapping(const control::EventMapping& key, int index, control::EventMapping& mapping) override;
    void processEvent(const control::Event& event) override;
    void setMappingName(const control::EventMapping& key, int index, const juce::String& name) override;
    juce::String getMappingName(const control::EventMapping& key, int index) override;
    bool allowsSeveralMappingsPerEvent() const override { return true; }

    using EventMappingSet::addMapping;
    using EventMappingSet::getMapping;
    using EventMappingSet::getNumMappings;
    using EventMappingSet::removeMapping;

    bool hasSharedEvents() const noexcept { return table.hasSharedEvents(); }
    std::vector<std::unique_ptr<MidiEvent>> getSharedEvents() const { return table.getSharedEvents(); }
    /** No MIDI event is kept from mapping. */
    std::vector<std::unique_ptr<MidiEvent>> getReservedEvents() const { return {}; }
    /** Drives only the event's modifier mappings. */
    void processModifierEvent(const MidiEvent& event) { table.processEvent(event, true); }
    void setAllTakeOver();
    void setNoTakeOver();
    /** Gives the input the controller's 14-bit pairs (when it is plugged or enabled). */
    void applyPairsTo(MidiIn& input) const { table.applyPairsTo(input); }

    MidiEventPin* getInputPin() const noexcept { return input; }
    MidiEventPin* getInputModifiersOnlyPin() const noexcept { return inputModifiersOnly; }
    mapping::TriggerPin* getNoTakeOverPin() const noexcept { return noTakeOver; }
    mapping::TriggerPin* getAllTakeOverPin() const noexcept { return allTakeOver; }
    MidiMappingTable& getTable() noexcept { return table; }

private:
    MidiEventPin* input;
    MidiEventPin* inputModifiersOnly;
    mapping::TriggerPin* noTakeOver;
    mapping::TriggerPin* allTakeOver;
    MidiMappingTable table;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiEventMappingSet)
};

} // namespace midi
