#pragma once

#include "fx/presets/PresetDescriptor.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace fx
{
/** The built-in mini effect presets: one tweak sheet per preset over the macro effect of its
    type, generated once from the sound-design table in BuiltInPresets.cpp (tweak name, value
    index, value) by building the effect, applying the values and writing its sheet. Table 0 holds
    the one-axis presets, table 1 the two-axis ones. Process-wide, created on first use on the
    message thread, read-only afterwards; the descriptors and sheets live for the run. */
class BuiltInPresets
{
public:
    /** The process-wide presets; the first call generates every sheet. */
    static BuiltInPresets& getInstance();

    /** The descriptor array of table (0 or 1) and type, with its count; null and 0 when the
        table has no preset of that type. The array may be registered with a preset table. */
    PresetDescriptor* getPresets(int table, int32_t type, int32_t& count);

    /** How many values of the sound-design table named no tweak of their effect (0 when the
        table and the effects agree). */
    static int getNumUnknownSettings();

    /** The names a factory enables, in the order it enables them. */
    static const juce::StringArray& getEnabledNames();

    BuiltInPresets(const BuiltInPresets&) = delete;
    BuiltInPresets& operator=(const BuiltInPresets&) = delete;

private:
    BuiltInPresets();

    std::vector<juce::MemoryBlock> sheets; // sized once: the descriptors point into these
    std::map<std::pair<int, int32_t>, std::vector<PresetDescriptor>> arrays;

    JUCE_LEAK_DETECTOR(BuiltInPresets)
};
} // namespace fx
