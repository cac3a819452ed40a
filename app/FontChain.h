#pragma once

#include <juce_core/juce_core.h>

namespace tarvelion_program
{
/** The faces the text layer tries, in order, for a character the typeface in use has no glyph
    for. Kept sorted by ascending priority (a new name goes after those of equal priority); a name
    already in the chain is not added again and an empty name is skipped. Message thread. */
class FontChain
{
public:
    /** Adds "Arial" (0), "Osaka" (1) and "LiHei Pro" (2); a second set-up changes nothing. */
    static void setUp();
    static void add(const juce::String& name, int priority);
    /** The names in the order they are tried. */
    static juce::StringArray getNames();
    static void clear();
};
} // namespace tarvelion_program
