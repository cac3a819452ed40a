#pragma once

#include "samples/ImportContext.h"
#include "samples/packs/PackDocuments.h"

namespace samples
{
class Database;
}

namespace tarvelion_engine
{
/** Unpacks a pack archive (".zvxl", ".zvxv" or ".zip") through the safe zip reader into the
    library's Samples folder, under the archive's name, and imports that folder. Only the files a
    pack is made of are unpacked (isPackArchiveFile); the other entries are passed over unread. An
    archive over the caps (PackArchiveCaps, checked before anything is written) or one with an
    entry that cannot be extracted (a name leading outside, a wrong password, no room) fails, and
    the archive is listed in failedFiles with the reason. The folder, when this unpacking made it,
    is removed when the unpacking fails or is cancelled, and when its import took nothing from it
    (its pack refused, or the import cut off first). Until the import is over the unpacking is
    noted in the Samples folder, so that one cut short by a kill is cleared at the next start
    (removeUnfinishedPackFolders). False when cancelled or failed. */
bool importPackArchive(ImportContext& context, const juce::File& archive);
/** Whether an archive entry, by its name and unpacked size, is a file a pack is made of: not a
    folder entry, not empty, and a file in a "samples" folder (what pads name and its documents), a
    document (".json"), a picture (".png") or a media file of the edition by its last name part. */
bool isPackArchiveFile(const juce::String& entryName, juce::int64 size);
/** Clears what killed imports left in the Samples folder: the folder of each unpacking noted by a
    process that is no more, unless the library names a file in it (a track, a session or a pack
    of that import committed before the kill), and its note. The library calls it when it opens. */
void removeUnfinishedPackFolders(samples::Database& library);
/** Packs every file under the folder into the archive ("*.json" deflated, the rest stored, no
    encryption). The archive is written beside the target and renamed over it, so a failure keeps
    the old archive; shows it in the file browser; removes the folder when asked. True when written. */
bool writePackArchive(const juce::File& archive, const juce::File& folder, bool removeFolder);
/** Exports the pack into a fresh private temporary folder and packs it into the archive; false
    (and the archive left as it was) when the export missed anything. */
bool exportPackArchive(ImportContext& context, const juce::File& archive, std::int64_t packId);
/** The same for every pack of the product id. */
bool exportProductArchive(ImportContext& context, const juce::File& archive, const juce::String& productId);

/** The caps an archive must keep to be unpacked: entries, their sizes, how far beyond the first
    MiB an entry or the whole archive may unpack (times its packed size), and the room that must
    stay free on the disk once it is unpacked. */
struct PackArchiveCaps
{
    /** The most a pack holds: maxPackDocumentSessions sessions, each with its session document
        and two grids (pads and drums) of at most 10 x 10 pads; each pad names a sample and an
        audio substitute, each with its track document, and its track's artwork and thumbnail.
        Beside them the pack document and the folder entries of the pack, "samples" and
        "artworks". */
    static constexpr juce::int64 padsPerGrid = 10 * 10;
    static constexpr juce::int64 gridsPerSession = 2;
    static constexpr juce::int64 filesPerPad = 6;
    static constexpr juce::int64 maxEntries =
        maxPackDocumentSessions * (1 + gridsPerSession * padsPerGrid * filesPerPad) + 1 + 3;
    static constexpr juce::int64 maxEntryBytes = juce::int64(2) << 30;
    static constexpr juce::int64 maxTotalBytes = juce::int64(16) << 30;
    static constexpr juce::int64 maxRatio = 200;
    static constexpr juce::int64 ratioAllowanceBytes = juce::int64(1) << 20;
    static constexpr juce::int64 reserveBytes = juce::int64(64) << 20;
};
} // namespace tarvelion_engine
