#pragma once

#include <juce_graphics/juce_graphics.h>

namespace samples::trackfiles
{
/** The documents folder's "Samples", the tracks' "Samples/_artworks" and the recordings'
    "Recordings/_artworks". */
juce::File getSamplesFolder();
juce::File getTrackArtworksFolder();
juce::File getRecordingsFolder();
juce::File getRecordingArtworksFolder();
/** The folder the recorder writes to (its setting, else "Recordings"). */
juce::File getRecorderFolder();

/** The artwork's base name for an image file: the path's 64-bit hash (times 101 plus each
    character, wrapping) in lower-case hexadecimal. */
juce::String getArtworkBaseName(const juce::String& imagePath);
/** The first of base, "base (2)", "base (3)", ... without a ".png" in the folder. */
juce::String getFreeArtworkName(const juce::File& folder, const juce::String& base);
juce::File getArtworkFile(const juce::File& folder, const juce::String& name, bool thumbnail);
/** Writes the artwork of an image file into the folder and returns its name. */
juce::String createArtwork(const juce::File& folder, const juce::File& imageFile);
/** Writes an image as a new artwork named after name; empty for an invalid image or a file that
    does not open. */
juce::String saveArtworkImage(const juce::File& folder, const juce::Image& image, const juce::String& name);
void deleteArtworkFiles(const juce::File& folder, const juce::String& name);
/** Writes the image scaled to 200 pixels wide (height in proportion) as PNG; false when the image
    is invalid or the file does not open. */
bool writeArtworkThumbnail(const juce::File& thumbnail, const juce::Image& image);

/** The file's path with ".." steps and symbolic links resolved; empty when it does not exist. */
juce::String canonicalPath(const juce::File& file);
/** Whether the file, with ".." steps and symbolic links resolved, lies inside the folder (also
    resolved). A file that does not exist lies nowhere. */
bool liesInside(const juce::File& file, const juce::File& folder);
/** Deletes the file when it lies inside the folder; then, when the folder holding it (inside the
    folder, not the folder itself) has nothing left but hidden entries, that folder with its
    content, without following symbolic links. Returns the folder removed, or an empty file. */
juce::File deleteInsideWithEmptiedFolder(const juce::File& file, const juce::File& folder);
} // namespace samples::trackfiles
