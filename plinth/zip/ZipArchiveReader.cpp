#include "plinth/zip/ZipArchiveReader.h"
#include "plinth/zip/ZipHandle.h"

#include "foundation/core/FailureLog.h"
#include "plinth/text/FileUtilities.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace plinth
{
namespace
{
constexpr size_t chunkSize = 65536; // bytes per read from an entry
constexpr int writeBufferSize = 16384;

juce::String bytesText(juce::int64 bytes) { return juce::String(bytes) + " bytes"; }

// Whether bytes unpacked from packed bytes exceed the allowance plus the ratio times the packed
// bytes (without overflowing for any sizes an archive states).
bool exceedsRatio(juce::int64 bytes, juce::int64 packed, const ZipArchiveLimits& limits)
{
    if (limits.maxRatio <= 0 || bytes <= limits.ratioAllowanceBytes)
        return false;
    const juce::int64 excess = bytes - std::max<juce::int64>(limits.ratioAllowanceBytes, 0);
    const juce::int64 leastPacked = excess / limits.maxRatio + (excess % limits.maxRatio != 0 ? 1 : 0);
    return packed < leastPacked;
}

// Why an entry breaks the per-entry limits (no stated size, over the cap, unpacking beyond the
// ratio); ok when it keeps them.
juce::Result entryLimitFailure(const zip_stat_t& info, const juce::String& name, const ZipArchiveLimits& limits)
{
    if ((info.valid & ZIP_STAT_SIZE) == 0)
        return juce::Result::fail("The entry " + name + " does not state its size");
    if (info.size > static_cast<zip_uint64_t>(std::max<juce::int64>(limits.maxEntryBytes, 0)))
        return juce::Result::fail("The entry " + name + " states " + juce::String(static_cast<juce::uint64>(info.size))
                                  + " bytes, more than the " + bytesText(limits.maxEntryBytes)
                                  + " allowed for one entry");
    const auto size = static_cast<juce::int64>(info.size);
    // An entry that does not state its packed size may unpack only the allowance.
    const auto packed = (info.valid & ZIP_STAT_COMP_SIZE) != 0
                            ? static_cast<juce::int64>(std::min<zip_uint64_t>(info.comp_size, info.size))
                            : juce::int64(0);
    if (exceedsRatio(size, packed, limits))
        return juce::Result::fail("The entry " + name + " would unpack " + bytesText(size) + " from "
                                  + bytesText(packed) + ", more than " + juce::String(limits.maxRatio)
                                  + " times as many");
    return juce::Result::ok();
}

// The nearest folder of f (f itself included) that exists: the volume a new folder would be on.
juce::File existingFolderOf(const juce::File& f)
{
    juce::File folder = f;
    while (!folder.isDirectory())
    {
        const juce::File parent = folder.getParentDirectory();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// Why an entry could not be opened or read, from libzip's error record.
juce::Result entryFailure(const juce::String& name, zip_error_t* error, bool encrypted)
{
    switch (zip_error_code_zip(error))
    {
        case ZIP_ER_WRONGPASSWD: return juce::Result::fail("Wrong password for " + name);
        case ZIP_ER_NOPASSWD: return juce::Result::fail("No password for the encrypted entry " + name);
        case ZIP_ER_CRC:
            // The traditional method checks the password with one byte only; a wrong password
            // that passes it shows up as a checksum mismatch at the end.
            return juce::Result::fail(encrypted ? "Wrong password for " + name + " (its checksum does not match)"
                                                : "Damaged entry " + name + " (its checksum does not match)");
        default: return juce::Result::fail("Cannot read entry " + name + ": " + zip_detail::textOf(error));
    }
}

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
    if (archive == nullptr)
        openResult =
            juce::Result::fail("Cannot open " + archiveFile.getFullPathName() + ": " + zip_detail::textOfCode(error));
    else if (password.isNotEmpty() && zip_set_default_password(archive, password.toRawUTF8()) != 0)
    {
        openResult = juce::Result::fail("Cannot use the password for " + archiveFile.getFullPathName() + ": "
                                        + zip_detail::textOf(zip_get_error(archive)));
        zip_discard(archive);
        archive = nullptr;
    }
    core::logFailure(getLogContext(), openResult);
}

ZipArchiveReader::~ZipArchiveReader()
{
    [[maybe_unused]] const auto closed = zip_detail::closeOrDiscard(archive, archiveFile, false);
}

juce::String ZipArchiveReader::getLogContext() const { return "Extracting " + archiveFile.getFullPathName(); }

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

bool ZipArchiveReader::isAtEnd() const { return archive == nullptr || nextEntry >= getNumEntries(); }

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

bool ZipArchiveReader::extractNextEntry(juce::File& extracted)
{
    const bool entryLeft = !isAtEnd();
    return tryExtractNextEntry(extracted).wasOk() && entryLeft;
}

juce::Result ZipArchiveReader::skipNextEntry()
{
    if (refusal.failed())
        return refusal;
    zip_stat_t info;
    juce::String name, relative;
    bool isFolder = false;
    if (!lookUpCurrentEntry(info, name))
    {
        if (isAtEnd())
            return juce::Result::ok();
        ++nextEntry;
        return juce::Result::ok(); // unreadable: nothing of it is used
    }
    ++nextEntry;
    if (relativePathFor(name, ignoreFolders, relative, isFolder))
        return juce::Result::ok();
    failed = true;
    return core::logFailure(getLogContext(), juce::Result::fail("Refused the entry name " + name
                                                                + ": it would leave the destination folder"));
}

juce::Result ZipArchiveReader::checkArchive()
{
    if (archive == nullptr)
        return openResult.failed() ? openResult : juce::Result::fail("No archive is open");
    if (destination == juce::File())
        return juce::Result::fail("No destination folder for " + archiveFile.getFullPathName());
    if (refusal.failed())
        return refusal;
    refusal = findArchiveRefusal();
    if (refusal.failed())
    {
        failed = true;
        core::logFailure(getLogContext(), refusal);
    }
    return refusal;
}

juce::Result ZipArchiveReader::findArchiveRefusal() const
{
    const auto path = archiveFile.getFullPathName();
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        return juce::Result::fail("Cannot read the entries of " + path + ": "
                                  + zip_detail::textOf(zip_get_error(archive)));
    if (count > limits.maxEntries)
        return juce::Result::fail(path + " holds " + juce::String(static_cast<juce::int64>(count))
                                  + " entries, more than the " + juce::String(limits.maxEntries) + " allowed");
    constexpr auto most = std::numeric_limits<juce::int64>::max();
    juce::int64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i)
    {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &info) != 0 || info.name == nullptr)
            return juce::Result::fail("Cannot read entry " + juce::String(static_cast<juce::int64>(i + 1)) + " of "
                                      + path + ": " + zip_detail::textOf(zip_get_error(archive)));
        if (const auto refused = entryLimitFailure(info, juce::String::fromUTF8(info.name), limits); refused.failed())
            return refused;
        const auto size = static_cast<juce::int64>(info.size);
        total = size > most - total ? most : total + size;
    }
    if (total > limits.maxTotalBytes)
        return juce::Result::fail(path + " would unpack to " + bytesText(total) + ", more than the "
                                  + bytesText(limits.maxTotalBytes) + " allowed");
    const auto archiveBytes = archiveFile.getSize();
    if (exceedsRatio(total, archiveBytes, limits))
        return juce::Result::fail(path + " would unpack to " + bytesText(total) + " from a file of "
                                  + bytesText(archiveBytes) + ", more than " + juce::String(limits.maxRatio)
                                  + " times as many");
    const auto reserve = std::max<juce::int64>(limits.reserveBytes, 0);
    const auto needed = total > most - reserve ? most : total + reserve;
    const auto freeBytes = existingFolderOf(destination).getBytesFreeOnVolume();
    if (needed > freeBytes)
        return noSpaceFor(destination, needed, freeBytes);
    return juce::Result::ok();
}

juce::Result ZipArchiveReader::tryExtractNextEntry(juce::File& extracted)
{
    if (refusal.failed())
    {
        extracted = juce::File();
        return refusal; // failed and logged already
    }
    const auto result = extractEntry(extracted);
    if (result.failed())
    {
        failed = true;
        // A reader that never opened has logged why already.
        if (archive != nullptr)
            core::logFailure(getLogContext(), result);
    }
    return result;
}

juce::Result ZipArchiveReader::extractEntry(juce::File& extracted)
{
    extracted = juce::File();
    if (archive == nullptr)
        return openResult.failed() ? openResult : juce::Result::fail("No archive is open");
    if (destination == juce::File())
        return juce::Result::fail("No destination folder for " + archiveFile.getFullPathName());

    zip_stat_t info;
    juce::String name;
    if (!lookUpCurrentEntry(info, name))
    {
        if (isAtEnd())
            return juce::Result::ok();
        return juce::Result::fail("Cannot read entry " + juce::String(nextEntry + 1) + " of "
                                  + archiveFile.getFullPathName() + ": " + zip_detail::textOf(zip_get_error(archive)));
    }
    ++nextEntry; // whatever happens to this entry, the next call goes on with the one after it

    juce::String relative;
    bool isFolder = false;
    if (!relativePathFor(name, ignoreFolders, relative, isFolder))
        return juce::Result::fail("Refused the entry name " + name + ": it would leave the destination folder");
    if (relative.isEmpty())
        return juce::Result::ok(); // a folder entry with folders ignored: nothing to create
    if (const auto refused = entryLimitFailure(info, name, limits); refused.failed())
        return refused;

    // The target must lie inside the destination on the resolved path, before anything is
    // deleted or written. The path is joined by hand: getChildFile would treat "~x" as absolute.
    if (!destination.isDirectory())
    {
        const auto created = destination.createDirectory();
        if (created.failed())
            return juce::Result::fail("Cannot create the folder " + destination.getFullPathName() + ": "
                                      + created.getErrorMessage());
    }
    const juce::String root = canonicalPath(destination);
    const juce::File target(root + "/" + relative);
    if (!isStrictlyInside(canonicalPath(target), root))
        return juce::Result::fail("Refused the entry " + name + ": it leads outside the destination folder");
    extracted = target;

    if (isFolder)
    {
        if (target.isDirectory())
            return juce::Result::ok();
        const auto created = target.createDirectory();
        return created.wasOk() ? created
                               : juce::Result::fail("Cannot create the folder " + target.getFullPathName() + ": "
                                                    + created.getErrorMessage());
    }

    const auto declaredSize = static_cast<juce::int64>(info.size); // within the entry cap, so not negative
    const auto freeBytes = destination.getBytesFreeOnVolume();
    if (declaredSize >= freeBytes)
        return noSpaceFor(target, declaredSize, freeBytes);

    const bool encrypted = (info.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && info.encryption_method != ZIP_EM_NONE;
    zip_file_t* entry = zip_fopen_index(archive, info.index, ZIP_FL_UNCHANGED);
    if (entry == nullptr)
        return entryFailure(name, zip_get_error(archive), encrypted);

    auto written = writeEntry(entry, name, declaredSize, encrypted, target);
    const int closing = zip_fclose(entry);
    if (written.wasOk() && closing != 0)
    {
        zip_error_t error;
        zip_error_init_with_code(&error, closing);
        written = entryFailure(name, &error, encrypted);
        zip_error_fini(&error);
    }
    if (written.failed())
        target.deleteFile(); // never leave a truncated or unverified file behind
    return written;
}

juce::Result ZipArchiveReader::writeEntry(zip_file_t* entry, const juce::String& name, juce::int64 declaredSize,
                                          bool encrypted, const juce::File& target)
{
    // Whatever is at the target (a file, or a folder with everything in it) is replaced.
    if (fileExists(target.getFullPathName()))
    {
        if (target.isDirectory() ? !target.deleteRecursively(false) : !target.deleteFile())
            return juce::Result::fail("Cannot replace " + target.getFullPathName());
    }
    const auto created = target.create();
    if (created.failed())
        return juce::Result::fail("Cannot create " + target.getFullPathName() + ": " + created.getErrorMessage());

    juce::FileOutputStream out(target, writeBufferSize);
    if (out.failedToOpen())
        return juce::Result::fail("Cannot open " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage());

    chunk.resize(chunkSize);
    juce::int64 total = 0;
    for (;;)
    {
        // Read until libzip reports the end: its check of the entry's checksum (and so of the
        // password) runs there.
        const zip_int64_t n = zip_fread(entry, chunk.data(), chunk.size());
        if (n < 0)
            return entryFailure(name, zip_file_get_error(entry), encrypted);
        if (n == 0)
            break;
        total += n;
        if (total > declaredSize) // never more than the archive announced (and was checked for room)
            return juce::Result::fail("The entry " + name + " holds more than its stated " + bytesText(declaredSize));
        if (!out.write(chunk.data(), static_cast<size_t>(n)))
            return writeFailureOf(target, out.getStatus(), static_cast<juce::int64>(chunkSize));
    }
    out.flush();
    if (!out.getStatus().wasOk())
        return writeFailureOf(target, out.getStatus(), static_cast<juce::int64>(chunkSize));
    if (total != declaredSize)
        return juce::Result::fail("The entry " + name + " holds " + bytesText(total) + " instead of its stated "
                                  + bytesText(declaredSize));
    return juce::Result::ok();
}

bool ZipArchiveReader::close() { return tryClose().wasOk(); }

juce::Result ZipArchiveReader::tryClose()
{
    return zip_detail::closeAndLog(archive, archiveFile, false, getLogContext());
}
} // namespace plinth
