/*
 * Holds a preset's option editors, collects their settings as values by object and key, and
 * applies such values to a graph. fillParameters() moves the editors' state into a
 * PresetParameters, which can be written to XML, read back and compared. A PresetCircuit built
 * from it reads the preset's graph document and sets the values on the ports of the named objects.
 * That needs the shared plugin, so setGraphPlugin() must be called before a circuit is built.
 */
#include "mapping/core/PresetParameters.h"

#include "mapping/core/GraphPluginFactory.h"
#include "mapping/core/GraphXmlReader.h"
#include "mapping/core/OptionEditors.h"

namespace mapping
{
namespace
{
graph_plugin::GraphPlugin* presetCircuitPlugin = nullptr; // message thread; not owned

// One lasting empty set, so that getObjectValues() can return a reference even for an unknown
// object.
const PresetKeyValues& noPresetKeyValues()
{
    static const PresetKeyValues empty;
    return empty;
}
} // namespace

//==============================================================================
MappingPreset::MappingPreset(const juce::String& presetName, const slyde::Id& presetId, const juce::String& document)
    : name(presetName), id(presetId), graphDocument(document)
{
}

MappingPreset::~MappingPreset() { deleteOptionEditors(); }

MappingOptionEditor* MappingPreset::getOptionEditor(int index) const
{
    return index >= 0 && index < static_cast<int>(optionEditors.size()) ? optionEditors[static_cast<size_t>(index)]
                                                                        : nullptr;
}

MappingOptionEditor* MappingPreset::getOrCreateOptionEditor(int index)
{
    if (index < 0)
        return nullptr;
    const auto position = static_cast<size_t>(index);
    // Editors may be asked for in any order: index 2 on an empty vector makes three slots, with 0
    // and 1 null until their own request. A slot whose creation gave null is tried again next
    // time.
    if (optionEditors.size() <= position)
        optionEditors.resize(position + 1, nullptr);
    if (optionEditors[position] == nullptr)
        optionEditors[position] = createOptionEditor(index);
    return optionEditors[position];
}

void MappingPreset::fillParameters(PresetParameters& parameters)
{
    parameters.setPreset(this);
    parameters.clearValues();
    // The options editor creates every editor when it first shows the preset; before that there is
    // nothing to write.
    if (getNumOptionEditors() > 0)
        writeOptions(parameters);
}

// A PresetOptionsEditor showing these editors keeps plain pointers to them, so it must be given
// another preset or null first. Slots never filled are null, which delete ignores.
void MappingPreset::deleteOptionEditors()
{
    for (auto editor = optionEditors.rbegin(); editor != optionEditors.rend(); ++editor)
        delete *editor;
    optionEditors.clear();
}

//==============================================================================
void PresetParameters::setValues(const PresetObjectValues& newValues)
{
    if (&newValues != &values)
        values = newValues;
}

void PresetParameters::setObjectValues(const juce::String& object, const PresetKeyValues& keyValues)
{
    // emplace() leaves an object that is already present as it is, so the first set stored for a
    // name stays.
    values.emplace(object, keyValues);
}

const PresetKeyValues& PresetParameters::getObjectValues(const juce::String& object) const
{
    const auto found = values.find(object);
    return found != values.end() ? found->second : noPresetKeyValues();
}

bool PresetParameters::readXml(const juce::XmlElement& element)
{
    // Tags are matched without regard to case (juce::XmlElement's own lookup asserts on a case
    // difference), attribute names exactly.
    const juce::XmlElement* parameters = nullptr;
    for (const auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase("parameters"))
        {
            parameters = child;
            break;
        }
    if (parameters == nullptr)
        return false;
    // Values are merged into those already held. A repeated object and key pair overwrites the
    // earlier value, and a missing attribute reads as an empty string.
    for (const auto* parameter : parameters->getChildIterator())
        if (parameter->getTagName().equalsIgnoreCase("parameter"))
            values[parameter->getStringAttribute("object")][parameter->getStringAttribute("key")] =
                parameter->getStringAttribute("value");
    return true;
}

// The caller owns the returned element, which is created even when there are no values. Each key
// becomes one parameter: two objects with 2 and 1 keys give three. An object without keys leaves
// no trace.
juce::XmlElement* PresetParameters::createXml() const
{
    auto* parameters = new juce::XmlElement("parameters");
    for (const auto& [object, keyValues] : values)
        for (const auto& [key, value] : keyValues)
        {
            auto* parameter = parameters->createNewChildElement("parameter");
            parameter->setAttribute("object", object);
            parameter->setAttribute("key", key);
            parameter->setAttribute("value", value);
        }
    return parameters;
}

bool PresetParameters::operator==(const PresetParameters& other) const
{
    // Presets are compared by content, so two separate preset objects with equal name, id and
    // document match.
    return getPresetName() == other.getPresetName() && getPresetId() == other.getPresetId()
           && getGraphDocument() == other.getGraphDocument() && values == other.values;
}

void PresetParameters::copyFrom(const PresetParameters& other)
{
    preset = other.preset;
    values = other.values;
    autoMidiOut = other.autoMidiOut;
    autoMidiOutSet = other.autoMidiOutSet;
}

//==============================================================================
void PresetCircuit::setGraphPlugin(graph_plugin::GraphPlugin* plugin) noexcept { presetCircuitPlugin = plugin; }

graph_plugin::GraphPlugin* PresetCircuit::getGraphPlugin() noexcept { return presetCircuitPlugin; }

PresetCircuit::PresetCircuit(const PresetParameters& source)
{
    // Each early return leaves the circuit without a graph and with nothing copied from the
    // source.
    if (source.getPreset() == nullptr || presetCircuitPlugin == nullptr)
        return;
    graph::SingleGraphPluginFactory factory(presetCircuitPlugin);
    graph::GraphXmlReader reader(&factory);
    if (!reader.read(source.getGraphDocument()))
        return;
    graph = reader.getGraph();
    applyParameters(source.getValues());
    // Applying the values stored only those; this adds the preset pointer and the Auto MIDI OUT
    // state.
    copyFrom(source);
}

// Names the graph does not know are passed over, yet the full set is stored, as it also is when
// there is no graph.
void PresetCircuit::applyParameters(const PresetObjectValues& newValues)
{
    if (graph != nullptr)
        for (const auto& [objectName, keyValues] : newValues)
            if (const auto object = graph->getObjectByName(objectName))
                for (const auto& [key, value] : keyValues)
                    object->setPortValue(key, value, false);
    setValues(newValues);
}
} // namespace mapping
