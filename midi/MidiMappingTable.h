#pragma once

#include "control/AliasTranslator.h"
#include "midi/MidiInputs.h"
#include "midi/MidiMapping.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace control
{
class ControlCenter;
}

namespace midi
{
/** Every input mapping of one MIDI controller, found by event key and by command record, with the
    controller's 14-bit controller pairs, the Auto MIDI OUT entries the output side mirrors and the
    mappings whose control is not known yet. A record with the same commands addresses one list of
    mappings; a mapping's index is its place in that list (-1: the last). Message thread. */
class MidiMappingTable
{
public:
    /** Resets the control centre's take-over state of an address. */
    using TakeOverReset = std::function<void(const control::ControlAddress&)>;

    struct AutoMidiOutEntry
    {
        control::ControlAddress address;
        bool enabled = false;
        core::OwnedPtr<control::Event> event;
    };

    /** A mapping of the last document read that is not in use, with the reason. */
    struct DroppedMapping
    {
        juce::String name;
        juce::String reason;
    };

    /** One 14-bit controller pair as the MIDI input takes it; channels 1 to 16. */
    struct ControllerPair
    {
        int channel;
        int msb;
        int lsb;
        bool reverse;
    };

    MidiMappingTable(MidiMapping::CommandCallback callback, void* context, TakeOverReset takeOverReset);
    ~MidiMappingTable();

    void addMapping(const control::EventMapping& record, int index, const mapping::PresetParameters& parameters);
    void removeMapping(const control::EventMapping& record, int index);
    /** Null when the record has no mapping at the index. */
    MidiMapping* getMapping(const control::EventMapping& record, int index) const;
    int getNumMappings(const control::EventMapping& record) const;
    control::EventMapping getRecord(const control::EventMapping& record, int index) const;
    juce::String getName(const control::EventMapping& record, int index) const;
    void setName(const control::EventMapping& record, int index, const juce::String& name);
    mapping::PresetParameters getParameters(const control::EventMapping& record, int index) const;
    void setParameters(const control::EventMapping& record, int index, const mapping::PresetParameters& parameters);

    int getNumMappingsForEvent(const control::Event& event) const;
    /** The i-th mapping of the event's key (i below 0 counts as 0): its record and its index. */
    bool getMappingForEvent(const control::Event& event, int i, control::EventMapping& record, int& index) const;
    bool getMappingsForEvent(const control::Event& event, std::vector<control::EventMapping>& records,
                             std::vector<int>& indices) const;
    void removeMappingsForEvent(const control::Event& event);
    bool hasSharedEvents() const noexcept { return !sharedKeys.empty(); }
    /** One event per key that drives two or more mappings, in key order, each matching any value. */
    std::vector<std::unique_ptr<MidiEvent>> getSharedEvents() const;
    /** A mapping of the event's key drives a modifier. */
    bool isModifierEvent(const control::Event& event) const;

    /** Adds the "input-mappings" element's 14-bit tables and mappings. Whatever cannot be used is
        listed in getDroppedMappings and written to the failure log; mappings waiting for their
        control are kept for resolvePendingMappings, and leave the list when they resolve. */
    void readXml(const juce::XmlElement& element, control::AliasTranslator* aliases, control::ControlCenter& centre);
    /** A new "input-mappings" element: the 14-bit tables, the mappings in the order they were added,
        then the document mappings still waiting for all their controls, as read. */
    std::unique_ptr<juce::XmlElement> createXml(control::AliasTranslator* aliases) const;
    /** Adds the waiting mappings whose control is now known; each one that is added takes the mode
        and is not tried again. */
    void resolvePendingMappings(control::AliasTranslator* aliases, control::ControlCenter& centre, int mode);
    void clear();

    /** Drives the mappings of the event's key (with modifiersOnly, only those driving a modifier);
        an event under modifiers that drives nothing falls back to the mappings without modifiers.
        The other targets of the same control have their take-over reset. */
    void processEvent(const MidiEvent& event, bool modifiersOnly);
    /** Every "Direct Fader/Knob" mapping gets the action SetNormalTakeOver (on) or SetNormal (off). */
    void setTakeOverMode(bool on);
    /** The pairs the MIDI input is to join: the 32 standard ones on every channel when no table was
        read, else channel 1's on every channel or each channel's own; in channel, then msb order. */
    std::vector<ControllerPair> getPairsToApply() const;
    /** Replaces the input's controller pairs with those. */
    void applyPairsTo(MidiIn& input) const;

    const std::map<int, AutoMidiOutEntry>& getAutoMidiOutEntries() const noexcept { return autoMidiOutEntries; }
    const std::vector<DroppedMapping>& getDroppedMappings() const noexcept { return dropped; }
    int getNumPendingMappings() const;
    int getNumMappings() const noexcept { return static_cast<int>(mappings.size()); }

private:
    struct PendingMapping
    {
        juce::String name;
        control::EventMapping eventMapping;
        juce::String alias;
        std::unique_ptr<juce::XmlElement> presetElement;
        /** The whole document mapping, kept to be written back while none of its controls is known. */
        std::shared_ptr<const juce::XmlElement> documentMapping;
        int mode = -1;
    };

    /** The list key of a record: its commands. */
    static control::EventMapping commandsOf(const control::EventMapping& record);
    int findId(const control::EventMapping& record, int index) const;
    MidiMapping* findMapping(int id) const;
    void removeMappingById(int id);
    void updateSharedKey(int key);
    void updateAutoMidiOut(const control::EventMapping& record, const mapping::PresetParameters& parameters);
    std::vector<core::Ref<MidiMapping>> mappingsOfKey(int key) const;
    /** Steps of processEvent on one event; false when the fallback rule stopped it. */
    bool driveMatches(const MidiEvent& event, bool modifiersOnly, std::set<control::ControlAddress>& performed,
                      const MidiEvent* fallbackFrom);

    void readPairs(const juce::XmlElement& element);
    void readMapping(const juce::XmlElement& element, control::AliasTranslator* aliases,
                     control::ControlCenter& centre);
    /** The preset's parameters, or a reason why the mapping cannot use them. */
    juce::String readPreset(const juce::XmlElement& presetElement, mapping::PresetParameters& parameters) const;
    void drop(const juce::String& name, const juce::String& reason);
    void writePairs(juce::XmlElement& element) const;

    std::map<int, AutoMidiOutEntry> autoMidiOutEntries;
    int nextId = 0;
    std::multimap<int, int> idsByKey;
    std::multimap<int, int> idsByControlKey; // by the key's low 20 bits: one control under any modifiers
    std::set<int> sharedKeys;
    std::map<control::EventMapping, std::vector<int>> idsByCommands;
    std::vector<core::Ref<MidiMapping>> mappings;
    mutable std::map<const MidiMapping*, size_t> positionCache;
    std::map<int, MidiMapping*> mappingsById;
    std::map<const MidiMapping*, int> idsByMapping;
    MidiMapping::CommandCallback commandCallback;
    void* callbackContext;
    TakeOverReset takeOverReset;
    std::vector<core::Ref<MidiMapping>> scratch;
    std::vector<PendingMapping> pendingMappings;
    std::array<std::map<uint8_t, uint8_t>, 16> pairs;
    std::array<std::map<uint8_t, bool>, 16> reverseOrder;
    bool tableRead = false;
    bool allChannels = false;
    std::vector<DroppedMapping> dropped;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiMappingTable)
};
} // namespace midi
