#pragma once

#include "control/EventMapping.h"
#include "mapping/core/PresetLists.h"

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace control
{
class ControlCenter;

/** A preset of keyboard mappings: a button graph from "event" (the key held) to "command", with the
    trigger named "action", and a few options each filling one graph object's values. */
class KeyboardMappingPreset : public mapping::MappingPreset
{
public:
    /** One option: how to make its editor and the graph object it fills (null: none). */
    struct Option
    {
        std::function<mapping::MappingOptionEditor*()> makeEditor;
        const char* object;
    };

    KeyboardMappingPreset(const juce::String& name, const slyde::Id& id, const juce::String& graphDocument,
                          int actionKind, std::vector<Option> options);

    int getInputKind() const override { return 1; }
    int getActionKind() const override { return actionKind; }
    int getNumOptions() const override { return static_cast<int>(options.size()); }
    /** Each existing editor that fills an object writes that object's values. */
    void writeOptions(mapping::PresetParameters& parameters) override;
    void readOptions(const mapping::PresetParameters& parameters) override;
    mapping::MappingOptionEditor* createOptionEditor(int index) override;

private:
    const int actionKind;
    const std::vector<Option> options;
};

class TriggerButtonKeyboardPreset : public KeyboardMappingPreset
{
public:
    explicit TriggerButtonKeyboardPreset(const slyde::Id& id);
};

class HolderButtonKeyboardPreset : public KeyboardMappingPreset
{
public:
    explicit HolderButtonKeyboardPreset(const slyde::Id& id);
};

class TogglerButtonKeyboardPreset : public KeyboardMappingPreset
{
public:
    explicit TogglerButtonKeyboardPreset(const slyde::Id& id);
};

class IncDecKeyboardPreset : public KeyboardMappingPreset
{
public:
    explicit IncDecKeyboardPreset(const slyde::Id& id);
};

/** Adds or subtracts a normal value: the common part of "Inc. Button" and "Dec. Button". */
class IncDecButtonKeyboardPreset : public KeyboardMappingPreset
{
protected:
    IncDecButtonKeyboardPreset(const juce::String& name, const slyde::Id& id, const char* actionName);
};

class IncButtonKeyboardPreset : public IncDecButtonKeyboardPreset
{
public:
    explicit IncButtonKeyboardPreset(const slyde::Id& id);
};

class DecButtonKeyboardPreset : public IncDecButtonKeyboardPreset
{
public:
    explicit DecButtonKeyboardPreset(const slyde::Id& id);
};

class DirectButtonKeyboardPreset : public KeyboardMappingPreset
{
public:
    explicit DirectButtonKeyboardPreset(const slyde::Id& id);
};

class DirectIntegerButtonKeyboardPreset : public KeyboardMappingPreset
{
public:
    explicit DirectIntegerButtonKeyboardPreset(const slyde::Id& id);
};

/** The process's keyboard presets in insertion order, found by id and by name. Message thread. */
class KeyboardPresetCatalogue
{
public:
    KeyboardPresetCatalogue() = default;

    /** A later preset with the same id or name takes that index entry; returns the position. */
    int addPreset(mapping::MappingPreset* preset);
    int getNumPresets() const noexcept { return static_cast<int>(presets.size()); }
    /** Null beyond the end. */
    mapping::MappingPreset* getPreset(int position) const;
    /** Null for the invalid id or one not present. */
    mapping::MappingPreset* getPresetById(const slyde::Id& id) const;
    /** Null for empty text or a name not present. */
    mapping::MappingPreset* getPresetByName(const juce::String& name) const;
    /** Releases every preset's option editors (the next learn dialog gets new ones). */
    void deleteOptionEditors();

private:
    std::deque<core::Ref<mapping::MappingPreset>> presets;
    std::map<uint64_t, mapping::MappingPreset*> byId;
    std::map<const mapping::MappingPreset*, uint64_t> idOf;
    std::map<juce::String, mapping::MappingPreset*> byName;
    std::map<const mapping::MappingPreset*, juce::String> nameOf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardPresetCatalogue)
};

/** The process's catalogue (created on first use, under the catalogue's own mutex). */
KeyboardPresetCatalogue& getKeyboardPresetCatalogue();
/** How many preset classes addKeyboardPresets adds. */
constexpr int numKeyboardPresetKinds = 8;
/** One preset of each class, in the catalogue's order, each with a fresh id. */
void addKeyboardPresets();
/** Start-up: one preset of each class, in the catalogue's order, with the ids firstId, firstId + 1, ... */
void addKeyboardPresets(uint64_t firstId);
/** Shut-down: empties the catalogue. */
void deleteKeyboardPresetCatalogue();

class KeyboardPresetListAdaptor : public mapping::IdentifiablePresetListAdaptor
{
public:
    explicit KeyboardPresetListAdaptor(KeyboardPresetCatalogue* presets) : catalogue(presets) {}
    mapping::MappingPreset* getPreset(int id) override;

private:
    KeyboardPresetCatalogue* catalogue;
};

/** The keyboard presets offered for one control: those whose action suits its value type. */
class KeyboardPresetListModel : public mapping::PresetListModel
{
public:
    KeyboardPresetListModel(ControlCenter& centre, const EventMapping& mapping);

    /** Lists the catalogue's button presets whose action kind suits the control. */
    void refresh();
    /** Selects the parameters' preset with its values in the option editors, announcing it again with
        the editors filled. */
    void showParameters(const mapping::PresetParameters& parameters);
    int32_t getControlValueType() const noexcept { return valueType; }

private:
    int32_t valueType;
};
} // namespace control
