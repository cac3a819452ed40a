#pragma once

#include "foundation/core/TextOrder.h"
#include "ormolay/layout/SkinSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace tarvelion_program
{
/** Finds a compiled-in file by its package path: the bytes and their count, or null and 0. */
using SkinResourceLookup = const char* (*) (const juce::String& path, int& size);

/** A skin package compiled into the program: a table of package paths ("\" separators) and a
    lookup from a path to the file's constant bytes, which are never copied (streams read them in
    place). Documents, images and drawings are read by path as from a skin folder; "/" and "\"
    name the same file, except for createInputStream, which takes the stored "\" form only.
    The table is immutable after construction; the skin engine calls it on the message thread.
    The drawings read are kept (under their own lock) until releaseUnusedResources. */
class SkinBinaryData : public ormolay::SkinSource
{
public:
    /** The table is constant data of the program, not owned. */
    SkinBinaryData(const char* const* resourcePaths, int numResourcePaths, SkinResourceLookup lookup,
                   const juce::String& rootDocumentName);
    ~SkinBinaryData() override;

    /** The package's paths in table order, as stored. */
    juce::StringArray getFileNames() const;
    /** The file's text (a UTF-16 byte-order mark makes it UTF-16, a UTF-8 one is skipped); empty
        when there is no such file. No skin parameter is substituted here. */
    juce::String loadText(const juce::String& path);
    /** The decoded image, kept in the framework's image cache under the path as asked for (so
        "a/b.png" and "a\b.png" are two entries); null when missing or not an image. */
    juce::Image loadImage(const juce::String& path);
    /** A new drawable: an SVG file after the query's "name=value" pairs have replaced every
        occurrence of their names (in order, case-sensitive) and the skin's parameters theirs, with
        a "brennock-data" child's "slice-map" in the drawable's properties; another file through
        the framework's image reader; none when missing. An SVG text read before is not parsed
        again: the drawable is a copy of the one made then (a skin draws one icon on many widgets). */
    std::unique_ptr<juce::Drawable> loadDrawable(const juce::String& pathWithQuery);
    /** The same drawing, shared: an SVG drawing is the kept one itself (copying one redoes its
        strokes, most of a skin build's drawing cost), another a new one. */
    std::shared_ptr<const juce::Drawable> loadSharedDrawable(const juce::String& pathWithQuery);
    /** A stream over the file's bytes in place, for the stored ("\") path only; none when missing. */
    std::unique_ptr<juce::InputStream> createInputStream(const juce::String& path) override;
    /** Forgets the drawings read so far (the data itself is the program's own). */
    void releaseUnusedResources();

    const juce::String& getRootDocumentName() const noexcept { return rootDocument; }

    // The skin engine's reading calls.
    juce::StringArray getAllFiles() const override { return getFileNames(); }
    juce::String readText(const juce::String& fullPath) override { return loadText(fullPath); }
    juce::Image readImage(const juce::String& fullPath) override { return loadImage(fullPath); }
    std::unique_ptr<juce::Drawable> readDrawable(const juce::String& fullPathWithQuery) override
    {
        return loadDrawable(fullPathWithQuery);
    }
    std::shared_ptr<const juce::Drawable> readSharedDrawable(const juce::String& fullPathWithQuery) override
    {
        return loadSharedDrawable(fullPathWithQuery);
    }
    void releaseCachedResources() override { releaseUnusedResources(); }

private:
    const char* find(const juce::String& path, int& size) const;
    /** The kept drawing of an SVG request (made and kept at its first reading); null for a request
        that names no SVG drawing. */
    std::shared_ptr<const juce::Drawable> keptDrawing(const juce::String& converted);
    /** keptDrawing's reading: the request's SVG text made, and its drawing looked up by it. */
    std::shared_ptr<const juce::Drawable> drawingOfText(const juce::String& converted);
    /** A request that is no SVG document, read by the framework's image reader. */
    std::unique_ptr<juce::Drawable> imageDrawing(const juce::String& converted) const;

    const char* const* paths;
    const int numPaths;
    const SkinResourceLookup lookup;
    const juce::String rootDocument;
    // The drawings by their SVG text after every substitution, and their slice maps.
    juce::CriticalSection drawingsLock;
    // In their bytes' order: the texts share long beginnings.
    std::map<juce::String, std::shared_ptr<const juce::Drawable>, core::TextOrder> drawings;
    // The same drawings by their request (path and query), for the keywords they were made under:
    // a request seen before is answered without making its text again (a pad's icons, asked for by
    // each of the grid's pads).
    std::map<juce::String, std::shared_ptr<const juce::Drawable>, core::TextOrder> requested;
    juce::StringArray requestedKeywords, requestedKeywordValues;

    JUCE_DECLARE_NON_COPYABLE(SkinBinaryData)
};

/** The program's skin: the package compiled from app/skin/, rooted at "application.xml". */
std::unique_ptr<SkinBinaryData> createDefaultSkinSource();
} // namespace tarvelion_program
