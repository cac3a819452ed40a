/*
 * Supplies what a preset made of a graph document and a table of options needs: finding the
 * embedded document by file name, creating the option editors, and moving their values to and from
 * the parameters. The constructor loads the document and stores the tables, which stay constant.
 * Writing gathers the editors' values by graph object and then adds the fixed values; reading
 * hands the editors their object's table and leaves the fixed values out.
 */
#include "midi/PresetOptionTable.h"

#include <MidiPresetGraphs.h>

namespace midi
{
juce::String getPresetGraphDocument(const char* fileName)
{
    int size = 0;
    const char* data = getPresetGraphResource(fileName, size);
    return data != nullptr ? juce::String::fromUTF8(data, size) : juce::String();
}

const char* getPresetGraphResource(const char* resourceName, int& size)
{
    // The resources are found by their file name's hash, h = 31 h + c over the code points.
    const auto hashOf = [](const juce::String& name) {
        // Unsigned arithmetic wraps at 32 bits, which is well defined. For "ab" the result is 31 *
        // 97 + 98 = 3105.
        uint32_t h = 0;
        for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
            h = 31u * h + static_cast<uint32_t>(*p);
        return h;
    };
    const auto wanted = hashOf(juce::String::fromUTF8(resourceName));
    // The two lists run in parallel: the file name is compared, but the resource is fetched by the
    // name at the same index in the other list. The first equal hash wins.
    for (int i = 0; i < midi_preset_graphs::namedResourceListSize; ++i)
        if (hashOf(midi_preset_graphs::originalFilenames[i]) == wanted)
            return midi_preset_graphs::getNamedResource(midi_preset_graphs::namedResourceList[i], size);
    size = 0;
    return nullptr;
}

mapping::MappingOptionEditor* makeIntegerOption(const char* title, const char* key, int minimum, int maximum)
{
    return initialised(new mapping::IntegerValueOptionEditor(title, key, minimum, maximum), key, "1");
}

// Returns the very pointer it was given, so it can wrap a new expression without a change of
// ownership.
mapping::MappingOptionEditor* initialised(mapping::MappingOptionEditor* editor, const juce::String& key,
                                          const juce::String& value)
{
    editor->readValues({ { key, value } });
    return editor;
}

PresetFixedValue asNoteValue(bool asNote) { return { "dispatch", "interpretCCasNote", asNote ? "on" : "off" }; }

OptionTablePreset::OptionTablePreset(const juce::String& name, const slyde::Id& id, const char* graphFile, int action,
                                     std::vector<PresetOption> optionTable, std::vector<PresetFixedValue> fixed,
                                     std::vector<ParameterRange> limits)
    : MidiMappingPreset(name, id, getPresetGraphDocument(graphFile)), actionKind(action),
      options(std::move(optionTable)), fixedValues(std::move(fixed)), ranges(std::move(limits))
{
    // Checked in debug builds alone; in a release build an unknown file name leaves the preset
    // with an empty document.
    jassert(getGraphDocument().isNotEmpty());
}

void OptionTablePreset::writeOptions(mapping::PresetParameters& parameters)
{
    // Editors of one object write into one table (an earlier editor's key stays).
    std::vector<std::pair<juce::String, mapping::PresetKeyValues>> tables;
    for (int i = 0; i < getNumOptions(); ++i)
        if (const auto* editor = getOptionEditor(i))
        {
            const auto& object = getOptionObject(i);
            auto table = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.first == object; });
            // The insertion may move the vector's contents, so the iterator is taken from its
            // result. Options with the same object share this one table, and objects keep the
            // order of their first option.
            if (table == tables.end())
                table = tables.insert(tables.end(), { object, {} });
            editor->writeValues(table->second);
        }
    for (const auto& [object, table] : tables)
        parameters.setObjectValues(object, table);
    writeFixedValues(parameters);
}

void OptionTablePreset::writeFixedValues(mapping::PresetParameters& parameters) const
{
    for (const auto& fixed : fixedValues)
        parameters.setObjectValues(fixed.object, { { fixed.key, fixed.value } });
}

void OptionTablePreset::readOptions(const mapping::PresetParameters& parameters)
{
    // Options of one object are handed the same table, from which their editors read. Options
    // without an editor are skipped, as in writing.
    for (int i = 0; i < getNumOptions(); ++i)
        if (auto* editor = getOptionEditor(i))
            editor->readValues(parameters.getObjectValues(getOptionObject(i)));
}

// Runs the option's factory anew on a call; an index outside the table gives null.
mapping::MappingOptionEditor* OptionTablePreset::createOptionEditor(int index)
{
    return index >= 0 && index < getNumOptions() ? options[static_cast<size_t>(index)].create() : nullptr;
}
} // namespace midi
