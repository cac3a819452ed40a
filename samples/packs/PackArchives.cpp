#include "samples/packs/PackArchives.h"

#include "platform/files/ExclusiveFiles.h"
#include "plinth/text/ProcessUtilities.h"
#include "plinth/zip/ZipArchiveReader.h"
#include "plinth/zip/ZipArchiveWriter.h"
#include "plinth/zip/ZipPassword.h"
#include "samples/TrackFiles.h"
#include "samples/import/ImportJobs.h"
#include "samples/packs/PackDocumentFiles.h"
#include "samples/packs/PackExport.h"

#include <cstdlib>
#include <functional>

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
    if (target == juce::File() || (target.exists() && !target.isDirectory()))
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
        unpacked = reader.tryExtractNextEntry(extracted);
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
    const bool imported = importFolder(target, context);
    if (context.deleteSource)
        archive.deleteFile();
    [[maybe_unused]] const bool closed = reader.close();
    return imported;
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
