#pragma once

#include <juce_core/juce_core.h>

struct zip; // libzip's archive handle (zip_t)

namespace plinth
{
/** Builds a zip archive from files on disk. Entries are written in the clear; the archive is
    written only by close (or the destructor), and the added files are read at that moment, so
    they must stay in place until then. One thread at a time; shows nothing. Each failure is written
    to the failure log (core::logFailure) and answered with a reason a user can read. */
class ZipArchiveWriter
{
public:
    /** Opens (or creates) the archive; an existing archive keeps its entries. The password is only
        used to read encrypted entries already in it; it is never logged. */
    ZipArchiveWriter(const juce::File& archiveFile, const juce::String& password);
    /** Closes as close does; the result is lost, so callers that care call close first. */
    ~ZipArchiveWriter();

    bool isOpen() const noexcept { return archive != nullptr; }
    /** Why the archive did not open; ok when open. */
    const juce::Result& getOpenResult() const noexcept { return openResult; }

    /** Adds the file at the archive's root under its name; compress: deflate, else stored.
        An entry of the same name is replaced. */
    bool addFile(const juce::File& file, bool compress);
    /** Adds the file as folderInArchive + "/" + its name ("/" between folders), or at the root
        when folderInArchive is empty. */
    bool addFile(const juce::File& file, const juce::String& folderInArchive, bool compress);
    /** addFile with libzip's reason when the file cannot be added. */
    juce::Result tryAddFile(const juce::File& file, const juce::String& folderInArchive, bool compress);

    /** Writes and closes the archive. False when nothing was open or the archive could not be
        written; in that case the sources must not be deleted. The handle is released either way. */
    [[nodiscard]] bool close();
    /** close with the reason the archive was not written ("No space left on the disk writing
        <archive>", "Cannot write <archive>: <libzip text>"). */
    [[nodiscard]] juce::Result tryClose();

    const juce::File& getArchiveFile() const noexcept { return archiveFile; }

private:
    zip* archive = nullptr;
    juce::File archiveFile;
    juce::String password;
    juce::Result openResult = juce::Result::ok();

    juce::String getLogContext() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZipArchiveWriter)
};
} // namespace plinth
