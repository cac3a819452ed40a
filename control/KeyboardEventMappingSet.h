#pragma once

#include "control/ActionTrigger.h"
#include "control/KeyboardEvent.h"
#include "control/MappingSet.h"

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace control
{
/** One keyboard mapping: the circuit built from its preset, entered at "event" (a keyboard event
    source) and left at "command" (a command sink, whose prototype names the control). */
class KeyboardMapping : public mapping::PresetCircuit
{
public:
    explicit KeyboardMapping(const mapping::PresetParameters& parameters);

    void setEvent(const KeyboardEvent& event);
    const KeyboardEvent& getEvent() const noexcept { return event; }
    /** Sets the prototype of "action" (which emits once) and of "command". */
    void setCommand(const ControlCommand& command);
    const ControlCommand& getCommand() const noexcept { return command; }
    void setCommandHandler(CommandSink::CommandHandler handler, void* userData);
    void clearCommandHandler();
    /** Runs the graph with the event, synchronously. */
    void processEvent(const KeyboardEvent& event);

private:
    template <typename ChipClass>
    ChipClass* findChip(const char* objectName) const;

    KeyboardEventSource* source = nullptr; // the graph's "event"; null when the graph could not be built
    KeyboardEvent event;
    ControlCommand command;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardMapping)
};

/** The keyboard mappings of one controller: one mapping per key combination (event identity), any
    number of key combinations per command, numbered in mapping order. Mappings that could not be
    used when read (a control not known yet, an output-only control, an unknown or unreadable preset)
    keep their document element, so that writing back leaves them in the user's file; those waiting
    for their control are retried by resolvePendingMappings. Message thread. */
class KeyboardMappingCircuit
{
public:
    KeyboardMappingCircuit(CommandSink::CommandHandler handler, void* userData);
    ~KeyboardMappingCircuit();

    /** Replaces the key combination's mapping; index below 0 appends to the command's list. */
    void addMapping(const KeyboardEvent& event, const ControlCommand& command, int index,
                    const mapping::PresetParameters& parameters);
    void removeMappingById(int id);
    void removeMappingOfEvent(const Event& event) { removeMappingById(event.getId()); }
    /** Index below 0: the command's last mapping; nothing when out of range. */
    void removeMapping(const ControlCommand& command, int index);
    /** Same preset: new values into the graph; another preset: a new circuit for the same key. */
    void setParameters(const Event& event, const mapping::PresetParameters& parameters);
    void getParameters(const ControlCommand& command, int index, mapping::PresetParameters& out) const;
    void getEventsOfCommand(const ControlCommand& command, EventMapping::Events& out) const;
    /** The key combinations mapped to the command. */
    int getNumMappingsOfCommand(const ControlCommand& command) const;
    /** The index-th key combination of the command (below 0: the last); false when there is none. */
    bool getEventOfCommand(const ControlCommand& command, int index, KeyboardEvent& event) const;
    /** The invalid address when the event is not mapped. */
    ControlAddress findCommandOfEvent(const Event& event, int& index) const;
    void setMappingName(const Event& event, const juce::String& name);
    juce::String getMappingName(const Event& event) const;

    /** Runs the event's mapping; an unmapped plain Escape leaves full screen. */
    void processEvent(const KeyboardEvent& event);
    /** Deletes every mapping and forgets the kept elements. */
    void clear();
    void readMappings(const juce::XmlElement& element, AliasTranslator* translator, ControlCenter& centre);
    /** Every mapping in ascending identity, then the kept elements as read. */
    juce::XmlElement* writeMappings(AliasTranslator* translator) const;
    virtual void resolvePendingMappings(AliasTranslator* translator, ControlCenter& centre, int generation);

    int getNumMappings() const noexcept { return static_cast<int>(mappings.size()); }
    /** Kept elements: those still waiting for their control and those dropped as read. */
    int getNumPendingMappings() const;
    int getNumKeptElements() const noexcept { return static_cast<int>(kept.size()); }

private:
    /** A "mapping" element not in use, written back as read. */
    struct Kept
    {
        std::unique_ptr<juce::XmlElement> element;
        bool pending = false; // waiting for its control text to become known
        juce::String name;
        juce::String controlText;
        KeyboardEvent event;
        bool hasEvent = false;
        int generation = -1;
    };

    /** Steps 3 to 6 of reading a mapping; false when it is not added. */
    bool addReadMapping(const Kept& record, AliasTranslator* translator, ControlCenter& centre, bool& unknownControl);
    std::unique_ptr<KeyboardMapping> buildMapping(const KeyboardEvent& event, const ControlCommand& command,
                                                  const mapping::PresetParameters& parameters) const;

    std::map<int, std::unique_ptr<KeyboardMapping>> mappings;
    std::map<ControlCommand, std::vector<int>> idsByCommand;
    CommandSink::CommandHandler handler;
    void* userData;
    std::list<Kept> kept;
};

/** The computer keyboard's input mapping set: keyboard events arrive on "input" and run through
    their mapping's circuit, whose commands the set performs with the keyboard origin. */
class KeyboardEventMappingSet : public EventMappingSet
{
public:
    explicit KeyboardEventMappingSet(ControlCenter& centre);
    ~KeyboardEventMappingSet() override;

    void inputChanged(mapping::ChipPin* pin) override;
    bool readMappings(const juce::XmlElement& element, AliasTranslator* aliases) override;
    juce::XmlElement* writeMappings(AliasTranslator* aliases) override;
    void resolvePendingMappings(int generation, AliasTranslator* aliases) override;
    void clearMappings() override;

    bool isModifierEvent(const Event&) override { return false; }
    juce::String getName() const override { return "KeyboardMappings"; }
    /** Not for modifier controls nor for controls listed under a category. */
    bool canMap(const EventMapping& key) override;
    void addMapping(const EventMapping& mapping, const mapping::PresetParameters& parameters, int index) override;
    void removeMapping(const EventMapping& key, int index) override;
    void removeMappingsOfEvent(const Event& event) override;
    void setMappingParameters(const EventMapping& key, int index, const mapping::PresetParameters& parameters) override;
    void getMappingParameters(const EventMapping& key, int index, mapping::PresetParameters& parameters) override;
    bool findMappingsOfEvent(const Event& event, std::vector<EventMapping>& mappings,
                             std::vector<int>& indices) override;
    int getNumMappings(const EventMapping& key) override;
    void getMapping(const EventMapping& key, int index, EventMapping& mapping) override;
    void processEvent(const Event& event) override;
    void setMappingName(const EventMapping& key, int index, const juce::String& name) override;
    juce::String getMappingName(const EventMapping& key, int index) override;
    bool allowsSeveralMappingsPerEvent() const override { return false; }

    using EventMappingSet::addMapping;
    using EventMappingSet::getMapping;
    using EventMappingSet::getNumMappings;
    using EventMappingSet::removeMapping;

    KeyboardEventPin* getInputPin() const noexcept { return input; }
    KeyboardMappingCircuit& getCircuit() noexcept { return circuit; }

private:
    KeyboardEventPin* input;
    KeyboardMappingCircuit circuit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardEventMappingSet)
};
} // namespace control
