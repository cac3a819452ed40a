#pragma once

// Presets for the tests: each option is an editor made by a factory and feeds one named graph object;
// a catalogue resolves them by id for the list models.

#include "mapping/core/OptionEditors.h"
#include "mapping/core/PresetLists.h"
#include "mapping/core/PresetParameters.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace mapping::test
{
class TestPreset : public MappingPreset
{
public:
    struct Option
    {
        juce::String object;
        std::function<MappingOptionEditor*()> create;
    };

    TestPreset(const juce::String& name, uint64_t id, std::vector<Option> presetOptions, bool autoMidiOut = false,
               const juce::String& document = {})
        : MappingPreset(name, slyde::Id(id), document), options(std::move(presetOptions)), hasAutoMidiOut(autoMidiOut)
    {
    }

    int getInputKind() const override { return 1; }
    int getActionKind() const override { return 2; }
    int getNumOptions() const override { return static_cast<int>(options.size()); }

    void writeOptions(PresetParameters& parameters) override
    {
        // Options that name the same object write into one map entry, so each object is set once
        // with the values of its options together. With objects "invert", "repeat", "dispatch",
        // "dispatch", four editors write and three calls follow.
        std::map<juce::String, PresetKeyValues> byObject;
        for (int i = 0; i < getNumOptions(); ++i)
            getOptionEditor(i)->writeValues(byObject[options[static_cast<size_t>(i)].object]);
        for (const auto& [object, values] : byObject)
            parameters.setObjectValues(object, values);
    }

    void readOptions(const PresetParameters& parameters) override
    {
        for (int i = 0; i < getNumOptions(); ++i)
            getOptionEditor(i)->readValues(parameters.getObjectValues(options[static_cast<size_t>(i)].object));
    }

    MappingOptionEditor* createOptionEditor(int index) override
    {
        // The range check comes before the cast, because -1 as size_t would be a huge index. A
        // valid index yields a new editor at every call.
        return index >= 0 && index < getNumOptions() ? options[static_cast<size_t>(index)].create() : nullptr;
    }

    bool supportsAutoMidiOut() const override { return hasAutoMidiOut; }
    MappingOptionEditor* getAutoMidiOutOptionEditor() override
    {
        // Made at the first request and kept, so later calls return the same pointer and tests can
        // compare it. Without Auto MIDI OUT the result stays null.
        if (hasAutoMidiOut && autoMidiOutEditor == nullptr)
            autoMidiOutEditor = std::make_unique<LogicOptionEditor>("Auto MIDI OUT", "AutoMirrorMidiOut");
        return autoMidiOutEditor.get();
    }

private:
    std::vector<Option> options;
    const bool hasAutoMidiOut;
    std::unique_ptr<LogicOptionEditor> autoMidiOutEditor;
};

template <typename Editor>
TestPreset::Option option(const juce::String& object)
{
    return { object, [] { return new Editor(); } };
}

/** Resolves the presets it was given by the low 32 bits of their ids; does not own them. */
class TestCatalogueAdaptor : public IdentifiablePresetListAdaptor
{
public:
    explicit TestCatalogueAdaptor(std::vector<MappingPreset*> catalogue) : presets(std::move(catalogue)) {}

    MappingPreset* getPreset(int id) override
    {
        // The cut-down id is read as signed, so an id of 0xFFFFFFFF is found as -1. If two ids
        // differ only in their high half, the earlier entry wins.
        for (auto* preset : presets)
            if (static_cast<int>(static_cast<uint32_t>(preset->getId().getValue())) == id)
                return preset;
        return nullptr;
    }

private:
    std::vector<MappingPreset*> presets;
};

/** Counts the notifications of a preset notifier and keeps the last subject. */
class PresetNotificationCounter : public MappingPresetListener
{
public:
    void presetChanged(const MappingPreset* preset) override
    {
        ++changes;
        last = preset;
        // Runs after the count and the last subject are updated, so the callback sees both
        // current.
        if (onChange)
            onChange(preset);
    }
    void presetOptionChanged(const MappingPreset* preset) override
    {
        ++optionChanges;
        last = preset;
    }

    int changes = 0;
    int optionChanges = 0;
    const MappingPreset* last = nullptr;
    std::function<void(const MappingPreset*)> onChange;
};
} // namespace mapping::test
