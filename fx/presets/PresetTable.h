#pragma once

#include "fx/presets/PresetDescriptor.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

namespace fx
{
/** The built-in presets grouped by effect type. Filled on the message thread at start-up and
    only read afterwards; no lock. The registered arrays are not owned and must outlive the table. */
class PresetTable
{
public:
    PresetTable() = default;
    ~PresetTable();

    /** Registers count descriptors for the type; a type already registered keeps its first array. */
    void addPresets(int32_t fxType, PresetDescriptor* descriptors, int32_t count);
    /** Enables the first descriptor named name, in ascending type order then array order. */
    void enablePreset(const juce::String& name);
    /** Appends every registered type, in ascending order. */
    void getFxTypes(juce::Array<int32_t>& types) const;
    /** The count registered for the type, 0 when absent. */
    int getNumPresets(int32_t fxType) const;
    /** The descriptor at index of the type's array; the invalid descriptor for an absent type
        or an index outside the array. */
    const PresetDescriptor& getPreset(int32_t fxType, int index) const;

    /** The table's own presets; no part of the program adds any, so these answer as for an
        absent type. */
    int getNumSecondaryPresets(int32_t fxType) const;
    const PresetDescriptor& getSecondaryPreset(int32_t fxType, int index) const;

    /** Frees the table's own presets (their sheets, then their arrays); the registered ones stay. */
    void clear();

private:
    struct Registered
    {
        PresetDescriptor* descriptors = nullptr;
        int32_t count = 0;
    };

    struct Owned
    {
        std::vector<juce::MemoryBlock> sheets; // the descriptors point into these
        std::vector<PresetDescriptor> descriptors;
    };

    std::map<int32_t, Registered> presets;
    std::map<int32_t, Owned> secondaryPresets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetTable)
};
} // namespace fx
