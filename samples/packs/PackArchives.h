#pragma once

#include "samples/ImportContext.h"

namespace tarvelion_engine
{
/** Unpacks a pack archive (".zvxl", ".zvxv" or ".zip") through the safe zip reader into the
    library's Samples folder, under the archive's name, and imports that folder. An archive over
    the caps (PackArchiveCaps, checked before anything is written) or one with an entry that
    cannot be extracted (a name leading outside, a wrong password, no room) fails: the folder is
    removed when this unpacking made it, and the archive is listed in failedFiles with the reason.
    False when cancelled or failed. */
bool importPackArchive(ImportContext& context, const juce::File& archive);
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
    static constexpr juce::int64 maxEntries = 100000;
    static constexpr juce::int64 maxEntryBytes = juce::int64(2) << 30;
    static constexpr juce::int64 maxTotalBytes = juce::int64(16) << 30;
    static constexpr juce::int64 maxRatio = 200;
    static constexpr juce::int64 ratioAllowanceBytes = juce::int64(1) << 20;
    static constexpr juce::int64 reserveBytes = juce::int64(64) << 20;
};
} // namespace tarvelion_engine
