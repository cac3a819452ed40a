#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

struct zip;      // libzip's archive handle (zip_t)
struct zip_stat; // libzip's entry record (zip_stat_t); a function has the same name, hence "struct" below
struct zip_file; // libzip's open entry (zip_file_t)

namespace plinth
{
/** What an archive may hold to be unpacked. Deflate packs a run of one byte about 1000 : 1 and
    real files far less, so an entry may unpack to at most ratioAllowanceBytes plus maxRatio times
    its packed bytes, and the whole archive to at most ratioAllowanceBytes plus maxRatio times the
    archive file's size. The defaults bound only the ratio. */
struct ZipArchiveLimits
{
    juce::int64 maxEntries = std::numeric_limits<juce::int64>::max();
    juce::int64 maxEntryBytes = std::numeric_limits<juce::int64>::max();
    juce::int64 maxTotalBytes = std::numeric_limits<juce::int64>::max();
    juce::int64 maxRatio = 200;
    juce::int64 ratioAllowanceBytes = juce::int64(1) << 20;
    /** Room that must stay free on the destination's volume once every entry is unpacked. */
    juce::int64 reserveBytes = 0;
};

/** Extracts a zip archive into a folder one entry at a time, so that the caller can check for
    cancellation and report progress between entries. Entries encrypted with the traditional zip
    method are read with the password. Names that would leave the destination (absolute, or with
    empty, "." or ".." parts) are refused. One thread at a time; shows nothing. Each failure is
    written to the failure log (core::logFailure) and answered with a reason a user can read. */
class ZipArchiveReader
{
public:
    /** Opens the archive for reading with consistency checks; the password is never logged. */
    ZipArchiveReader(const juce::File& archiveFile, const juce::String& password);
    ~ZipArchiveReader();

    bool isOpen() const noexcept { return archive != nullptr; }
    /** Why the archive did not open ("Cannot open <file>: Not a zip archive", ...); ok when open. */
    const juce::Result& getOpenResult() const noexcept { return openResult; }
    bool hasPassword() const noexcept { return password.isNotEmpty(); }
    /** The archive's comment; empty when it has none or no archive is open. */
    juce::String getComment() const;

    /** When set, every file goes straight into the destination under the last part of its name. */
    void setIgnoreFolders(bool shouldIgnoreFolders) noexcept { ignoreFolders = shouldIgnoreFolders; }
    /** The folder into which entries are extracted. */
    void setDestination(const juce::File& folder) { destination = folder; }
    /** The bounds of the archive's contents; each entry is held to the per-entry ones as it is
        extracted, checkArchive holds the whole archive to all of them. */
    void setLimits(const ZipArchiveLimits& newLimits) noexcept { limits = newLimits; }

    /** Reads the whole archive's directory before anything is written and refuses it when it
        breaks the limits: too many entries, an entry over the size cap or unpacking more than
        the ratio allows, a total over the cap or the ratio, or more than the destination's volume
        has free (reserveBytes kept). A refusal ("<archive> would unpack to ...", "The entry <name>
        would unpack ...", "No space left on the disk writing <folder> ...") is logged, makes
        hasFailed true and is the answer of every extraction after it. Needs the destination. */
    juce::Result checkArchive();

    /** Number of entries; 0 when no archive is open. */
    juce::int64 getNumEntries() const;
    /** Fills the record for the entry that the next extraction reads; false past the end. */
    bool getCurrentEntryInfo(struct zip_stat& info) const;
    bool getCurrentEntryName(juce::String& name) const;

    /** Extracts the next entry and gives the file or folder written. False when nothing was
        extracted: at the end of the archive (isAtEnd) or on a failure (hasFailed). */
    bool extractNextEntry(juce::File& extracted);
    /** Extracts the next entry. Ok when it was extracted, or when none was left (extracted is then
        empty and isAtEnd); otherwise the reason ("Wrong password for <entry>", "No space left on
        the disk writing <file> ...", "Cannot write <file>: <system text>", ...), and hasFailed. */
    juce::Result tryExtractNextEntry(juce::File& extracted);

    /** Passes over the next entry without reading or writing it. Ok when it was passed over or
        none was left; an entry whose name would leave the destination is refused as extracting it
        would be ("Refused the entry name <name> ..."), and hasFailed. */
    juce::Result skipNextEntry();

    /** True once an extraction failed for a reason other than the end of the archive (a refused
        name, a wrong password, a damaged entry, no room, a write error): the archive was not
        extracted completely, and an import must report failure. */
    bool hasFailed() const noexcept { return failed; }
    /** True when every entry has been read. */
    bool isAtEnd() const;

    /** Closes the archive; false when nothing was open or libzip reported an error. */
    bool close();
    /** close with libzip's reason when it fails. */
    juce::Result tryClose();

private:
    bool lookUpCurrentEntry(struct zip_stat& info, juce::String& name) const;
    juce::Result extractEntry(juce::File& extracted);
    juce::Result findArchiveRefusal() const;
    juce::Result writeEntry(zip_file* entry, const juce::String& name, juce::int64 declaredSize, bool encrypted,
                            const juce::File& target);
    juce::String getLogContext() const;

    int nextEntry = 0;
    juce::File archiveFile;
    juce::String password;
    bool ignoreFolders = false;
    juce::File destination;
    zip* archive = nullptr;
    bool failed = false;
    ZipArchiveLimits limits;
    juce::Result refusal = juce::Result::ok(); // checkArchive's, kept for the extractions after it
    juce::Result openResult = juce::Result::ok();
    std::vector<char> chunk; // the one transfer buffer, allocated on first use

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZipArchiveReader)
};
} // namespace plinth
