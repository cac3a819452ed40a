/*
 * Looks presets up by effect type in two ordered maps, one pointing at arrays that belong to the
 * caller, the other holding descriptors together with their sheets. An absent type answers with a
 * count of 0 or the shared invalid descriptor, so callers need no check of their own. Enabling
 * writes into the caller's array, so references already handed out by getPreset show it.
 */
#include "fx/presets/PresetTable.h"

namespace fx
{
PresetTable::~PresetTable() { clear(); }

void PresetTable::addPresets(int32_t fxType, PresetDescriptor* descriptors, int32_t count)
{
    // A null array or a count below 1 is registered with count 0: the type is still listed, and a
    // later array for it is ignored.
    presets.try_emplace(fxType, Registered { descriptors, descriptors != nullptr && count > 0 ? count : 0 });
}

void PresetTable::enablePreset(const juce::String& name)
{
    for (auto& [type, entry] : presets)
        for (int32_t i = 0; i < entry.count; ++i)
            if (entry.descriptors[i].hasName(name))
            {
                // Stopping here leaves later presets of the same name unchanged; an unknown name
                // changes nothing.
                entry.descriptors[i].enabled = true;
                return;
            }
}

void PresetTable::getFxTypes(juce::Array<int32_t>& types) const
{
    for (const auto& entry : presets)
        types.add(entry.first);
}

int PresetTable::getNumPresets(int32_t fxType) const
{
    const auto it = presets.find(fxType);
    return it == presets.end() ? 0 : it->second.count;
}

const PresetDescriptor& PresetTable::getPreset(int32_t fxType, int index) const
{
    const auto it = presets.find(fxType);
    // An index outside the array would read past a static array.
    if (it == presets.end() || index < 0 || index >= it->second.count)
        return PresetDescriptor::getInvalid();
    return it->second.descriptors[index];
}

int PresetTable::getNumSecondaryPresets(int32_t fxType) const
{
    const auto it = secondaryPresets.find(fxType);
    return it == secondaryPresets.end() ? 0 : static_cast<int>(it->second.descriptors.size());
}

const PresetDescriptor& PresetTable::getSecondaryPreset(int32_t fxType, int index) const
{
    const auto it = secondaryPresets.find(fxType);
    if (it == secondaryPresets.end() || index < 0 || index >= static_cast<int>(it->second.descriptors.size()))
        return PresetDescriptor::getInvalid();
    return it->second.descriptors[static_cast<size_t>(index)];
}

void PresetTable::clear()
{
    // References from getSecondaryPreset end here, while those from getPreset stay valid.
    for (auto& [type, owned] : secondaryPresets)
    {
        owned.sheets.clear();
        owned.descriptors.clear();
    }
    secondaryPresets.clear();
}
} // namespace fx
