#pragma once

#include "control/AliasTranslator.h"
#include "control/ControlPins.h"
#include "control/EventMapping.h"
#include "foundation/core/Notifier.h"
#include "mapping/core/Chip.h"
#include "mapping/core/PresetParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <utility>

namespace control
{
class ControlCenter;
class EventMappingSet;
class OutputMappingSet;

/** A control that input mappings drive: an int and a flag the output set prepares feedback with. */
using MappedControls = std::map<ControlAddress, std::pair<int, bool>>;

/** Reading, writing, resolving and clearing the mappings of one controller. Message thread. */
class MappingSet : public mapping::Chip
{
public:
    ~MappingSet() override = default;

    /** Clears, then loads an "input-mappings" (or "output-mappings") element, controls read as alias
        text; notifies on success. */
    virtual bool readMappings(const juce::XmlElement& element, AliasTranslator* aliases) = 0;
    /** A new element (the caller owns it) with every mapping, controls written as alias text. */
    virtual juce::XmlElement* writeMappings(AliasTranslator* aliases) = 0;
    /** Retries the mappings whose control text was unknown when read, tagging those that resolve. */
    virtual void resolvePendingMappings(int generation, AliasTranslator* aliases) = 0;
    virtual void clearMappings() = 0;
};

class EventMappingSetListener
{
public:
    virtual ~EventMappingSetListener() = default;
    virtual void mappingChanged(const EventMappingSet* set) = 0;
};

/** The input side: which controller events drive which controls, through circuits built from
    presets. Every command a circuit produces goes onto "output", then to the control centre. Within
    the set the mappings of one control are numbered from 0; a lookup key is an EventMapping whose
    commands name the control (makeMapping). Message thread. */
class EventMappingSet : public MappingSet, public core::Notifier<EventMappingSet, EventMappingSetListener>
{
public:
    /** Commands of the circuits are performed with the origin (keyboard, MIDI controller). */
    EventMappingSet(ControlCenter& centre, CommandOrigin origin);
    ~EventMappingSet() override;

    void inputChanged(mapping::ChipPin*) override {}

    /** A mapping of the event drives a modifier. */
    virtual bool isModifierEvent(const Event& event) = 0;
    virtual juce::String getName() const = 0;
    /** Called by the mapping editor for each mapping button it makes. */
    virtual void customizeMappingButton(juce::Button&) {}
    /** Whether the mapping editor offers a row for the key's control. */
    virtual bool canMap(const EventMapping& key) = 0;
    /** Builds the mapping's circuit and stores it at the index among its control's (below 0: last). */
    virtual void addMapping(const EventMapping& mapping, const mapping::PresetParameters& parameters, int index) = 0;
    virtual void removeMapping(const EventMapping& key, int index) = 0;
    virtual void removeMappingsOfEvent(const Event& event) = 0;
    virtual void setMappingParameters(const EventMapping& key, int index,
                                      const mapping::PresetParameters& parameters) = 0;
    virtual void getMappingParameters(const EventMapping& key, int index, mapping::PresetParameters& parameters) = 0;
    /** Every mapping holding the event, each with its index among its control's; false for none. */
    virtual bool findMappingsOfEvent(const Event& event, std::vector<EventMapping>& mappings,
                                     std::vector<int>& indices) = 0;
    virtual int getNumMappings(const EventMapping& key) = 0;
    /** Copies the mapping out; a negative index is the control's last mapping. */
    virtual void getMapping(const EventMapping& key, int index, EventMapping& mapping) = 0;
    virtual void processEvent(const Event& event) = 0;
    virtual void setMappingName(const EventMapping& key, int index, const juce::String& name) = 0;
    virtual juce::String getMappingName(const EventMapping& key, int index) = 0;
    /** Whether one event may drive several mappings (the learn engine removes the old one if not). */
    virtual bool allowsSeveralMappingsPerEvent() const = 0;
    virtual void setOutputMappingSet(OutputMappingSet*) {}
    virtual const MappedControls& getMappedControls() const { return mappedControls; }

    ControlCenter& getControlCenter() const noexcept { return centre; }
    ControlCommandPin* getCommandPin() const noexcept { return commandPin; }
    /** Marks every command the set sends as issued by the object (null: by nobody in particular). */
    void setCommandIssuer(const void* newIssuer) noexcept { issuer = newIssuer; }

    /** The lookup key of a control: one command on the address, or one per control of its category on
        its device. */
    EventMapping makeMapping(const ControlAddress& address) const;
    void addMapping(const ControlAddress& address, const Event& event, const mapping::PresetParameters& parameters,
                    int index);
    void removeMapping(const ControlAddress& address, int index) { removeMapping(makeMapping(address), index); }
    int getNumMappings(const ControlAddress& address) { return getNumMappings(makeMapping(address)); }
    void getMapping(const ControlAddress& address, int index, EventMapping& mapping)
    {
        getMapping(makeMapping(address), index, mapping);
    }

    void notifyMappingChanged();
    /** The circuits' command handler: onto "output", then performed by the centre. */
    void sendCommand(const ControlCommand& command);
    /** sendCommand for a handler registered with the set as user data. */
    static void sendCommandTo(const ControlCommand& command, void* set);

private:
    ControlCenter& centre;
    const CommandOrigin origin;
    const void* issuer = nullptr;
    ControlCommandPin* commandPin;
    MappedControls mappedControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EventMappingSet)
};

/** The feedback side: turns control states into messages to the controller. */
class OutputMappingSet : public MappingSet
{
public:
    explicit OutputMappingSet(ControlCenter& controlCenter) : centre(controlCenter) {}

    void inputChanged(mapping::ChipPin*) override {}
    /** Sends the named message sequence ("Startup", "Shutdown"). */
    virtual void sendSequence(const juce::String&, int) {}
    virtual void setMappedControls(const MappedControls&) {}

    ControlCenter& getControlCenter() const noexcept { return centre; }

private:
    ControlCenter& centre;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OutputMappingSet)
};
} // namespace control
