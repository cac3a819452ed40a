#pragma once

#include "fx/presets/PresetTable.h"

namespace fx
{
/** The two process-wide preset tables: variant 0 for one-axis use, variant 1 for two-axis use.
    Filled by the mini effect factory on the message thread; read-only afterwards. */
class PresetRegistry
{
public:
    PresetRegistry() = default;

    /** The process-wide registry, created on first use. */
    static PresetRegistry& getInstance();

    /** The table of variant 0 or 1 (any other value gives variant 1's). */
    PresetTable& getTable(int variant) { return variant == 0 ? tables[0] : tables[1]; }

private:
    PresetTable tables[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetRegistry)
};
} // namespace fx
