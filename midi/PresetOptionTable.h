#pragma once

#include "midi/MidiMappingPreset.h"

#include <functional>
#include <vector>

// The common shape of most MIDI preset kinds: a fixed input and action kind, a graph document, and a
// table of option editors, each writing its values under one graph object, plus fixed values the
// kind always writes. Message thread.
namespace midi
{
/** One option: how to build its editor and the graph object its values go to. */
struct PresetOption
{
    std::function<mapping::MappingOptionEditor*()> create;
    juce::String object;
};

/** A fixed value written after the editors' values and never read back. */
struct PresetFixedValue
{
    juce::String object, key, value;
};

/** The bytes of the embedded graph document of that resource (file) name, null (size 0) for a name
    not held. */
const char* getPresetGraphResource(const char* resourceName, int& size);
/** The embedded graph document of that file name, as UTF-8 text (empty for a name not held). */
juce::String getPresetGraphDocument(const char* fileName);

/** An integer editor set to 1 right after it is made, through its own readValues. */
mapping::MappingOptionEditor* makeIntegerOption(const char* title, const char* key, int minimum, int maximum);
/** An editor handed an initial value table right after it is made. */
mapping::MappingOptionEditor* initialised(mapping::MappingOptionEditor* editor, const juce::String& key,
                                          const juce::String& value);

class OptionTablePreset : public MidiMappingPreset
{
public:
    int getActionKind() const override { return actionKind; }
    int getNumOptions() const override { return static_cast<int>(options.size()); }
    /** The created editors' values, one table per object in option order, then the fixed values. */
    void writeOptions(mapping::PresetParameters& parameters) override;
    /** Each created editor reads its object's table. */
    void readOptions(const mapping::PresetParameters& parameters) override;
    mapping::MappingOptionEditor* createOptionEditor(int index) override;

protected:
    OptionTablePreset(const juce::String& name, const slyde::Id& id, const char* graphFile, int actionKind,
                      std::vector<PresetOption> options, std::vector<PresetFixedValue> fixedValues = {},
                      std::vector<ParameterRange> ranges = {});

    std::vector<ParameterRange> getParameterRanges() const override { return ranges; }
    const juce::String& getOptionObject(int index) const { return options[static_cast<size_t>(index)].object; }
    void writeFixedValues(mapping::PresetParameters& parameters) const;

private:
    const int actionKind;
    const std::vector<PresetOption> options;
    const std::vector<PresetFixedValue> fixedValues;
    const std::vector<ParameterRange> ranges;
};

/** The "dispatch" value that makes a button's "(as Note)" variant read controllers as presses. */
PresetFixedValue asNoteValue(bool asNote);
} // namespace midi
