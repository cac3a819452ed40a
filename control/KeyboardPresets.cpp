/*
 * Builds the button presets offered for keyboard mappings and keeps them in one catalogue for the
 * process. Each preset class hands its base a graph document, an action kind and a list of
 * options, and the options' editors later read and write the values of named objects in that
 * graph. addKeyboardPresets fills the catalogue, and a KeyboardPresetListModel filters it by the
 * value type of the control being mapped. The list adaptor keeps a plain pointer to the catalogue,
 * so the models have to be gone before deleteKeyboardPresetCatalogue runs.
 */
#include "control/KeyboardPresets.h"

#include "control/ControlCenter.h"

#include <memory>
#include <mutex>

namespace control
{
namespace
{
//======================================================================================================
// The preset graphs, written out from a list of objects and connections.

struct KeyboardGraphObject
{
    // Has to be unique within one graph, because connections refer to the object by this text.
    const char* name;
    const char* className;
    // Port names with their starting values, both as text. Only the ports listed here are written
    // to the document.
    std::vector<std::pair<const char*, const char*>> ports;
};

// Both ends are given by object name and become numeric ids when the document is written.
struct KeyboardGraphConnection
{
    const char* source;
    const char* sourcePort;
    const char* destination;
    const char* destinationPort;
};

// Places the objects in a row, numbered from 1 in list order, then writes the connections against
// those numbers. It takes two passes because a connection may name any object of the list, so all
// ids have to exist first.
juce::String keyboardGraphDocument(const std::vector<KeyboardGraphObject>& objects,
                                   const std::vector<KeyboardGraphConnection>& connections)
{
    juce::XmlElement graph("graph");
    graph.setAttribute("plugin", "mapped");
    graph.setAttribute("name", "Untitled");
    auto* objectList = graph.createNewChildElement("objects");
    std::map<juce::String, int> ids;
    int x = 0;
    for (const auto& object : objects)
    {
        // The id is derived from the number of different names so far, which is why names may not
        // repeat: a, a, b would be numbered 1, 2, 2.
        const int id = static_cast<int>(ids.size()) + 1;
        ids[object.name] = id;
        auto* element = objectList->createNewChildElement("object");
        element->setAttribute("id", id);
        element->setAttribute("name", object.name);
        element->setAttribute("classname", object.className);
        element->setAttribute("bounds", juce::String(x) + " 0 120 60");
        element->setAttribute("minimized", "off");
        // Boxes are 120 wide, so this leaves a gap of 20. The third object starts at x = 280.
        x += 140;
        for (const auto& [port, value] : object.ports)
        {
            auto* p = element->createNewChildElement("port");
            p->setAttribute("name", port);
            p->setAttribute("value", value);
        }
    }
    auto* flows = graph.createNewChildElement("flow-connections");
    int id = 0;
    for (const auto& c : connections)
    {
        auto* element = flows->createNewChildElement("connection");
        element->setAttribute("id", ++id);
        // at() throws std::out_of_range for a name that is not among the objects, so a misspelt
        // connection fails while the preset is being constructed.
        element->setAttribute("source-object-id", ids.at(c.source));
        element->setAttribute("source-name", c.sourcePort);
        element->setAttribute("destination-object-id", ids.at(c.destination));
        element->setAttribute("destination-name", c.destinationPort);
    }
    return graph.toString();
}

// The two ends shared by the graphs below. Their connection lists repeat the names "event" and
// "command" literally, so a rename has to be made there too.
const KeyboardGraphObject keyboardEventObject { "event", "KeyboardEventSource", {} };
const KeyboardGraphObject keyboardCommandObject { "command", "CommandSink", {} };

/** Press performs the action once; with auto-repeat, holding re-sends it through the gate. */
juce::String keyboardRepeatingGraph(const KeyboardGraphObject& action, const char* repeatTime, const char* acceleration)
{
    // The connections name "action" literally, so the object passed in has to carry that name. A
    // press goes through LogicOn to the action and also starts the metronome; the release stops it
    // through LogicOff. The action's output enters the gate at "incoming" and the metronome's
    // ticks enter at "clone", so a repeat does not run through the action object again.
    return keyboardGraphDocument(
        { keyboardEventObject,
          { "LogicOn", "LogicOn", {} },
          { "LogicOff", "LogicOff", {} },
          action,
          { "metronom",
            "Metronom",
            { { "Start Time", "1000" }, { "Repeat Time", repeatTime }, { "Repeat Acceleration", acceleration } } },
          { "GateCommand", "GateCommand", { { "forward", "on" } } },
          keyboardCommandObject },
        { { "event", "output", "LogicOn", "input" },
          { "event", "output", "LogicOff", "input" },
          { "LogicOn", "output", "action", "input" },
          { "LogicOn", "output", "metronom", "Start" },
          { "LogicOff", "output", "metronom", "Stop" },
          { "action", "output", "GateCommand", "incoming" },
          { "metronom", "Trigger", "GateCommand", "clone" },
          { "GateCommand", "outgoing", "command", "input" } });
}

/** Each press performs the action. */
juce::String keyboardDirectGraph(const KeyboardGraphObject& action)
{
    // Nothing is connected for the release and there is no metronome, so holding the key repeats
    // nothing.
    return keyboardGraphDocument({ keyboardEventObject, { "LogicOn", "LogicOn", {} }, action, keyboardCommandObject },
                                 { { "event", "output", "LogicOn", "input" },
                                   { "LogicOn", "output", "action", "input" },
                                   { "action", "output", "command", "input" } });
}

// The key's state reaches "invert" twice: directly at inputOff and inverted at inputOn. No LogicOn
// filters it, so press and release both travel on to the action's "logic" port. The preset's
// invert option fills the "invert" object, whose "on" port starts as "off".
const juce::String& keyboardHolderGraph()
{
    // The graph has no parameters, so one document serves every caller. It is built on the first
    // call, and C++ makes that initialisation thread-safe.
    static const juce::String document =
        keyboardGraphDocument({ keyboardEventObject,
                                { "inverter", "LogicInvert", { { "on", "on" } } },
                                { "invert", "SwitchLogic", { { "on", "off" } } },
                                { "action", "LogicActionTrigger", { { "action", "SetLogic" }, { "logic", "off" } } },
                                keyboardCommandObject },
                              { { "event", "output", "inverter", "input" },
                                { "event", "output", "invert", "inputOff" },
                                { "inverter", "output", "invert", "inputOn" },
                                { "invert", "output", "action", "logic" },
                                { "action", "output", "command", "input" } });
    return document;
}

// Press and release are split by LogicOn and LogicOff and meet again in "invert", the press at
// inputOff and the release at inputOn. The switch sits ahead of the single toggle action, so the
// invert option concerns which of the two edges toggles.
const juce::String& keyboardTogglerGraph()
{
    static const juce::String document =
        keyboardGraphDocument({ keyboardEventObject,
                                { "LogicOn", "LogicOn", {} },
                                { "LogicOff", "LogicOff", {} },
                                { "invert", "SwitchTrigger", { { "on", "off" } } },
                                { "action", "ActionTrigger", { { "action", "ToggleLogic" } } },
                                keyboardCommandObject },
                              { { "event", "output", "LogicOn", "input" },
                                { "event", "output", "LogicOff", "input" },
                                { "LogicOn", "output", "invert", "inputOff" },
                                { "LogicOff", "output", "invert", "inputOn" },
                                { "invert", "output", "action", "input" },
                                { "action", "output", "command", "input" } });
    return document;
}

// "integer" is also the port name on the "action" object of both integer presets. The range
// includes negative numbers, so one step option can count up or down.
mapping::MappingOptionEditor* keyboardIntegerEditor()
{
    return new mapping::IntegerValueOptionEditor("VALUE", "integer", -100, 100);
}

// Turns an editor type into a plain function that an Option can hold. Each call makes a new editor
// and keeps no pointer to it.
template <typename Editor>
mapping::MappingOptionEditor* keyboardMakeEditor()
{
    return new Editor();
}

uint64_t keyboardNextPresetId = 0x4b420001; // the low 32 bits select a preset in its list

// Guards the pointer to the catalogue while it is created or taken away, not the presets inside.
std::mutex keyboardCatalogueLock;

// Callers hold keyboardCatalogueLock for as long as they use the returned reference.
std::unique_ptr<KeyboardPresetCatalogue>& keyboardCatalogueInstance()
{
    static std::unique_ptr<KeyboardPresetCatalogue> instance;
    return instance;
}
} // namespace

//======================================================================================================

KeyboardMappingPreset::KeyboardMappingPreset(const juce::String& name, const slyde::Id& id,
                                             const juce::String& graphDocument, int kind,
                                             std::vector<Option> presetOptions)
    : MappingPreset(name, id, graphDocument), actionKind(kind), options(std::move(presetOptions))
{
}

// Option and editor share one index. Where there is no editor, the option is skipped and the
// parameters keep what they held for that object.
void KeyboardMappingPreset::writeOptions(mapping::PresetParameters& parameters)
{
    for (size_t i = 0; i < options.size(); ++i)
        if (auto* editor = getOptionEditor(static_cast<int>(i)); editor != nullptr && options[i].object != nullptr)
        {
            mapping::PresetKeyValues values;
            editor->writeValues(values);
            parameters.setObjectValues(options[i].object, values);
        }
}

// Uses the same two conditions as writeOptions, so values written for an object come back to the
// editor at the same index.
void KeyboardMappingPreset::readOptions(const mapping::PresetParameters& parameters)
{
    for (size_t i = 0; i < options.size(); ++i)
        if (auto* editor = getOptionEditor(static_cast<int>(i)); editor != nullptr && options[i].object != nullptr)
            editor->readValues(parameters.getObjectValues(options[i].object));
}

mapping::MappingOptionEditor* KeyboardMappingPreset::createOptionEditor(int index)
{
    // Checked before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= getNumOptions())
        return nullptr;
    return options[static_cast<size_t>(index)].makeEditor();
}

// Kind 0 is the one refresh() wants for trigger controls. The repeat values "10" and "1" are only
// the graph's starting values, as the option fills the same "metronom" object.
TriggerButtonKeyboardPreset::TriggerButtonKeyboardPreset(const slyde::Id& id)
    : KeyboardMappingPreset(
        "Trigger Button", id,
        keyboardRepeatingGraph({ "action", "ActionTrigger", { { "action", "Trigger" } } }, "10", "1"), 0,
        { { keyboardMakeEditor<mapping::AutoRepeatOptionEditor>, "metronom" } })
{
}

HolderButtonKeyboardPreset::HolderButtonKeyboardPreset(const slyde::Id& id)
    : KeyboardMappingPreset("Holder Button", id, keyboardHolderGraph(), 2,
                            { { keyboardMakeEditor<mapping::InvertOptionEditor>, "invert" } })
{
}

TogglerButtonKeyboardPreset::TogglerButtonKeyboardPreset(const slyde::Id& id)
    : KeyboardMappingPreset("Toggler Button", id, keyboardTogglerGraph(), 2,
                            { { keyboardMakeEditor<mapping::InvertOptionEditor>, "invert" } })
{
}

// The graph starts with an integer of 0, and the second option supplies the real step: 5 counts up
// by five, -5 counts down.
IncDecKeyboardPreset::IncDecKeyboardPreset(const slyde::Id& id)
    : KeyboardMappingPreset(
        "Inc.-Dec. Button", id,
        keyboardRepeatingGraph({ "action", "IntegerActionTrigger", { { "action", "AddInteger" }, { "integer", "0" } } },
                               "12", "0"),
        1, { { keyboardMakeEditor<mapping::AutoRepeatOptionEditor>, "metronom" }, { keyboardIntegerEditor, "action" } })
{
}

// The graphs of the two subclasses differ only in actionName. Here the value editor is option 0
// and auto-repeat option 1, the reverse of the integer preset, so code using option indices cannot
// treat them alike.
IncDecButtonKeyboardPreset::IncDecButtonKeyboardPreset(const juce::String& name, const slyde::Id& id,
                                                       const char* actionName)
    : KeyboardMappingPreset(
        name, id,
        keyboardRepeatingGraph({ "action", "NormalActionTrigger", { { "action", actionName }, { "normal", "0" } } },
                               "12", "0"),
        3,
        { { keyboardMakeEditor<mapping::NormalValueOptionEditor>, "action" },
          { keyboardMakeEditor<mapping::AutoRepeatOptionEditor>, "metronom" },
          // Auto reset has an editor but no graph object: its value is neither written nor read.
          { keyboardMakeEditor<mapping::AutoResetOptionEditor>, nullptr } })
{
}

IncButtonKeyboardPreset::IncButtonKeyboardPreset(const slyde::Id& id)
    : IncDecButtonKeyboardPreset("Inc. Button", id, "AddNormal")
{
}

DecButtonKeyboardPreset::DecButtonKeyboardPreset(const slyde::Id& id)
    : IncDecButtonKeyboardPreset("Dec. Button", id, "SubNormal")
{
}

DirectButtonKeyboardPreset::DirectButtonKeyboardPreset(const slyde::Id& id)
    : KeyboardMappingPreset(
        "Direct Button", id,
        keyboardDirectGraph({ "action", "NormalActionTrigger", { { "action", "SetNormal" }, { "normal", "1" } } }), 3,
        { { keyboardMakeEditor<mapping::NormalValueOptionEditor>, "action" } })
{
}

DirectIntegerButtonKeyboardPreset::DirectIntegerButtonKeyboardPreset(const slyde::Id& id)
    : KeyboardMappingPreset(
        "Direct Integer Button", id,
        keyboardDirectGraph({ "action", "IntegerActionTrigger", { { "action", "SetInteger" }, { "integer", "1" } } }),
        1, { { keyboardIntegerEditor, "action" } })
{
}

//======================================================================================================

int KeyboardPresetCatalogue::addPreset(mapping::MappingPreset* preset)
{
    // This entry holds the reference that keeps the preset alive. The maps below hold plain
    // pointers, which are valid only while the entry stays in the list.
    presets.emplace_back(preset);
    const auto id = preset->getId().getValue();
    byId[id] = preset;
    idOf[preset] = id;
    // Adding the eight classes twice leaves 16 presets in the list, but each name then leads to
    // the preset of the second round.
    byName[preset->getName()] = preset;
    nameOf[preset] = preset->getName();
    return static_cast<int>(presets.size()) - 1;
}

mapping::MappingPreset* KeyboardPresetCatalogue::getPreset(int position) const
{
    return position >= 0 && position < getNumPresets() ? presets[static_cast<size_t>(position)].get() : nullptr;
}

mapping::MappingPreset* KeyboardPresetCatalogue::getPresetById(const slyde::Id& id) const
{
    if (!id.isValid())
        return nullptr;
    const auto found = byId.find(id.getValue());
    return found == byId.end() ? nullptr : found->second;
}

mapping::MappingPreset* KeyboardPresetCatalogue::getPresetByName(const juce::String& name) const
{
    if (name.isEmpty())
        return nullptr;
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

void KeyboardPresetCatalogue::deleteOptionEditors()
{
    for (auto& preset : presets)
        preset->deleteOptionEditors();
}

KeyboardPresetCatalogue& getKeyboardPresetCatalogue()
{
    // The lock covers the check and the creation only; the returned reference is used without it.
    // That reference ends with deleteKeyboardPresetCatalogue, after which the next call creates a
    // new, empty catalogue.
    const std::lock_guard<std::mutex> guard(keyboardCatalogueLock);
    auto& instance = keyboardCatalogueInstance();
    if (instance == nullptr)
        instance = std::make_unique<KeyboardPresetCatalogue>();
    return *instance;
}

void addKeyboardPresets()
{
    addKeyboardPresets(keyboardNextPresetId);
    // Relies on numKeyboardPresetKinds matching the number of addPreset calls below. With 8, a
    // second call starts at 0x4b420009, just past the last id of the first.
    keyboardNextPresetId += numKeyboardPresetKinds;
}

void addKeyboardPresets(uint64_t firstId)
{
    auto& catalogue = getKeyboardPresetCatalogue();
    uint64_t nextId = firstId;
    // Takes ids in statement order, so the order of the lines below fixes which class gets which
    // id: with firstId 100, Trigger Button gets 100 and Direct Integer Button 107. Inserting a
    // class in the middle shifts the ids after it.
    const auto fresh = [&nextId] { return slyde::Id(nextId++); };
    catalogue.addPreset(new TriggerButtonKeyboardPreset(fresh()));
    catalogue.addPreset(new HolderButtonKeyboardPreset(fresh()));
    catalogue.addPreset(new TogglerButtonKeyboardPreset(fresh()));
    catalogue.addPreset(new IncDecKeyboardPreset(fresh()));
    catalogue.addPreset(new IncButtonKeyboardPreset(fresh()));
    catalogue.addPreset(new DecButtonKeyboardPreset(fresh()));
    catalogue.addPreset(new DirectButtonKeyboardPreset(fresh()));
    catalogue.addPreset(new DirectIntegerButtonKeyboardPreset(fresh()));
}

void deleteKeyboardPresetCatalogue()
{
    // Declared outside the locked block so that the presets are destroyed after the mutex is
    // released. The mutex is not recursive, so a destructor that asked for the catalogue under the
    // lock would block itself.
    std::unique_ptr<KeyboardPresetCatalogue> going;
    {
        const std::lock_guard<std::mutex> guard(keyboardCatalogueLock);
        going = std::move(keyboardCatalogueInstance());
    }
}

//======================================================================================================

mapping::MappingPreset* KeyboardPresetListAdaptor::getPreset(int id)
{
    // Preset lists select by the low 32 bits of the id.
    for (int i = 0; i < catalogue->getNumPresets(); ++i)
        if (auto* preset = catalogue->getPreset(i); static_cast<int>(preset->getId().getValue()) == id)
            return preset;
    // The scan returns the first match, so of two ids with equal low halves, such as 0x5 and
    // 0x100000005, the preset added earlier wins.
    return nullptr;
}

// A mapping without commands gets the value type -1, which no entry in refresh() matches, so its
// list stays empty.
KeyboardPresetListModel::KeyboardPresetListModel(ControlCenter& centre, const EventMapping& mapping)
    : PresetListModel(new KeyboardPresetListAdaptor(&getKeyboardPresetCatalogue())),
      valueType(mapping.getNumCommands() > 0 ? centre.getControlValueType(mapping.getFirstCommand().address) : -1)
{
}

void KeyboardPresetListModel::refresh()
{
    // Trigger, logic, integer, normal and polar controls take presets of these action kinds.
    static const std::map<int32_t, int> actionKindOfType { { 0, 0 }, { 1, 2 }, { 2, 1 }, { 3, 3 }, { 4, 4 } };
    // For an integer control, type 2 leads to kind 1, which selects "Inc.-Dec. Button" and "Direct
    // Integer Button". Type and kind numbers differ for logic and integer, so they cannot be
    // compared directly.
    const auto wanted = actionKindOfType.find(valueType);
    std::vector<slyde::Id> ids;
    auto& catalogue = getKeyboardPresetCatalogue();
    for (int i = 0; wanted != actionKindOfType.end() && i < catalogue.getNumPresets(); ++i)
        if (auto* preset = catalogue.getPreset(i);
            preset->getInputKind() == 1 && preset->getActionKind() == wanted->second)
            ids.push_back(preset->getId());
    // Also reached with no ids when the type is unknown, which clears an earlier list.
    setPresetIds(ids);
}

void KeyboardPresetListModel::showParameters(const mapping::PresetParameters& parameters)
{
    // Comes first because indexOf searches the ids that refresh() has just set.
    refresh();
    const int row = parameters.getPreset() != nullptr ? indexOf(parameters.getPresetId()) : -1;
    // The row has to be selected before getSelectedPreset can return the preset whose editors are
    // to be filled.
    selectRow(row, false);
    if (auto* preset = getSelectedPreset())
        preset->readOptions(parameters);
    // Repeated once the editors hold the loaded values, so whoever is told of the selection reads
    // those and not the earlier ones.
    selectRow(row, true);
}
} // namespace control
