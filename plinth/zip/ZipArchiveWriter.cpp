#include "plinth/zip/ZipArchiveWriter.h"
#include "plinth/zip/ZipHandle.h"

#include <zip.h>

namespace plinth
{
ZipArchiveWriter::ZipArchiveWriter(const juce::File& file, const juce::String& pw)
    : archiveFile(file), password(pw)
{
    int error = 0;
    archive = zip_open(archiveFile.getFullPathName().toRawUTF8(), ZIP_CREATE, &error);
    if (archive != nullptr && password.isNotEmpty() && zip_set_default_password(archive, password.toRawUTF8()) != 0)
    {
        zip_discard(archive);
        archive = nullptr;
    }
}

ZipArchiveWriter::~ZipArchiveWriter()
{
    [[maybe_unused]] const bool written = close();
}

bool ZipArchiveWriter::addFile(const juce::File& file, bool compress)
{
    return addFile(file, {}, compress);
}

bool ZipArchiveWriter::addFile(const juce::File& file, const juce::String& folderInArchive, bool compress)
{
    if (archive == nullptr)
        return false;

    zip_source_t* source = zip_source_file(archive, file.getFullPathName().toRawUTF8(), 0,
                                           static_cast<zip_int64_t>(file.getSize()));
    if (source == nullptr)
        return false;

    const juce::String name = folderInArchive.isEmpty() ? file.getFileName() : folderInArchive + "/" + file.getFileName();
    const zip_int64_t index = zip_file_add(archive, name.toRawUTF8(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0)
    {
        zip_source_free(source);
        return false;
    }

    if (!compress && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
        return false;
    return true;
}

bool ZipArchiveWriter::close() { return zip_detail::closeOrDiscard(archive); }
} // namespace plinth
