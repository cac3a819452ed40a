#pragma once

#include "samples/ImportContext.h"

#include <juce_graphics/juce_graphics.h>

namespace tarvelion_engine
{
/** The track of a track document (the JSON file beside a media file): inserted, updated with
    overwrite, or the existing track of its media file. The document's names stay inside its
    folder and the pack's "artworks" folder; a name reaching elsewhere lands in failedFiles.
    Returns the track id, -1 when cancelled or nothing was found. */
std::int64_t importTrackDocument(ImportContext& context, const juce::var& document, const juce::File& documentFile,
                                 int sampleSourceId);
/** The track of a media file alone, analysed on import; a ".json" file goes through its track
    document. A file that reads as no sound (or sequence) is refused and listed in failedFiles as
    unreadable; in the video edition only sound files are. Returns the track id, -1 when
    cancelled, refused or not stored. */
std::int64_t importMediaTrack(ImportContext& context, const juce::File& mediaFile);
/** Copies an artwork picture (and its thumbnail, or one made from it) into the library's track
    artworks under the hash of the track's path; the id, empty when the picture is not a file. */
juce::String copyTrackArtwork(const juce::File& picture, const juce::String& trackPath, const juce::File& thumbnail);
/** Writes a picture and its thumbnail as the track's artwork; the id, empty when the picture is
    empty or its file cannot be written. */
juce::String makeTrackArtwork(const juce::Image& picture, const juce::String& trackPath);
/** The path stored for a media file: the full path, or behind "%DEFAULTSAMPLEPACKSPATH%/" with
    storeRelativePaths. */
juce::String getStoredTrackPath(const ImportContext& context, const juce::File& mediaFile);
} // namespace tarvelion_engine
