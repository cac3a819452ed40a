#include "plinth/zip/ZipArchiveReader.h"
#include "plinth/zip/ZipHandle.h"

#include "plinth/text/FileUtilities.h"

#include <zip.h>

#include <cstdlib>
#include <sys/stat.h>

namespace plinth
{
namespace
{
constexpr size_t chunkSize = 65536; // bytes per read from an entry
constexpr int writeBufferSize = 16384;

// The path of f with every existing part resolved (symbolic links included), the parts that do
// not exist yet appended as they are; empty when it cannot be resolved (a dangling link).
juce::String canonicalPath(const juce::File& f)
{
    juce::StringArray missing;
    juce::File existing = f;
    struct stat info;
    while (lstat(existing.getFullPathName().toRawUTF8(), &info) != 0)
    {
        missing.insert(0, existing.getFileName());
        const juce::File parent = existing.getParentDirectory();
        if (parent == existing)
            return {};
        existing = parent;
    }
    char* resolved = realpath(existing.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    juce::String path = juce::String::fromUTF8(resolved);
    std::free(resolved);
    for (const auto& part : missing)
        path = (path.endsWithChar('/') ? path : path + "/") + part;
    return path;
}

bool isStrictlyInside(const juce::String& child, const juce::String& folder)
{
    if (child.isEmpty() || folder.isEmpty())
        return false;
    const juce::String prefix = folder.endsWithChar('/') ? folder : folder + "/";
    return child.length() > prefix.length() && child.startsWith(prefix);
}

// The path to write inside the destination ("a/b/c.txt"), or false when the name is refused:
// empty, absolute ("/x", "//x", "\x"), or with an empty, "." or ".." part ("\" counts as a
// separator for that test, so "..\x" is refused too).
bool relativePathFor(const juce::String& entryName, bool ignoreFolders, juce::String& relative, bool& isFolder)
{
    if (entryName.isEmpty() || entryName.startsWithChar('/') || entryName.startsWithChar('\\'))
        return false;
    isFolder = entryName.endsWithChar('/');
    const juce::String body = isFolder ? entryName.dropLastCharacters(1) : entryName;

    juce::StringArray parts;
    parts.addTokens(body, "/", "");
    if (parts.isEmpty())
        return false;
    for (const auto& part : parts)
    {
        if (part.isEmpty())
            return false;
        juce::StringArray pieces;
        pieces.addTokens(part, "\\", "");
        for (const auto& piece : pieces)
            if (piece.isEmpty() || piece == "." || piece == "..")
                return false;
    }

    if (ignoreFolders)
        relative = isFolder ? juce::String() : parts[parts.size() - 1];
    else
        relative = parts.joinIntoString("/");
    return true;
}
} // namespace

ZipArchiveReader::ZipArchiveReader(const juce::File& file, const juce::String& pw) : archiveFile(file), password(pw)
{
    int error = 0;
    archive = zip_open(archiveFile.getFullPathName().toRawUTF8(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (archive != nullptr && password.isNotEmpty() && zip_set_default_password(archive, password.toRawUTF8()) != 0)
    {
        zip_discard(archive);
        archive = nullptr;
    }
}

ZipArchiveReader::~ZipArchiveReader()
{
    close();
}

juce::String ZipArchiveReader::getComment() const
{
    if (archive == nullptr)
        return {};
    int length = 0;
    const char* comment = zip_get_archive_comment(archive, &length, 0);
    if (comment == nullptr || length <= 0)
        return {};
    return juce::String::fromUTF8(comment, length);
}

juce::int64 ZipArchiveReader::getNumEntries() const
{
    if (archive == nullptr)
        return 0;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    return n > 0 ? static_cast<juce::int64>(n) : 0;
}

bool ZipArchiveReader::isAtEnd() const
{
    return archive == nullptr || nextEntry >= getNumEntries();
}

bool ZipArchiveReader::lookUpCurrentEntry(zip_stat_t& info, juce::String& name) const
{
    if (archive == nullptr || nextEntry < 0)
        return false;
    zip_stat_init(&info);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(nextEntry), 0, &info) != 0 || info.name == nullptr)
        return false;
    // Again by name: where two entries share a name, the first of them is described and read.
    const std::string entryName(info.name);
    if (zip_stat(archive, entryName.c_str(), 0, &info) != 0)
        return false;
    name = juce::String::fromUTF8(entryName.c_str());
    return true;
}

bool ZipArchiveReader::getCurrentEntryInfo(zip_stat_t& info) const
{
    juce::String name;
    return lookUpCurrentEntry(info, name);
}

bool ZipArchiveReader::getCurrentEntryName(juce::String& name) const
{
    zip_stat_t info;
    return lookUpCurrentEntry(info, name);
}

bool ZipArchiveReader::fail()
{
    failed = true;
    return false;
}

bool ZipArchiveReader::extractNextEntry(juce::File& extracted)
{
    extracted = juce::File();
    if (archive == nullptr || destination == juce::File())
        return fail();

    zip_stat_t info;
    juce::String name;
    if (!lookUpCurrentEntry(info, name))
        return isAtEnd() ? false : fail();
    ++nextEntry; // whatever happens to this entry, the next call goes on with the one after it

    juce::String relative;
    bool isFolder = false;
    if (!relativePathFor(name, ignoreFolders, relative, isFolder))
        return fail();
    if (relative.isEmpty())
        return true; // a folder entry with folders ignored: nothing to create

    // The target must lie inside the destination on the resolved path, before anything is
    // deleted or written. The path is joined by hand: getChildFile would treat "~x" as absolute.
    if (!destination.isDirectory() && !destination.createDirectory().wasOk())
        return fail();
    const juce::String root = canonicalPath(destination);
    const juce::File target(root + "/" + relative);
    if (!isStrictlyInside(canonicalPath(target), root))
        return fail();
    extracted = target;

    if (isFolder)
    {
        if (target.isDirectory())
            return true;
        return target.createDirectory().wasOk() ? true : fail();
    }

    if ((info.valid & ZIP_STAT_SIZE) == 0)
        return fail();
    const auto declaredSize = static_cast<juce::int64>(info.size);
    if (declaredSize < 0 || declaredSize >= destination.getBytesFreeOnVolume())
        return fail();

    zip_file_t* entry = zip_fopen_index(archive, info.index, ZIP_FL_UNCHANGED);
    if (entry == nullptr)
        return fail(); // a wrong or missing password among the causes

    const bool written = writeEntry(entry, target, declaredSize);
    const bool closed = zip_fclose(entry) == 0;
    if (written && closed)
        return true;
    target.deleteFile(); // never leave a truncated or unverified file behind
    return fail();
}

bool ZipArchiveReader::writeEntry(zip_file_t* entry, const juce::File& target, juce::int64 declaredSize)
{
    // Whatever is at the target (a file, or a folder with everything in it) is replaced.
    if (fileExists(target.getFullPathName()))
    {
        if (target.isDirectory() ? !target.deleteRecursively(false) : !target.deleteFile())
            return false;
    }
    if (!target.create().wasOk())
        return false;

    juce::FileOutputStream out(target, writeBufferSize);
    if (out.failedToOpen())
        return false;

    chunk.resize(chunkSize);
    juce::int64 total = 0;
    for (;;)
    {
        // Read until libzip reports the end: its check of the entry's checksum (and so of the
        // password) runs there.
        const zip_int64_t n = zip_fread(entry, chunk.data(), chunk.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        total += n;
        if (total > declaredSize) // never more than the archive announced (and was checked for room)
            return false;
        if (!out.write(chunk.data(), static_cast<size_t>(n)))
            return false;
    }
    out.flush();
    return total == declaredSize && out.getStatus().wasOk();
}

bool ZipArchiveReader::close() { return zip_detail::closeOrDiscard(archive); }
} // namespace plinth
