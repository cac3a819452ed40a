#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvelion_program
{
/** The faces the text layer tries, in order, for a character the typeface in use has no glyph
    for. Kept sorted by ascending priority (a new name goes after those of equal priority); a name
    already in the chain is not added again and an empty name is skipped. Any thread: the text
    layer reads the chain wherever the framework measures or draws text. */
class FontChain
{
public:
    /** Adds "Arial" (0), "Osaka" (1) and "LiHei Pro" (2); a second set-up changes nothing. */
    static void setUp();
    static void add(const juce::String& name, int priority);
    /** The names in the order they are tried. */
    static juce::StringArray getNames();
    /** Empties the chain and forgets which face each name was made into, so a name is looked up
        again on its next use. Faces already made stay alive: glyphs laid out with them still draw. */
    static void clear();

    /** A typeface that measures and lays out text with `face` and, for each character `face`
        has no glyph for, with the first face of the chain that has one. A face lacks a character
        fontconfig does not list for it (the framework would give it the font's empty box), or
        that it measures 0 wide or lays out without a glyph. A chain face is made from its name the
        first time a character needs it: fontconfig resolves the name to a font file, read once.
        Glyph numbers carry the chain face they belong to. Null stays null. */
    static juce::Typeface::Ptr withFallback(juce::Typeface::Ptr face);

    /** The font file fontconfig picks for a family name (its nearest match when none has that
        name); empty when fontconfig finds nothing. */
    static juce::File resolveFile(const juce::String& name);
};
} // namespace tarvelion_program
