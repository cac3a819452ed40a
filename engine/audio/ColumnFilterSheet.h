#pragma once

#include "fx/tweaks/Tweakable.h"

#include <juce_core/juce_core.h>

namespace tarvelion_engine
{
/** The column filter's built-in tweak sheet: the bi-filter macro's "Power" and "Amount", the
    mappings of the bi-filter's six tweaks and of the leveller's two gains in both mapping sets, and
    the bi-filter's own values. Built once, on first use, read-only afterwards. */
const juce::MemoryBlock& getColumnFilterSheet();

/** Loads the sheet into a column's filter macro (every column's has the same tweaks): the first
    macro through the sheet parser, which finds each record's tweak by name; the tweaks it found are
    remembered, so the others take the same values in the same order without the name search.
    Message thread. */
void loadColumnFilterSheet(fx::Tweakable& macro);
} // namespace tarvelion_engine
