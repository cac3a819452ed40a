#pragma once

#include "samples/ImportContext.h"
#include "samples/packs/TrackAnalysis.h"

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
/** What a media file's import learns before it writes anything: the file's analysis and whether
    it is a plain file (a pipe or a device has no length to measure). Any thread; the library is
    not touched. */
struct MediaTrackReading
{
    TrackAnalysis analysis;
    bool plain = true;
};
MediaTrackReading readMediaTrack(const juce::File& mediaFile);
/** The write of a media file read by readMediaTrack: the track's row inserted; a file whose track
    exists already, or that reads as no sound, listed in failedFiles instead (the existing track's
    id is then the result). Leaves importedFiles to the caller, who lists the file once the row is
    committed. Returns the track id, -1 when refused or not stored. */
std::int64_t storeMediaTrack(ImportContext& context, const juce::File& mediaFile, const MediaTrackReading& reading);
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
