#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/core/RefCounted.h"
#include "foundation/slyde/Id.h"
#include "mapping/core/GraphModel.h"
#include "mapping/core/GraphPlugin.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// A mapping preset turns one controller input into a small circuit of chips: a graph document plus a
// few options whose values become port values of named objects of the graph. Message thread only.
namespace mapping
{
class MappingOptionEditor;
class PresetParameters;

/** Port key to value text, in key order; the values an option editor writes for one graph object. */
using PresetKeyValues = std::map<juce::String, juce::String>;
/** Object name to its port values, in name order (the order of the saved XML). */
using PresetObjectValues = std::map<juce::String, PresetKeyValues>;

/** A named recipe: a graph document and the option editors that fill in its port values. Concrete
    presets supply the options; they live in their catalogues until the program ends. */
class MappingPreset : public core::RefCounted
{
public:
    MappingPreset(const juce::String& name, const slyde::Id& id, const juce::String& graphDocument);
    /** Deletes the option editors that deleteOptionEditors has not deleted yet. */
    ~MappingPreset() override;

    /** The preset takes a second kind of controller event. */
    virtual bool hasExtraEvents() const { return false; }
    virtual bool acceptsExtraEvent(const juce::String& /*controlName*/) const { return false; }
    virtual int getNumExtraEvents() const { return 0; }
    virtual juce::String getExtraEventName(int /*index*/) const { return {}; }
    /** 0 any event, 1 button, 2 continuous value. */
    virtual int getInputKind() const = 0;
    /** 0 trigger, 1 integer, 2 logic, 3 normal, 4 polar, 5 modifier. */
    virtual int getActionKind() const = 0;
    virtual int getNumOptions() const = 0;
    /** Entries of the editor list created so far, null entries included. */
    virtual int getNumOptionEditors() const { return static_cast<int>(optionEditors.size()); }
    /** Writes the option editors' values into the set, one value map per graph object. */
    virtual void writeOptions(PresetParameters& parameters) = 0;
    /** Puts stored values back into the option editors. */
    virtual void readOptions(const PresetParameters& parameters) = 0;
    virtual bool supportsAutoMidiOut() const { return false; }
    /** The editor of the Auto MIDI OUT option, owned by the preset; null when it has none. */
    virtual MappingOptionEditor* getAutoMidiOutOptionEditor() { return nullptr; }
    /** A new editor for the option index, or null for an index the preset does not know. */
    virtual MappingOptionEditor* createOptionEditor(int index) = 0;

    const juce::String& getName() const noexcept { return name; }
    const slyde::Id& getId() const noexcept { return id; }
    const juce::String& getGraphDocument() const noexcept { return graphDocument; }

    /** The entry at the index, or null outside the list. */
    MappingOptionEditor* getOptionEditor(int index) const;
    /** Grows the list with null entries up to the index and creates the editor when its entry is null. */
    MappingOptionEditor* getOrCreateOptionEditor(int index);
    /** Points the set at this preset, empties its values and, once editors exist, writes the options. */
    void fillParameters(PresetParameters& parameters);
    /** Deletes the editors, last first, and empties the list. */
    void deleteOptionEditors();

private:
    const juce::String name;
    const slyde::Id id;
    const juce::String graphDocument;
    std::vector<MappingOptionEditor*> optionEditors; // owned; entries may be null

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MappingPreset)
};

/** Hears a changed preset selection and a changed option of the selected preset (null: none). */
class MappingPresetListener
{
public:
    virtual ~MappingPresetListener() = default;
    virtual void presetChanged(const MappingPreset* preset) = 0;
    virtual void presetOptionChanged(const MappingPreset* preset) = 0;
};

using MappingPresetNotifier = core::Notifier<MappingPreset, MappingPresetListener>;
using PresetChangedNotification =
    core::NullaryNotification<MappingPreset, MappingPresetListener, &MappingPresetListener::presetChanged>;
using PresetOptionChangedNotification =
    core::NullaryNotification<MappingPreset, MappingPresetListener, &MappingPresetListener::presetOptionChanged>;

/** The stored form of one preset choice: the preset (borrowed) and the value texts for the ports of its
    graph objects. A plain value. */
class PresetParameters
{
public:
    PresetParameters() = default;

    void setPreset(MappingPreset* newPreset) noexcept { preset = newPreset; }
    MappingPreset* getPreset() const noexcept { return preset; }
    /** These three need a preset. */
    const juce::String& getPresetName() const { return preset->getName(); }
    const slyde::Id& getPresetId() const { return preset->getId(); }
    const juce::String& getGraphDocument() const { return preset->getGraphDocument(); }

    PresetObjectValues& getValues() noexcept { return values; }
    const PresetObjectValues& getValues() const noexcept { return values; }
    void setValues(const PresetObjectValues& newValues);
    void clearValues() { values.clear(); }
    int getNumObjects() const noexcept { return static_cast<int>(values.size()); }
    /** Adds the object's entry; an object that already has one keeps it. */
    void setObjectValues(const juce::String& object, const PresetKeyValues& keyValues);
    bool hasObjectValues(const juce::String& object) const { return values.count(object) > 0; }
    /** The object's values, or an empty map. */
    const PresetKeyValues& getObjectValues(const juce::String& object) const;

    void setAutoMidiOut(bool on) noexcept
    {
        autoMidiOut = on;
        autoMidiOutSet = true;
    }
    bool isAutoMidiOutSet() const noexcept { return autoMidiOutSet; }
    bool getAutoMidiOut() const noexcept { return autoMidiOut; }

    /** Adds the values of the first "parameters" child of the element; false (nothing read) when there
        is none. A repeated pair keeps the later value. The preset is left alone. */
    bool readXml(const juce::XmlElement& element);
    /** A "parameters" element with one "parameter" (object, key, value) per pair, in map order. */
    juce::XmlElement* createXml() const;

    /** Same preset name, id and graph document and the same values; the Auto MIDI OUT flags are not
        compared. Both sets need a preset. */
    bool operator==(const PresetParameters& other) const;
    bool operator!=(const PresetParameters& other) const { return !operator==(other); }

protected:
    /** Makes this set a copy of the other's preset, values and flags. */
    void copyFrom(const PresetParameters& other);

private:
    MappingPreset* preset = nullptr; // not owned: presets outlive every parameter set
    PresetObjectValues values;
    bool autoMidiOut = false;
    bool autoMidiOutSet = false;
};

/** A parameter set with the live graph built from its preset's document with the values applied, and
    the mapping's name. Copying builds a second, independent graph and leaves the name empty. */
class PresetCircuit : public PresetParameters
{
public:
    /** The plug-in every circuit's graph is built with (not owned); set once before the first circuit. */
    static void setGraphPlugin(graph_plugin::GraphPlugin* plugin) noexcept;
    static graph_plugin::GraphPlugin* getGraphPlugin() noexcept;

    /** Builds the graph from the source's preset; when that fails the circuit has no graph and no
        preset. */
    explicit PresetCircuit(const PresetParameters& source);
    PresetCircuit(const PresetCircuit& source) : PresetCircuit(static_cast<const PresetParameters&>(source)) {}
    PresetCircuit& operator=(const PresetCircuit&) = delete;
    ~PresetCircuit() = default;

    /** Puts the values into the ports of the graph's objects without sending them on, then stores them.
        Objects the graph lacks and values a port refuses are skipped. */
    void applyParameters(const PresetObjectValues& newValues);

    void setName(const juce::String& newName) { name = newName; }
    const juce::String& getName() const noexcept { return name; }
    PresetParameters& getParameters() noexcept { return *this; }
    const PresetParameters& getParameters() const noexcept { return *this; }
    /** Null when the preset's document could not be read. */
    graph::GraphModel* getGraph() const noexcept { return graph.get(); }

private:
    core::Ref<graph::GraphModel> graph;
    juce::String name;
};
} // namespace mapping
