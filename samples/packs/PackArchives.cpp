#include "samples/packs/PackArchives.h"

#include "foundation/core/FailureLog.h"
#include "foundation/core/FileKind.h"
#include "platform/files/ExclusiveFiles.h"
#include "plinth/text/ProcessUtilities.h"
#include "plinth/zip/ZipArchiveReader.h"
#include "plinth/zip/ZipArchiveWriter.h"
#include "plinth/zip/ZipPassword.h"
#include "samples/Database.h"
#include "samples/SampleTrack.h"
#include "samples/TrackFiles.h"
#include "samples/import/ImportJobs.h"
#include "samples/packs/PackDocumentFiles.h"
#include "samples/packs/PackExport.h"

#include <zip.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
plinth::ZipArchiveLimits packArchiveLimits()
{
    plinth::ZipArchiveLimits limits;
    limits.maxEntries = PackArchiveCaps::maxEntries;
    limits.maxEntryBytes = PackArchiveCaps::maxEntryBytes;
    limits.maxTotalBytes = PackArchiveCaps::maxTotalBytes;
    limits.maxRatio = PackArchiveCaps::maxRatio;
    limits.ratioAllowanceBytes = PackArchiveCaps::ratioAllowanceBytes;
    limits.reserveBytes = PackArchiveCaps::reserveBytes;
    return limits;
}

/** A new folder only this user can enter, made by mkdtemp inside the private temporary folder
    (never a guessable name in the shared one); empty on failure. */
juce::File makePackExportFolder()
{
    const auto parent = platform::getPrivateTemporaryFolder();
    if (parent == juce::File())
        return {};
    auto pattern = parent.getChildFile("tarvelionExport-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return juce::File(juce::String::fromUTF8(pattern.c_str()));
}

/** Where unpackings under way are noted: a file per folder being made, named as the folder and
    holding the id of the process making it. */
juce::File packUnpackingNotes() { return samples::trackfiles::getSamplesFolder().getChildFile("_unpacking"); }

/** The note of one unpacking into a folder it makes, from construction to destruction; nothing
    for juce::File(). */
class PackUnpackingNote
{
public:
    explicit PackUnpackingNote(const juce::File& folder)
    {
        if (folder == juce::File() || packUnpackingNotes().isSymbolicLink())
            return;
        note = packUnpackingNotes().getChildFile(folder.getFileName());
        // Written whole or not at all (a temporary file renamed over it).
        if (!note.getParentDirectory().createDirectory().wasOk()
            || !note.replaceWithText(juce::String(static_cast<juce::int64>(::getpid()))))
            core::logFailure("Unpacking into " + folder.getFullPathName(),
                             juce::Result::fail("Cannot write the note " + note.getFullPathName()
                                                + ": a kill would leave the folder behind"));
    }
    ~PackUnpackingNote()
    {
        if (note == juce::File())
            return;
        note.deleteFile();
        // Gone with its last note (rmdir leaves a folder that holds any).
        ::rmdir(note.getParentDirectory().getFullPathName().toRawUTF8());
    }

private:
    juce::File note;
    JUCE_DECLARE_NON_COPYABLE(PackUnpackingNote)
};

/** Whether a track, a session or a pack of the library names a file inside the folder; true when
    the library cannot be asked. */
bool packFolderInUse(samples::Database& library, const juce::File& folder)
{
    auto& connection = library.getConnection();
    sqlite_wrapper::Statement statement(
        connection, "SELECT EXISTS(SELECT 1 FROM sampleTracks WHERE instr(filePath, ?) = 1 OR instr(filePath, ?) = 1)"
                    " OR EXISTS(SELECT 1 FROM sampleSessions WHERE instr(resetFile, ?) = 1)"
                    " OR EXISTS(SELECT 1 FROM samplePacks WHERE instr(resetFile, ?) > 0)");
    const auto inside = folder.getFullPathName() + "/";
    if (!connection.prepare(statement) || !statement.bindText(inside)
        || !statement.bindText(samples::SampleTrack::encodeFilePath(folder) + "/") || !statement.bindText(inside)
        || !statement.bindText(inside) || !statement.step() || !statement.hasRow())
        return true;
    return statement.getFirstColumnInt() != 0;
}

bool exportThroughFolder(const juce::File& archive, const std::function<bool(const juce::File&)>& exportInto)
{
    const auto folder = makePackExportFolder();
    if (folder == juce::File())
        return false;
    if (!exportInto(folder))
    {
        folder.deleteRecursively(false);
        return false;
    }
    return writePackArchive(archive, folder, true);
}
} // namespace

bool isPackArchiveFile(const juce::String& entryName, juce::int64 size)
{
    if (size <= 0 || entryName.endsWithChar('/'))
        return false;
    const auto name = entryName.fromLastOccurrenceOf("/", false, false);
    // A pad may name a sample of any name; each lies in a "samples" folder with its document.
    const auto folder =
        entryName.containsChar('/') ? entryName.upToLastOccurrenceOf("/", false, false) : juce::String();
    if (folder == "samples" || folder.endsWith("/samples"))
        return true;
    if (name.endsWith(".json") || name.endsWithIgnoreCase(".png"))
        return true;
    // The media patterns look at the name alone; the folder only makes the path whole.
    return isImportableMediaFile(samples::trackfiles::getSamplesFolder().getChildFile(name));
}

bool importPackArchive(ImportContext& context, const juce::File& archive)
{
    context.setProgressText("Unarchiving " + archive.getFileNameWithoutExtension());
    const auto samples = samples::trackfiles::getSamplesFolder();
    samples.createDirectory();
    const auto target = packfiles::fileInsideFolder(samples, archive.getFileNameWithoutExtension());
    const auto fail = [&context, &archive](const juce::String& reason) {
        context.addFailedFile(archive.getFullPathName(), reason);
        return false;
    };
    if (target == juce::File() || (target.exists() && !target.isDirectory()) || target == packUnpackingNotes())
        return fail("Cannot unpack into " + samples.getFullPathName() + "/" + archive.getFileNameWithoutExtension()
                    + ": a file is there, or it leads outside the library's folder");

    // The whole archive is checked before its folder is made: a refused one writes nothing.
    plinth::ZipArchiveReader reader(archive, plinth::ZipPassword::getPackPassword());
    if (!reader.isOpen())
        return fail(reader.getOpenResult().getErrorMessage());
    reader.setDestination(target);
    reader.setLimits(packArchiveLimits());
    if (const auto checked = reader.checkArchive(); checked.failed())
        return fail(checked.getErrorMessage());

    const bool created = !target.exists();
    // Noted before the folder is made, dropped once the import is over: a kill in between leaves
    // the note for the next start.
    PackUnpackingNote note(created ? target : juce::File());
    if (created)
        if (const auto made = target.createDirectory(); made.failed())
            return fail("Cannot create the folder " + target.getFullPathName() + ": " + made.getErrorMessage());
    const auto removeIfCreated = [&] {
        if (created)
            target.deleteRecursively(false);
    };
    juce::File extracted;
    auto unpacked = juce::Result::ok();
    while (!context.isCancelled() && !reader.isAtEnd() && unpacked.wasOk())
    {
        // What no pack is made of (an empty entry, a folder entry, a text) is passed over unread.
        zip_stat_t info;
        if (reader.getCurrentEntryInfo(info) && info.name != nullptr
            && !isPackArchiveFile(juce::String::fromUTF8(info.name), static_cast<juce::int64>(info.size)))
            unpacked = reader.skipNextEntry();
        else
            unpacked = reader.tryExtractNextEntry(extracted);
    }
    if (context.isCancelled())
    {
        removeIfCreated();
        return false;
    }
    if (unpacked.failed())
    {
        removeIfCreated();
        return fail(unpacked.getErrorMessage());
    }

    context.skipPaths.add(target.getChildFile("artworks").getFullPathName());
    context.skipPaths.add(target.getChildFile(archive.getFileName()).getChildFile("artworks").getFullPathName());
    const auto taken = [&context] {
        return context.importedFiles.size() + context.importedPacks.size() + context.conflictingPacks.size();
    };
    const auto takenBefore = taken();
    const bool imported = importFolder(target, context);
    // Nothing taken from it (its pack refused, its files none the library reads, or the import cut
    // off first): no row names a file in it, and a folder this unpacking made goes.
    if (taken() == takenBefore)
        removeIfCreated();
    if (context.deleteSource)
        archive.deleteFile();
    [[maybe_unused]] const bool closed = reader.close();
    return imported && !context.isCancelled();
}

void removeUnfinishedPackFolders(samples::Database& library)
{
    const auto notes = packUnpackingNotes();
    // Only the folder of notes this program makes: a link put in its place leads elsewhere.
    if (!notes.isDirectory() || notes.isSymbolicLink())
        return;
    const auto samples = notes.getParentDirectory();
    for (const auto& note : notes.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
    {
        // A note holds a process id, written whole; anything else there is no note of ours.
        const bool readable = !note.isSymbolicLink() && core::isRegularFile(note) && note.getSize() <= 32;
        const auto process =
            static_cast<pid_t>(readable ? note.loadFileAsString().trim().getLargeIntValue() : juce::int64(0));
        // An unpacking under way in this or another running program is left alone.
        if (process > 0 && (process == ::getpid() || ::kill(process, 0) == 0 || errno == EPERM))
            continue;
        const auto folder = packfiles::fileInsideFolder(samples, note.getFileName());
        if (process > 0 && folder.isDirectory() && !folder.isSymbolicLink() && !packFolderInUse(library, folder))
        {
            core::logFailure("Starting the library",
                             juce::Result::fail("Removed " + folder.getFullPathName()
                                                + ": its archive's import was cut short before it ended"));
            folder.deleteRecursively(false);
        }
        note.deleteFile();
    }
    ::rmdir(notes.getFullPathName().toRawUTF8());
}

bool writePackArchive(const juce::File& archive, const juce::File& folder, bool removeFolder)
{
    // A fresh archive in a new folder of ours beside the target, renamed over it once complete: no
    // entries of an earlier archive stay, and a failure leaves the earlier archive as it was.
    auto pattern =
        archive.getParentDirectory().getChildFile(".tarvelionArchive-XXXXXX").getFullPathName().toStdString();
    bool written = false;
    if (::mkdtemp(pattern.data()) != nullptr)
    {
        const juce::File staging(juce::String::fromUTF8(pattern.c_str()));
        const auto partial = staging.getChildFile(archive.getFileName());
        plinth::ZipArchiveWriter writer(partial, plinth::ZipPassword::getPackPassword());
        written = writer.isOpen();
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        {
            const auto entryFolder = file.getParentDirectory().getRelativePathFrom(folder);
            written = writer.addFile(file, entryFolder == "." ? juce::String() : entryFolder,
                                     file.getFileName().endsWith(".json"))
                      && written;
        }
        written = writer.close() && written;
        written = written && partial.moveFileTo(archive);
        staging.deleteRecursively(false);
    }
    if (archive.existsAsFile())
        plinth::launchFile(archive.getParentDirectory());
    if (removeFolder)
        folder.deleteRecursively(false);
    return written;
}

bool exportPackArchive(ImportContext& context, const juce::File& archive, std::int64_t packId)
{
    return exportThroughFolder(archive,
                               [&](const juce::File& folder) { return exportPackToFolder(folder, packId, context); });
}

bool exportProductArchive(ImportContext& context, const juce::File& archive, const juce::String& productId)
{
    return exportThroughFolder(
        archive, [&](const juce::File& folder) { return exportProductToFolder(folder, productId, context); });
}
} // namespace tarvelion_engine
