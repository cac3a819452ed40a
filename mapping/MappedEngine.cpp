/*
 * Runs a graph by translating ids and port names into wrapped chips and their pins. createObject
 * gets a wrapper from the plug-in's factory and records it in an owning vector and two lookup
 * maps; removeObject takes it out of all three. Port calls go through findPin, which relies on
 * find, so an unknown id or port ends as false or null. Once connected, pins push values to each
 * other directly, without passing through the engine.
 */
#include "mapping/MappedEngine.h"

#include "mapping/MappedPlugin.h"
#include "mapping/core/Pins.h"

#include <algorithm>

namespace mapped
{
Engine::Engine(Plugin* owner) : GraphEngine(owner), plugin(owner) {}

Engine::~Engine()
{
    // The maps hold raw pointers, so they are emptied before the objects go. Nulling the entries
    // one by one fixes the release order, which the vector's own destructor would leave
    // unspecified.
    byId.clear();
    idOf.clear();
    for (auto& object : objects)
        object = nullptr;
}

Chip* Engine::find(const slyde::Id& id) const
{
    const auto found = byId.find(id);
    return found != byId.end() ? found->second : nullptr;
}

mapping::ChipPin* Engine::findPin(const slyde::Id& id, const char* port, mapping::ChipPin::Direction direction) const
{
    const Chip* object = find(id);
    if (object == nullptr || port == nullptr)
        return nullptr;
    const juce::String name = juce::String::fromUTF8(port);
    // Inputs and outputs sit in separate tables, so one name may exist in both and the direction
    // decides which pin is meant.
    return direction == mapping::ChipPin::Input ? object->getChip()->getInputPin(name)
                                                : object->getChip()->getOutputPin(name);
}

bool Engine::createObject(const char* className, const slyde::Id& id)
{
    if (className == nullptr)
        return false;
    const core::Ref<Chip> created(plugin->getFactory().createInstance(juce::String::fromUTF8(className)));
    if (created == nullptr)
        return false;
    // This entry keeps the object alive after the local reference ends; both maps only point at
    // it.
    objects.push_back(created);
    byId.insert_or_assign(id, created.get());
    idOf.emplace(created.get(), id);
    return true;
}

void Engine::removeObject(const slyde::Id& id)
{
    Chip* object = find(id);
    if (object == nullptr)
        return;
    // The maps let go first, since erasing the vector entry may drop the last reference and
    // destroy the object.
    byId.erase(id);
    idOf.erase(object);
    const auto position = std::find(objects.begin(), objects.end(), object);
    if (position != objects.end())
        objects.erase(position);
}

const char* Engine::getObjectClassName(const slyde::Id& id)
{
    const Chip* object = find(id);
    return object != nullptr ? object->getClassName().toRawUTF8() : nullptr;
}

void* Engine::getEngineObject(const slyde::Id& id)
{
    const Chip* object = find(id);
    // The void* is made from a mapping::Chip*, so a caller must cast it back to exactly that type.
    return object != nullptr ? object->getChip() : nullptr;
}

void Engine::showObjectViewer(const slyde::Id& id)
{
    if (Chip* object = find(id))
        object->showViewer();
}

void Engine::describePorts(const slyde::Id& id, graph_plugin::PortDescriptionList* list)
{
    const Chip* object = find(id);
    if (object == nullptr || list == nullptr)
        return;
    const auto describe = [list](const juce::String& name, mapping::ChipPin* pin, int32_t direction) {
        const char* text = name.toRawUTF8();
        if (dynamic_cast<mapping::TriggerPin*>(pin) != nullptr)
            graph_plugin::addTriggerPort(list, text, direction);
        else if (dynamic_cast<mapping::LogicPin*>(pin) != nullptr)
            graph_plugin::addLogicPort(list, text, direction);
        else if (const auto* enumeration = dynamic_cast<mapping::EnumPin*>(pin))
        {
            // The returned index ties the items to their port: if it is 2 and the pin has three
            // items, items 0, 1 and 2 are all added under 2.
            const int32_t described = graph_plugin::addEnumerationPort(list, text, direction);
            for (int32_t item = 0; item < enumeration->getNumItems(); ++item)
                graph_plugin::addEnumerationItem(list, described, enumeration->getItem(item).toRawUTF8());
        }
        else
            graph_plugin::addValuePort(list, text, direction);
    };
    const mapping::Chip& chip = *object->getChip();
    for (auto pin = chip.inputPinsBegin(); pin != chip.inputPinsEnd(); ++pin)
        describe(pin->first, pin->second, graph_plugin::PortDescription::input);
    for (auto pin = chip.outputPinsBegin(); pin != chip.outputPinsEnd(); ++pin)
        describe(pin->first, pin->second, graph_plugin::PortDescription::output);
}

bool Engine::setPortValue(const slyde::Id& id, const char* port, const char* value, bool propagate)
{
    mapping::ChipPin* input = findPin(id, port, mapping::ChipPin::Input);
    // False covers both a missing input and a text the pin refuses.
    return input != nullptr && input->setValueFromString(juce::String::fromUTF8(value), propagate);
}

const char* Engine::getPortValue(const slyde::Id& id, const char* port)
{
    mapping::ChipPin* pin = findPin(id, port, mapping::ChipPin::Input);
    if (pin == nullptr)
        pin = findPin(id, port, mapping::ChipPin::Output);
    if (pin == nullptr)
        return nullptr;
    // Static because the returned pointer refers to this string's storage, which has to outlive
    // the call.
    static juce::String buffer;
    buffer.clear();
    pin->getValueAsString(buffer);
    return buffer.toRawUTF8();
}

bool Engine::connect(const slyde::Id& source, const char* sourcePort, const slyde::Id& destination,
                     const char* destinationPort)
{
    mapping::ChipPin* from = findPin(source, sourcePort, mapping::ChipPin::Output);
    mapping::ChipPin* to = findPin(destination, destinationPort, mapping::ChipPin::Input);
    return from != nullptr && to != nullptr && from->connect(to);
}

bool Engine::disconnect(const slyde::Id& source, const char* sourcePort, const slyde::Id& destination,
                        const char* destinationPort)
{
    mapping::ChipPin* from = findPin(source, sourcePort, mapping::ChipPin::Output);
    mapping::ChipPin* to = findPin(destination, destinationPort, mapping::ChipPin::Input);
    // False also when both pins exist but were not connected.
    return from != nullptr && to != nullptr && from->disconnect(to);
}
} // namespace mapped
