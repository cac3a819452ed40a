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
#include <zip.h>

namespace tarvelion_engine
{
namespace
{
/** Whether the archive's central directory keeps the caps: checked before anything is written. */
bool packArchiveKeepsCaps(const juce::File& archive)
{
    int error = 0;
    zip_t* handle = zip_open(archive.getFullPathName().toRawUTF8(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (handle == nullptr)
        return false;
    const zip_int64_t count = zip_get_num_entries(handle, 0);
    bool keeps = count >= 0 && count <= PackArchiveCaps::maxEntries;
    juce::int64 total = 0;
    for (zip_int64_t i = 0; keeps && i < count; ++i)
    {
        zip_stat_t info;
        zip_stat_init(&info);
        keeps = zip_stat_index(handle, static_cast<zip_uint64_t>(i), 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE) != 0
                && info.size <= static_cast<zip_uint64_t>(PackArchiveCaps::maxEntryBytes);
        if (keeps)
        {
            total += static_cast<juce::int64>(info.size);
            keeps = total <= PackArchiveCaps::maxTotalBytes;
        }
    }
    zip_discard(handle);
    return keeps;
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
    const auto fail = [&context, &archive] {
        context.failedFiles.addIfNotAlreadyThere(archive.getFullPathName());
        return false;
    };
    if (target == juce::File() || (target.exists() && !target.isDirectory()))
        return fail();
    const bool created = !target.exists();
    if (created && target.createDirectory().failed())
        return fail();
    const auto removeIfCreated = [&] {
        if (created)
            target.deleteRecursively(false);
    };
    if (!packArchiveKeepsCaps(archive))
    {
        removeIfCreated();
        return fail();
    }

    plinth::ZipArchiveReader reader(archive, plinth::ZipPassword::getPackPassword());
    reader.setDestination(target);
    juce::File extracted;
    while (!context.isCancelled() && reader.extractNextEntry(extracted)) {}
    if (context.isCancelled())
    {
        removeIfCreated();
        return false;
    }
    if (reader.hasFailed())
    {
        removeIfCreated();
        return fail();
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
