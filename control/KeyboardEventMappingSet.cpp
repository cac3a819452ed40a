/*
 * Turns key presses into control commands through one small preset graph per key combination. The
 * set takes an event from its input pin, the circuit looks it up by id, and that mapping's graph
 * runs from "event" to "command", whose handler leads back to the set. A second map lists the ids
 * of each command in mapping order; both maps must change together, because lookups by command use
 * at() on the first. Elements that cannot be used when read stay in a list, to be written back or
 * retried.
 */
#include "control/KeyboardEventMappingSet.h"

#include "control/ControlCenter.h"
#include "control/KeyboardPresets.h"
#include "plinth/windows/WindowKioskMode.h"

#include <algorithm>

namespace control
{
namespace
{
int keyboardSetPlainEscapeId() { return KeyboardEvent(juce::KeyPress(juce::KeyPress::escapeKey)).getId(); }
} // namespace

//======================================================================================================

KeyboardMapping::KeyboardMapping(const mapping::PresetParameters& parameters)
    : PresetCircuit(parameters), source(findChip<KeyboardEventSource>("event"))
{
}

// Searches by name on each call. A missing graph, a missing object or a chip of another class all
// give null, which the callers test, so a preset may do without "action" or "command".
template <typename ChipClass>
ChipClass* KeyboardMapping::findChip(const char* objectName) const
{
    if (getGraph() == nullptr)
        return nullptr;
    const auto object = getGraph()->getObjectByName(objectName);
    if (object == nullptr)
        return nullptr;
    // The mapped engine's objects are mapping chips.
    return dynamic_cast<ChipClass*>(static_cast<mapping::Chip*>(object->getEngineObject()));
}

void KeyboardMapping::setEvent(const KeyboardEvent& newEvent)
{
    // The key state is not taken over and stays unknown, so the stored event describes a key
    // combination and not one press or release.
    event.setKeyPress(newEvent.getKeyPress());
    if (source != nullptr)
        source->setPrototype(event);
}

void KeyboardMapping::setCommand(const ControlCommand& newCommand)
{
    // Stored before the chips are looked up, so getCommand() answers even without a graph;
    // removeMappingById finds the command's id list through it.
    command = newCommand;
    if (auto* action = findChip<CommandSource>("action"))
        action->setPrototype(command, true);
    if (auto* sink = findChip<CommandSink>("command"))
        sink->setPrototype(command);
}

void KeyboardMapping::setCommandHandler(CommandSink::CommandHandler handler, void* userData)
{
    if (auto* sink = findChip<CommandSink>("command"))
        sink->setCommandHandler(handler, userData);
}

void KeyboardMapping::clearCommandHandler()
{
    if (auto* sink = findChip<CommandSink>("command"))
        sink->clearCommandHandler();
}

void KeyboardMapping::processEvent(const KeyboardEvent& pressed)
{
    if (source != nullptr)
        source->feed(pressed);
}

//======================================================================================================

KeyboardMappingCircuit::KeyboardMappingCircuit(CommandSink::CommandHandler commandHandler, void* handlerData)
    : handler(commandHandler), userData(handlerData)
{
}

KeyboardMappingCircuit::~KeyboardMappingCircuit() { clear(); }

// Enters the mapping in neither map, so setParameters can prepare a replacement while the old one
// is in place. The name stays empty until a caller sets it.
std::unique_ptr<KeyboardMapping> KeyboardMappingCircuit::buildMapping(const KeyboardEvent& event,
                                                                      const ControlCommand& command,
                                                                      const mapping::PresetParameters& parameters) const
{
    auto mapping = std::make_unique<KeyboardMapping>(parameters);
    mapping->setEvent(event);
    mapping->setCommand(command); // the sink has no handler yet: the action's one emission performs nothing
    mapping->setCommandHandler(handler, userData);
    return mapping;
}

// A key combination has at most one mapping, so the old one goes first, even when it belongs to
// another command. The index is therefore counted in the list without this key: with ids 10, 20
// and 30, adding 10 again at index 2 first leaves 20 and 30, and as 2 is not below the size, 10
// goes to the end.
void KeyboardMappingCircuit::addMapping(const KeyboardEvent& event, const ControlCommand& command, int index,
                                        const mapping::PresetParameters& parameters)
{
    const int id = event.getId();
    removeMappingById(id);
    // The newest mapping of a key combination wins, over a kept element of that key too.
    kept.remove_if([id](const Kept& k) { return k.hasEvent && k.event.getId() == id; });

    mappings[id] = buildMapping(event, command, parameters);
    auto& ids = idsByCommand[command];
    if (index < 0 || static_cast<size_t>(index) >= ids.size())
        ids.push_back(id);
    else
        ids.insert(ids.begin() + index, id);
}

void KeyboardMappingCircuit::removeMappingById(int id)
{
    const auto found = mappings.find(id);
    if (found == mappings.end())
        return;
    found->second->clearCommandHandler();
    const auto list = idsByCommand.find(found->second->getCommand());
    if (list != idsByCommand.end())
    {
        auto& ids = list->second;
        if (const auto at = std::find(ids.begin(), ids.end(), id); at != ids.end())
            ids.erase(at);
        // An empty list is dropped, so a command found in idsByCommand has at least one key.
        if (ids.empty())
            idsByCommand.erase(list);
    }
    // Erased last, because the command that locates the id list is read from this mapping.
    mappings.erase(found);
}

void KeyboardMappingCircuit::removeMapping(const ControlCommand& command, int index)
{
    KeyboardEvent event;
    if (getEventOfCommand(command, index, event))
        removeMappingById(event.getId());
}

// Id and command stay the same on both paths, so idsByCommand needs no change and the key keeps
// its position in the command's list, which addMapping would not ensure.
void KeyboardMappingCircuit::setParameters(const Event& event, const mapping::PresetParameters& parameters)
{
    const auto found = mappings.find(event.getId());
    if (found == mappings.end() || parameters.getPreset() == nullptr)
        return;
    auto& old = found->second;
    if (old->getPreset() == parameters.getPreset())
    {
        old->applyParameters(parameters.getValues());
        return;
    }
    auto replacement = buildMapping(old->getEvent(), old->getCommand(), parameters);
    // buildMapping copies no name, so it is carried over before the old mapping is replaced.
    replacement->setName(old->getName());
    old->clearCommandHandler();
    old = std::move(replacement);
}

void KeyboardMappingCircuit::getParameters(const ControlCommand& command, int index,
                                           mapping::PresetParameters& out) const
{
    KeyboardEvent event;
    if (!getEventOfCommand(command, index, event))
        return;
    const auto& mapping = *mappings.at(event.getId());
    out.setPreset(mapping.getPreset());
    out.setValues(mapping.getValues());
}

// The events are new copies and do not point into the mappings. They come in the command's mapping
// order, so a position here matches the index getEventOfCommand takes.
void KeyboardMappingCircuit::getEventsOfCommand(const ControlCommand& command, EventMapping::Events& out) const
{
    out.clear();
    const auto list = idsByCommand.find(command);
    if (list == idsByCommand.end())
        return;
    for (const int id : list->second)
        out.emplace_back(new KeyboardEvent(mappings.at(id)->getEvent()));
}

int KeyboardMappingCircuit::getNumMappingsOfCommand(const ControlCommand& command) const
{
    const auto list = idsByCommand.find(command);
    return list == idsByCommand.end() ? 0 : static_cast<int>(list->second.size());
}

bool KeyboardMappingCircuit::getEventOfCommand(const ControlCommand& command, int index, KeyboardEvent& event) const
{
    const auto list = idsByCommand.find(command);
    if (list == idsByCommand.end() || list->second.empty())
        return false;
    const auto& ids = list->second;
    // With three ids, -1 becomes 2, the last one, while 3 fails the next test. Just the key press
    // is copied below, so the caller's event keeps its own key state.
    const int at = index < 0 ? static_cast<int>(ids.size()) - 1 : index;
    if (at >= static_cast<int>(ids.size()))
        return false;
    event.setKeyPress(mappings.at(ids[static_cast<size_t>(at)])->getEvent().getKeyPress());
    return true;
}

ControlAddress KeyboardMappingCircuit::findCommandOfEvent(const Event& event, int& index) const
{
    const auto found = mappings.find(event.getId());
    if (found == mappings.end())
        return {};
    const auto& command = found->second->getCommand();
    const auto& ids = idsByCommand.at(command);
    // The position in the command's list, so the second key of a command gives 1. For an unmapped
    // event the caller's value stays as it was.
    index = static_cast<int>(std::find(ids.begin(), ids.end(), event.getId()) - ids.begin());
    return command.address;
}

void KeyboardMappingCircuit::setMappingName(const Event& event, const juce::String& name)
{
    if (const auto found = mappings.find(event.getId()); found != mappings.end())
        found->second->setName(name);
}

juce::String KeyboardMappingCircuit::getMappingName(const Event& event) const
{
    const auto found = mappings.find(event.getId());
    return found == mappings.end() ? juce::String() : found->second->getName();
}

void KeyboardMappingCircuit::processEvent(const KeyboardEvent& event)
{
    const auto found = mappings.find(event.getId());
    if (found != mappings.end())
    {
        found->second->processEvent(event);
        return;
    }
    // A plain Escape nobody mapped takes the main window out of full screen, on the press only.
    if (event.getId() == keyboardSetPlainEscapeId() && juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::escapeKey)
        && plinth::FullScreenLionUtility::isFullScreen())
        plinth::FullScreenLionUtility::toggleFullScreen();
}

// All handlers are cleared before the first mapping is deleted, so a command emitted during the
// deletion has no handler to reach.
void KeyboardMappingCircuit::clear()
{
    for (auto& [id, mapping] : mappings)
        mapping->clearCommandHandler();
    mappings.clear();
    idsByCommand.clear();
    kept.clear();
}

// The control is checked before the preset, so an unknown control is reported even if the preset
// is unusable too. That is the one failure worth a retry; a false result with unknownControl false
// means a control that takes no input or has no description, or an unusable preset.
bool KeyboardMappingCircuit::addReadMapping(const Kept& record, AliasTranslator* translator, ControlCenter& centre,
                                            bool& unknownControl)
{
    ControlAddress address;
    unknownControl = translator == nullptr || !translator->translate(record.controlText, address);
    if (unknownControl)
        return false;
    ControlDescription description;
    if (!centre.findControlDescription(address, description) || !description.direction.isInput())
        return false;
    const auto* preset = record.element->getChildByName("preset");
    mapping::PresetParameters parameters;
    if (preset == nullptr || !parameters.readXml(*preset))
        return false;
    auto* known = getKeyboardPresetCatalogue().getPresetByName(preset->getStringAttribute("name").trim());
    if (known == nullptr)
        return false;
    parameters.setPreset(known);
    // -1 appends, so the keys of one command are numbered in the order read. The name has to
    // follow, because addMapping puts in a new mapping without one.
    addMapping(record.event, ControlCommand(address), -1, parameters);
    setMappingName(record.event, record.name);
    return true;
}

// Adds to what is already there; the set clears the circuit before it calls this. When two usable
// elements have the same key, the later one replaces the earlier through addMapping.
void KeyboardMappingCircuit::readMappings(const juce::XmlElement& element, AliasTranslator* translator,
                                          ControlCenter& centre)
{
    for (const auto* child : element.getChildWithTagNameIterator("mapping"))
    {
        Kept record;
        record.element = std::make_unique<juce::XmlElement>(*child);
        const auto* keyboard = child->getChildByName("keyboard");
        record.hasEvent = keyboard != nullptr && record.event.fromXml(*keyboard);
        record.name = child->getStringAttribute("name").trim();
        record.controlText = child->getStringAttribute("control").trim();
        bool unknownControl = false;
        if (record.hasEvent && addReadMapping(record, translator, centre, unknownControl))
            continue;
        // Without a readable key a retry could not succeed, so such an element is kept just for
        // writing back.
        record.pending = record.hasEvent && unknownControl;
        kept.push_back(std::move(record));
    }
}

// Nothing here holds on to the returned element, so the caller must take ownership. Kept records
// are copied into it and remain for a later write or retry.
juce::XmlElement* KeyboardMappingCircuit::writeMappings(AliasTranslator* translator) const
{
    auto* element = new juce::XmlElement("input-mappings");
    for (const auto& [id, mapping] : mappings)
    {
        auto* child = element->createNewChildElement("mapping");
        if (mapping->getName().isNotEmpty())
            child->setAttribute("name", mapping->getName());
        child->setAttribute("control", translator != nullptr ? translator->aliasOf(mapping->getCommand().address)
                                                             : juce::String());
        child->addChildElement(mapping->getEvent().toXml().release());
        auto* preset = child->createNewChildElement("preset");
        preset->setAttribute("name", mapping->getPreset() != nullptr ? mapping->getPresetName() : juce::String());
        preset->addChildElement(mapping->createXml());
    }
    for (const auto& record : kept)
        element->addChildElement(new juce::XmlElement(*record.element));
    return element;
}

void KeyboardMappingCircuit::resolvePendingMappings(AliasTranslator* translator, ControlCenter& centre, int generation)
{
    for (auto record = kept.begin(); record != kept.end();)
    {
        bool unknownControl = false;
        if (!record->pending || record->generation != -1)
        {
            ++record;
            continue;
        }
        // Take the record out first: adding the mapping removes kept elements of the same key.
        Kept taken = std::move(*record);
        record = kept.erase(record);
        if (addReadMapping(taken, translator, centre, unknownControl))
            continue;
        taken.pending = unknownControl; // a control known now but unusable stays as read, not retried
        // The record goes back in front of the element that followed it, so the written order
        // holds. insert returns the record itself and the increment steps past it, so one call
        // tries it once.
        record = kept.insert(record, std::move(taken));
        ++record;
    }
    juce::ignoreUnused(generation); // resolved records become mappings and leave the list
}

// Counts the records flagged as pending; getNumKeptElements() also includes those kept merely for
// writing back.
int KeyboardMappingCircuit::getNumPendingMappings() const
{
    return static_cast<int>(std::count_if(kept.begin(), kept.end(), [](const Kept& k) { return k.pending; }));
}

//======================================================================================================

KeyboardEventMappingSet::KeyboardEventMappingSet(ControlCenter& centre)
    : EventMappingSet(centre, CommandOrigin::keyboard), input(new KeyboardEventPin(this)),
      circuit(&EventMappingSet::sendCommandTo, this)
{
    addInputPin("input", input, {});
}

// The body runs while the set is still whole, so the mappings, whose sinks hold this set as user
// data, are gone before its members and base are destroyed.
KeyboardEventMappingSet::~KeyboardEventMappingSet() { circuit.clear(); }

void KeyboardEventMappingSet::inputChanged(mapping::ChipPin* pin)
{
    if (pin == input)
        processEvent(input->getEvent());
}

// The change is announced twice, by clearMappings for the emptied set and again after reading. The
// result is true even when some elements were not usable, as those stay in the circuit's kept
// list.
bool KeyboardEventMappingSet::readMappings(const juce::XmlElement& element, AliasTranslator* aliases)
{
    clearMappings();
    circuit.readMappings(element, aliases, getControlCenter());
    notifyMappingChanged();
    return true;
}

juce::XmlElement* KeyboardEventMappingSet::writeMappings(AliasTranslator* aliases)
{
    return circuit.writeMappings(aliases);
}

void KeyboardEventMappingSet::resolvePendingMappings(int generation, AliasTranslator* aliases)
{
    circuit.resolvePendingMappings(aliases, getControlCenter(), generation);
}

void KeyboardEventMappingSet::clearMappings()
{
    circuit.clear();
    notifyMappingChanged();
}

bool KeyboardEventMappingSet::canMap(const EventMapping& key)
{
    return key.getNumCommands() > 0 && !key.isModifierMapping()
           && getControlCenter().getControlCategory(key.getFirstCommand().address).isEmpty();
}

// Takes the first event and the first command of the mapping and ignores further ones. An event of
// another class or a missing part changes nothing and announces nothing.
void KeyboardEventMappingSet::addMapping(const EventMapping& mapping, const mapping::PresetParameters& parameters,
                                         int index)
{
    const auto* event =
        mapping.getNumEvents() > 0 ? dynamic_cast<const KeyboardEvent*>(&mapping.getFirstEvent()) : nullptr;
    if (event == nullptr || mapping.getNumCommands() == 0)
        return;
    circuit.addMapping(*event, mapping.getFirstCommand(), index, parameters);
    notifyMappingChanged();
}

void KeyboardEventMappingSet::removeMapping(const EventMapping& key, int index)
{
    if (key.getNumCommands() == 0)
        return;
    circuit.removeMapping(key.getFirstCommand(), index);
    notifyMappingChanged();
}

void KeyboardEventMappingSet::removeMappingsOfEvent(const Event& event)
{
    circuit.removeMappingOfEvent(event);
    notifyMappingChanged();
}

// The index is ignored, because a key has at most one mapping and the event alone identifies it.
// getMappingParameters goes by command and index instead.
void KeyboardEventMappingSet::setMappingParameters(const EventMapping& key, int,
                                                   const mapping::PresetParameters& parameters)
{
    if (key.getNumEvents() == 0)
        return;
    circuit.setParameters(key.getFirstEvent(), parameters);
    notifyMappingChanged();
}

void KeyboardEventMappingSet::getMappingParameters(const EventMapping& key, int index,
                                                   mapping::PresetParameters& parameters)
{
    if (key.getNumCommands() > 0)
        circuit.getParameters(key.getFirstCommand(), index, parameters);
}

bool KeyboardEventMappingSet::findMappingsOfEvent(const Event& event, std::vector<EventMapping>& mappings,
                                                  std::vector<int>& indices)
{
    indices.push_back(0);
    const auto address = circuit.findCommandOfEvent(event, indices.back());
    if (!address.isValid())
    {
        indices.clear();
        return false;
    }
    EventMapping found;
    found.addEvent(&event);
    found.addCommand(ControlCommand(address));
    mappings.push_back(std::move(found));
    return true;
}

int KeyboardEventMappingSet::getNumMappings(const EventMapping& key)
{
    return key.getNumCommands() > 0 ? circuit.getNumMappingsOfCommand(key.getFirstCommand()) : 0;
}

// A result with a command but no event means there is no key at that index; setMappingName and
// getMappingName test for this.
void KeyboardEventMappingSet::getMapping(const EventMapping& key, int index, EventMapping& mapping)
{
    mapping.clear();
    if (key.getNumCommands() == 0)
        return;
    mapping.addCommand(key.getFirstCommand());
    KeyboardEvent event;
    if (circuit.getEventOfCommand(key.getFirstCommand(), index, event))
        mapping.addEvent(&event);
}

void KeyboardEventMappingSet::processEvent(const Event& event)
{
    if (const auto* key = dynamic_cast<const KeyboardEvent*>(&event))
        circuit.processEvent(*key);
}

// The circuit finds names by key, so command and index are first resolved to an event. A negative
// index names the command's last key.
void KeyboardEventMappingSet::setMappingName(const EventMapping& key, int index, const juce::String& name)
{
    EventMapping mapping;
    getMapping(key, index, mapping);
    if (mapping.getNumEvents() == 0)
        return;
    circuit.setMappingName(mapping.getFirstEvent(), name);
    notifyMappingChanged();
}

juce::String KeyboardEventMappingSet::getMappingName(const EventMapping& key, int index)
{
    EventMapping mapping;
    getMapping(key, index, mapping);
    return mapping.getNumEvents() == 0 ? juce::String() : circuit.getMappingName(mapping.getFirstEvent());
}
} // namespace control
