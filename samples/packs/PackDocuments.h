#pragma once

#include "samples/ImportContext.h"

namespace tarvelion_engine
{
/** The most entries a pack document's "sessions" may list (a name listed twice counts twice): each
    becomes a session of the pack. */
constexpr int maxPackDocumentSessions = 128;

/** Imports a pack document (either layout) with its sessions, grids, columns and pads into the
    library. A path already handled in this import, or a cancelled job, gives -1. Names from the
    documents (session files, samples, artworks) must be bare names inside the pack's folders;
    any other lands in failedFiles. A pack name taken by a pack of another product id gives a new
    pack under a unique name, listed in conflictingPacks. A document listing more sessions than
    maxPackDocumentSessions is refused whole (listed in failedFiles, nothing written). The pack id,
    or -1. */
std::int64_t importPackDocument(ImportContext& context, const juce::var& document, const juce::File& documentFile);
/** The layout whose "pads" array holds the pads of its one session. */
std::int64_t importPackVersion1(ImportContext& context, const juce::var& document, const juce::File& documentFile);
/** The layout whose "sessions" names one session document per session beside it; a document named
    more than once is read once. */
std::int64_t importPackVersion2(ImportContext& context, const juce::var& document, const juce::File& documentFile);
/** Writes the Base64 PNG of a pack document and its thumbnail into the library's artworks; the
    artwork id, empty when nothing was written. */
juce::String importPackArtwork(const juce::String& base64Image);
} // namespace tarvelion_engine
