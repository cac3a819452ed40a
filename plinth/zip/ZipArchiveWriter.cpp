/*
 * Queues files from disk in a libzip handle and has libzip write the archive when that handle is
 * closed. The constructor leaves either an open handle or a null one with the reason kept in
 * openResult, which later additions return. Both addFile overloads end in tryAddFile, while close
 * and the destructor both go through tryClose.
 */
#include "plinth/zip/ZipArchiveWriter.h"
#include "plinth/zip/ZipHandle.h"

#include "foundation/core/FailureLog.h"

#include <zip.h>

namespace plinth
{
ZipArchiveWriter::ZipArchiveWriter(const juce::File& file, const juce::String& pw) : archiveFile(file), password(pw)
{
    int error = 0;
    archive = zip_open(archiveFile.getFullPathName().toRawUTF8(), ZIP_CREATE, &error);
    if (archive == nullptr)
        openResult =
            juce::Result::fail("Cannot open " + archiveFile.getFullPathName() + ": " + zip_detail::textOfCode(error));
    else if (password.isNotEmpty() && zip_set_default_password(archive, password.toRawUTF8()) != 0)
    {
        openResult = juce::Result::fail("Cannot use the password for " + archiveFile.getFullPathName() + ": "
                                        + zip_detail::textOf(zip_get_error(archive)));
        // Discarding drops the handle without writing to disk; the null pointer then makes isOpen
        // false and tryAddFile answer with openResult.
        zip_discard(archive);
        archive = nullptr;
    }
    core::logFailure(getLogContext(), openResult);
}

ZipArchiveWriter::~ZipArchiveWriter() { [[maybe_unused]] const auto written = tryClose(); }

juce::String ZipArchiveWriter::getLogContext() const { return "Writing " + archiveFile.getFullPathName(); }

bool ZipArchiveWriter::addFile(const juce::File& file, bool compress) { return addFile(file, {}, compress); }

bool ZipArchiveWriter::addFile(const juce::File& file, const juce::String& folderInArchive, bool compress)
{
    return tryAddFile(file, folderInArchive, compress).wasOk();
}

juce::Result ZipArchiveWriter::tryAddFile(const juce::File& file, const juce::String& folderInArchive, bool compress)
{
    if (archive == nullptr)
        return openResult.failed() ? openResult : juce::Result::fail("No archive is open");
    // Reads the archive's latest libzip error, so call it straight after the failing call, before
    // another one on this archive can replace the text.
    const auto refuse = [&](const juce::String& what) {
        const juce::String reason = "Cannot add " + file.getFullPathName() + (what.isEmpty() ? "" : " " + what) + ": "
                                    + zip_detail::textOf(zip_get_error(archive));
        return core::logFailure(getLogContext(), juce::Result::fail(reason));
    };

    zip_source_t* source =
        zip_source_file(archive, file.getFullPathName().toRawUTF8(), 0, static_cast<zip_int64_t>(file.getSize()));
    if (source == nullptr)
        return refuse("");

    // With folder "docs/img", /tmp/a.txt becomes "docs/img/a.txt"; with an empty folder it is
    // "a.txt".
    const juce::String name =
        folderInArchive.isEmpty() ? file.getFileName() : folderInArchive + "/" + file.getFileName();
    const zip_int64_t index = zip_file_add(archive, name.toRawUTF8(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0)
    {
        // libzip takes ownership of the source only when the add succeeds, so here it must still
        // be freed.
        zip_source_free(source);
        return refuse("as " + name);
    }

    // Entries start with libzip's default compression, so only the stored case needs a call; index
    // is not negative here, which keeps the cast valid.
    if (!compress && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
        return refuse("uncompressed");
    return juce::Result::ok();
}

bool ZipArchiveWriter::close() { return tryClose().wasOk(); }

juce::Result ZipArchiveWriter::tryClose()
{
    return zip_detail::closeAndLog(archive, archiveFile, true, getLogContext());
}
} // namespace plinth
