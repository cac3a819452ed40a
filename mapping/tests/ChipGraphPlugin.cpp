/*
 * Builds graphs of mapping chips for tests: a static table turns a class name into a factory, and
 * the engine keeps each chip it makes under its numeric id. Port calls resolve an id and a port
 * name to a pin through chip() and pin(), then leave type checks, text conversion and delivery to
 * the pin itself. Child lists live in a map of their own, separate from the objects. Creating,
 * removing, connecting and nesting go through record(), which stays silent until a log is
 * attached.
 */
#include "mapping/tests/ChipGraphPlugin.h"

#include "mapping/core/Gates.h"
#include "mapping/core/TimingChips.h"
#include "mapping/core/ValueTransforms.h"

#include <algorithm>

namespace mapping::test
{
namespace
{
// Gives every chip class the same plain function type, so one map can hold all the factories. The
// caller gets a raw pointer and has to take a reference to it, as createObject does.
template <typename C>
Chip* newGraphChip()
{
    return new C();
}

// The table is a local static, built on the first call. Names are listed in the map's sorted
// order, not in the order of the rows.
const std::map<juce::String, Chip* (*) ()>& graphChipClasses()
{
    // Template instances need a name of their own here, as with GateDoubleValue for
    // Gate<DoublePin>. A repeated key would add no entry, so getNumObjectClasses would then report
    // fewer classes than there are rows.
    static const std::map<juce::String, Chip* (*) ()> classes {
        { "LogicInvert", &newGraphChip<LogicInvert> },
        { "LogicFilter", &newGraphChip<LogicFilter> },
        { "LogicAnd", &newGraphChip<LogicAnd> },
        { "LogicOr", &newGraphChip<LogicOr> },
        { "LogicXor", &newGraphChip<LogicXor> },
        { "NormalInvert", &newGraphChip<NormalInvert> },
        { "NormalMap", &newGraphChip<NormalMap> },
        { "NormalInRange", &newGraphChip<NormalInRange> },
        { "NormalCenter", &newGraphChip<NormalCenter> },
        { "NormalMapToPolar", &newGraphChip<NormalMapToPolar> },
        { "NormalDiscretizeToInteger", &newGraphChip<NormalDiscretizeToInteger> },
        { "NormalMapToInteger", &newGraphChip<NormalMapToInteger> },
        { "NormalDiscretizeToSelector", &newGraphChip<NormalDiscretizeToSelector> },
        { "NormalMapToSelector", &newGraphChip<NormalMapToSelector> },
        { "NormalMapToIncDecSelector", &newGraphChip<NormalMapToIncDecSelector> },
        { "PolarSign", &newGraphChip<PolarSign> },
        { "PolarNorm", &newGraphChip<PolarNorm> },
        { "PolarAbs", &newGraphChip<PolarAbs> },
        { "NormalFactor", &newGraphChip<NormalFactor> },
        { "PolarFactor", &newGraphChip<PolarFactor> },
        { "IntegerNormalFactor", &newGraphChip<IntegerNormalFactor> },
        { "IntegerFactor", &newGraphChip<IntegerFactor> },
        { "RoundedNormalIntegerFactor", &newGraphChip<RoundedNormalIntegerFactor> },
        { "IntegerAbs", &newGraphChip<IntegerAbs> },
        { "IntegerSign", &newGraphChip<IntegerSign> },
        { "IntegerDifferenciation", &newGraphChip<IntegerDifferenciation> },
        { "MidiValueWrappingDifferenciation", &newGraphChip<MidiValueWrappingDifferenciation> },
        { "HiResMidiValueWrappingDifferenciation", &newGraphChip<HiResMidiValueWrappingDifferenciation> },
        { "RoundDoubleToInteger", &newGraphChip<RoundDoubleToInteger> },
        { "Countdown", &newGraphChip<Countdown> },
        { "Metronom", &newGraphChip<Metronom> },
        { "GateDoubleValue", &newGraphChip<Gate<DoublePin>> },
        { "GateLogicValue", &newGraphChip<Gate<LogicPin>> },
        { "GateIntegerValue", &newGraphChip<Gate<IntPin>> },
        { "IntegerAccumulatorGate", &newGraphChip<IntegerAccumulatorGate> },
        { "SwitchLogic", &newGraphChip<Switch<LogicPin>> },
        { "SwitchTrigger", &newGraphChip<Switch<TriggerPin>> },
        { "SwitchInteger", &newGraphChip<Switch<IntPin>> },
        { "SwitchInvLogic", &newGraphChip<SwitchInv<LogicPin>> },
        { "SwitchInvTrigger", &newGraphChip<SwitchInv<TriggerPin>> },
        { "LogicToTrigger", &newGraphChip<LogicToTrigger> },
        { "LogicOn", &newGraphChip<LogicOn> },
        { "LogicOff", &newGraphChip<LogicOff> },
        { "NormalToTrigger", &newGraphChip<ToTrigger<NormalPin>> },
    };
    return classes;
}

std::string graphIdText(const slyde::Id& id) { return std::to_string(id.getValue()); }
} // namespace

// An unknown class name returns false and leaves both the objects and the log untouched.
bool ChipGraphEngine::createObject(const char* className, const slyde::Id& id)
{
    const juce::String name = juce::String::fromUTF8(className);
    Chip* created = ChipGraphPlugin::createChip(name);
    if (created == nullptr)
        return false;
    // An id already in use is given the new chip, and the engine's reference to the old one is
    // dropped. The name is stored too, because getObjectClassName hands out a pointer into it.
    objects.insert_or_assign(id.getValue(), Object { created, name });
    record("create " + graphIdText(id) + " " + name.toStdString());
    return true;
}

// The removal is recorded even for an unknown id, for which the erase does nothing.
void ChipGraphEngine::removeObject(const slyde::Id& id)
{
    objects.erase(id.getValue());
    record("remove " + graphIdText(id));
}

// The returned text belongs to the stored entry: it is valid until the object is removed or its id
// is created again. An unknown id gives null.
const char* ChipGraphEngine::getObjectClassName(const slyde::Id& id)
{
    auto found = objects.find(id.getValue());
    return found != objects.end() ? found->second.className.toRawUTF8() : nullptr;
}

// The pointer is a Chip* before it becomes void*, so callers must cast it back to Chip* first and
// only then to a derived class.
void* ChipGraphEngine::getEngineObject(const slyde::Id& id) { return chip(id.getValue()); }

Chip* ChipGraphEngine::chip(uint64_t id) const
{
    auto found = objects.find(id);
    return found != objects.end() ? found->second.chip.get() : nullptr;
}

// Inputs are listed before outputs, and an unknown id leaves the list as it was.
void ChipGraphEngine::describePorts(const slyde::Id& id, graph_plugin::PortDescriptionList* list)
{
    const Chip* described = chip(id.getValue());
    if (described == nullptr)
        return;
    // The first matching cast decides the kind. Whatever is neither trigger nor logic, an integer
    // pin for example, is described as a value port.
    const auto describe = [list](const juce::String& name, ChipPin* port, int32_t direction) {
        if (dynamic_cast<TriggerPin*>(port) != nullptr)
            graph_plugin::addTriggerPort(list, name.toRawUTF8(), direction);
        else if (dynamic_cast<LogicPin*>(port) != nullptr)
            graph_plugin::addLogicPort(list, name.toRawUTF8(), direction);
        else
            graph_plugin::addValuePort(list, name.toRawUTF8(), direction);
    };
    for (auto it = described->inputPinsBegin(); it != described->inputPinsEnd(); ++it)
        describe(it->first, it->second, graph_plugin::PortDescription::input);
    for (auto it = described->outputPinsBegin(); it != described->outputPinsEnd(); ++it)
        describe(it->first, it->second, graph_plugin::PortDescription::output);
}

// The side has to be given because an input and an output of one chip may share a name.
ChipPin* ChipGraphEngine::pin(const slyde::Id& id, const char* port, bool output) const
{
    const Chip* owner = chip(id.getValue());
    if (owner == nullptr)
        return nullptr;
    const juce::String name = juce::String::fromUTF8(port);
    return output ? owner->getOutputPin(name) : owner->getInputPin(name);
}

// Only inputs can be set: the name of an output, an unknown id and a text the pin rejects all
// return false.
bool ChipGraphEngine::setPortValue(const slyde::Id& id, const char* port, const char* value, bool propagate)
{
    auto* input = pin(id, port, false);
    return input != nullptr && input->setValueFromString(juce::String::fromUTF8(value), propagate);
}

// An input hides an output of the same name, since inputs are searched first.
const char* ChipGraphEngine::getPortValue(const slyde::Id& id, const char* port)
{
    auto* found = pin(id, port, false);
    if (found == nullptr)
        found = pin(id, port, true);
    // The text goes into a member so that the returned pointer outlives the call. The next
    // getPortValue overwrites it, so a caller that compares two ports must copy the first text.
    if (found == nullptr || !found->getValueAsString(portValue))
        return nullptr;
    return portValue.toRawUTF8();
}

bool ChipGraphEngine::connect(const slyde::Id& source, const char* sourcePort, const slyde::Id& destination,
                              const char* destinationPort)
{
    auto* from = pin(source, sourcePort, true);
    auto* to = pin(destination, destinationPort, false);
    // A missing destination arrives here as null, which the pin's connect refuses. Only
    // connections that were made reach the log.
    if (from == nullptr || !from->connect(to))
        return false;
    record("connect " + graphIdText(source) + "." + sourcePort + " " + graphIdText(destination) + "."
           + destinationPort);
    return true;
}

bool ChipGraphEngine::disconnect(const slyde::Id& source, const char* sourcePort, const slyde::Id& destination,
                                 const char* destinationPort)
{
    // Recorded before the attempt, so unlike connect the log also shows disconnections that fail.
    record("disconnect " + graphIdText(source) + "." + sourcePort + " " + graphIdText(destination) + "."
           + destinationPort);
    auto* from = pin(source, sourcePort, true);
    return from != nullptr && from->disconnect(pin(destination, destinationPort, false));
}

bool ChipGraphEngine::canHaveChildren(const slyde::Id& id, int32_t* limit)
{
    if (!hierarchy)
        return GraphEngine::canHaveChildren(id, limit);
    if (limit != nullptr)
        *limit = maxChildren;
    return true;
}

// Looks up with find, so that asking about an object does not create a list for it.
int32_t ChipGraphEngine::getNumChildren(const slyde::Id& id)
{
    auto found = children.find(id.getValue());
    return found != children.end() ? static_cast<int32_t>(found->second.size()) : 0;
}

bool ChipGraphEngine::insertChild(const slyde::Id& parent, const slyde::Id& child, int32_t position)
{
    // A position equal to the size appends: with two children, 0, 1 and 2 are accepted and 3 is
    // refused.
    auto& list = children[parent.getValue()];
    if (!hierarchy || position < 0 || position > static_cast<int32_t>(list.size()))
        return false;
    list.insert(list.begin() + position, child.getValue());
    record("insert " + graphIdText(child) + " under " + graphIdText(parent) + " at " + std::to_string(position));
    return true;
}

// The call is recorded even when the position is out of range. Later children move down: removing
// position 1 of 5, 6, 7 leaves 7 at position 1, so callers that remove several should go from the
// end.
void ChipGraphEngine::removeChild(const slyde::Id& parent, int32_t position)
{
    record("remove child " + std::to_string(position) + " of " + graphIdText(parent));
    auto& list = children[parent.getValue()];
    if (position >= 0 && position < static_cast<int32_t>(list.size()))
        list.erase(list.begin() + position);
}

// The prefix tells these entries apart when other writers share the vector. The vector belongs to
// the test and must outlive the engine's use of it.
void ChipGraphEngine::record(const std::string& call)
{
    if (calls != nullptr)
        calls->push_back("engine: " + call);
}

int32_t ChipGraphPlugin::getNumObjectClasses() const { return static_cast<int32_t>(graphChipClasses().size()); }

void ChipGraphPlugin::fillObjectClassNames(graph_plugin::ClassNameList* list)
{
    for (const auto& [name, create] : graphChipClasses())
        graph_plugin::addClassName(list, name.toRawUTF8());
}

// The counterpart of the new in createEngine. Null is ignored and not counted, so the counter
// equals the number of engines really deleted.
void ChipGraphPlugin::destroyEngine(graph_plugin::GraphEngine* engine)
{
    if (engine == nullptr)
        return;
    ++destroyedEngines;
    delete engine;
}

Chip* ChipGraphPlugin::createChip(const juce::String& className)
{
    auto found = graphChipClasses().find(className);
    return found != graphChipClasses().end() ? found->second() : nullptr;
}
} // namespace mapping::test
