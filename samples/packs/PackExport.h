#pragma once

#include "samples/Database.h"
#include "samples/ImportContext.h"

namespace samples
{
class SampleTrack;
}

namespace tarvelion_engine
{
/** Writes library packs into a folder in the pack-document layout of the context's packVersion (2
    or 1): the documents, "samples" with every sample's media file (copied, or converted to the
    context's audioConversion) and track document, and "artworks". False for another version, a
    missing pack, or a sample that could not be copied or converted (its source is then listed in
    failedFiles); the rest is still written. The library is only read. */
bool exportPacksToFolder(const juce::File& folder, const samples::Database::Rows& packs, ImportContext& context);
bool exportPackToFolder(const juce::File& folder, std::int64_t packId, ImportContext& context);
/** Every pack whose productId is the id, in table order, into one folder. */
bool exportProductToFolder(const juce::File& folder, const juce::String& productId, ImportContext& context);
/** One document per session: "<pack> <columns>x<rows>.json". */
bool exportPacksVersion1(const juce::File& folder, const samples::Database::Rows& packs, ImportContext& context);
/** One pack document "<pack>.json" naming one session document "<columns>x<rows>.json" per session. */
bool exportPacksVersion2(const juce::File& folder, const samples::Database::Rows& packs, ImportContext& context);

/** The file name under which the track's media file is exported. */
juce::String getExportSampleName(const ImportContext& context, const samples::SampleTrack& track);
/** Copies the media file, or converts an audio track's when the context asks for it; true on success. */
bool exportSampleFile(const ImportContext& context, const samples::SampleTrack& track, const juce::File& source,
                      const juce::File& target);
/** The track's document with its exported name ("user" false unless the pack is a user pack). */
bool writeTrackDocument(const samples::SampleTrack& track, const juce::File& target, const juce::String& exportedName,
                        bool packIsUser);
/** Without the characters " # @ , ; : < > * ^ | ? \ and /, and at most 128 characters (an extension in
    the last 12 is kept). */
juce::String makeLegalExportFileName(const juce::String& name);
} // namespace tarvelion_engine
