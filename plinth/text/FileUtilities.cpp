/*
 * Helpers for files, path texts, byte counts, file names and UTF-8 streams that keep no state
 * between calls. The file functions ask the disk through stat or juce::File, while the path
 * functions work on the text alone. Both searches for a free name split it with splitName and try
 * numbered candidates, and the one for a folder's child first passes the name through
 * makeLegalFileName. They only look a name up and do not reserve it, so a caller must create the
 * file before asking for the next.
 */
#include "plinth/text/FileUtilities.h"

#include "plinth/text/StringUtilities.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plinth
{
namespace
{
constexpr juce::int64 kilobyte = 1024;
constexpr juce::int64 megabyte = 1024 * kilobyte;
constexpr juce::int64 gigabyte = 1024 * megabyte;

// Name and extension (with its dot) of a file, split at the last dot of its file name.
void splitName(const juce::File& file, juce::String& name, juce::String& extension)
{
    // Only the last extension is split off: "x.tar.gz" gives "x.tar" and ".gz", so a numbered
    // sibling is called "x.tar_0.gz".
    name = file.getFileNameWithoutExtension();
    extension = file.getFileExtension();
}

// count / unit to the nearest tenth, halves up, always with one decimal.
juce::String tenths(juce::int64 count, juce::int64 unit, const char* suffix)
{
    // Working in whole tenths keeps the two digits consistent. 1536 bytes in KB: 15360 / 1024 +
    // 0.5 = 15.5, floored to 15, printed as "1.5 KB".
    const auto scaled =
        static_cast<juce::int64>(std::floor(static_cast<double>(count) * 10.0 / static_cast<double>(unit) + 0.5));
    return juce::String(scaled / 10) + "." + juce::String(scaled % 10) + " " + suffix;
}
} // namespace

//==============================================================================
bool fileExists(const juce::String& path, bool filesOnly)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link whose target is gone counts as not existing.
    if (::stat(path.toRawUTF8(), &info) != 0)
        return false;
    return !filesOnly || !S_ISDIR(info.st_mode);
}

juce::int64 getFileSize(const juce::String& path)
{
    struct stat info
    {
    };
    // An empty file gives 0 as well; fileExists tells the two cases apart.
    if (::stat(path.toRawUTF8(), &info) != 0)
        return 0;
    return static_cast<juce::int64>(info.st_size);
}

juce::int64 getDirectorySize(const juce::File& folder)
{
    juce::int64 total = 0;
    // Only files are listed, so the sizes that folders themselves report are not added.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles))
        total += getFileSize(entry.getFile().getFullPathName());
    return total;
}

bool containsDirectory(const std::vector<juce::File>& files)
{
    return std::any_of(files.begin(), files.end(), [](const juce::File& f) { return f.isDirectory(); });
}

void toFiles(const juce::StringArray& paths, std::vector<juce::File>& files)
{
    // Resizing first means that earlier contents are overwritten or dropped, never appended to.
    // The paths should be absolute, as juce::File expects.
    files.resize(static_cast<size_t>(paths.size()));
    for (int i = 0; i < paths.size(); ++i)
        files[static_cast<size_t>(i)] = juce::File(paths[i]);
}

void filterFiles(const std::vector<juce::File>& files, const juce::FileFilter& filter,
                 std::vector<juce::File>& accepted)
{
    // The output is emptied before the input is read, so the two must not be the same vector.
    accepted.clear();
    for (const auto& f : files)
        if (filter.isFileSuitable(f))
            accepted.push_back(f);
}

bool allFilesSuitable(const std::vector<juce::File>& files, const juce::FileFilter& filter)
{
    return std::all_of(files.begin(), files.end(), [&](const juce::File& f) { return filter.isFileSuitable(f); });
}

bool anyFileSuitable(const std::vector<juce::File>& files, const juce::FileFilter& filter)
{
    return std::any_of(files.begin(), files.end(), [&](const juce::File& f) { return filter.isFileSuitable(f); });
}

juce::Result noSpaceFor(const juce::File& file, juce::int64 neededBytes, juce::int64 freeBytes)
{
    // This only words the message; comparing the two byte counts is up to the caller.
    return juce::Result::fail("No space left on the disk writing " + file.getFullPathName() + " ("
                              + juce::String(neededBytes) + " bytes needed, " + juce::String(freeBytes)
                              + " bytes free)");
}

juce::Result writeFailureOf(const juce::File& file, const juce::Result& streamStatus, juce::int64 minimumFreeBytes)
{
    // A juce::Result carries a text and no error number, so a full disk is recognised by comparing
    // with the system's own wording for ENOSPC.
    const juce::String noSpace = juce::String::fromUTF8(std::strerror(ENOSPC));
    // The free space is measured now, after the failure, which covers streams that failed with a
    // different message or none.
    if (streamStatus.getErrorMessage() == noSpace || file.getBytesFreeOnVolume() < minimumFreeBytes)
        return juce::Result::fail("No space left on the disk writing " + file.getFullPathName());
    // The status may still be ok although the caller saw a write fail, hence the general reason as
    // a fallback.
    return juce::Result::fail(
        "Cannot write " + file.getFullPathName() + ": "
        + (streamStatus.failed() ? streamStatus.getErrorMessage() : juce::String("write failed")));
}

juce::File prepareFileForWriting(const juce::File& file)
{
    // Folders are turned away first, since the code below would otherwise hand the folder's path
    // back as one to write to.
    if (file.isDirectory())
        return {};
    if (file.existsAsFile())
        file.deleteFile();
    return file;
}

juce::File getNonexistentSibling(const juce::File& file)
{
    if (!file.exists())
        return file;
    juce::String name, extension;
    splitName(file, name, extension);
    const auto folder = file.getParentDirectory();
    // Numbering starts at 0 here: if take.wav and take_0.wav exist, the result is take_1.wav.
    for (int i = 0;; ++i)
    {
        auto candidate = folder.getChildFile(name + "_" + juce::String(i) + extension);
        if (!candidate.exists())
            return candidate;
    }
}

juce::File getNonexistentChildFile(const juce::File& folder, const juce::String& name)
{
    // Since "/" is among the replaced characters, a name such as "a/b" becomes "a_b" and stays
    // directly in this folder.
    const auto legal = folder.getChildFile(makeLegalFileName(name, '_'));
    if (!legal.exists())
        return legal;
    juce::String base, extension;
    splitName(legal, base, extension);
    // Numbering starts at 1 and uses a hyphen, unlike getNonexistentSibling: a taken kick.wav
    // leads to kick-1.wav.
    for (int i = 1;; ++i)
    {
        auto candidate = folder.getChildFile(base + "-" + juce::String(i) + extension);
        if (!candidate.exists())
            return candidate;
    }
}

void copyDirectoryContents(const juce::Array<juce::File>& folders, const juce::File& targetFolder, int whatToLookFor,
                           const juce::String& wildcard, bool overwrite, bool move)
{
    if (!targetFolder.isDirectory())
        targetFolder.createDirectory();

    for (const auto& folder : folders)
    {
        if (!folder.isDirectory())
            continue;
        // The search is not recursive. A matching subfolder is handled below as one item, so the
        // wildcard is not applied to what it contains.
        for (const auto& child : folder.findChildFiles(whatToLookFor, false, wildcard))
        {
            const auto target = targetFolder.getChildFile(child.getFileName());
            // When several source folders hold a child of the same name, the first one copied
            // stays unless overwrite is set.
            if (!overwrite && target.exists())
                continue;
            // Moving works alike for files and folders, but copying needs a separate call for
            // each.
            if (move)
                child.moveFileTo(target);
            else if (child.isDirectory())
                child.copyDirectoryTo(target);
            else
                child.copyFileTo(target);
        }
    }
}

juce::File getUserApplicationDataDirectory()
{
#if JUCE_LINUX || JUCE_BSD
    // XDG base directories: a relative $XDG_DATA_HOME is invalid and ignored.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/')
        return juce::File(juce::String::fromUTF8(dataHome));
    // JUCE's own userApplicationDataDirectory is the configuration folder (~/.config) on Linux, so
    // the data folder is built by hand.
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
#else
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
#endif
}

//==============================================================================
juce::String getFileNameFromPath(const juce::String& path) { return path.fromLastOccurrenceOf("/", false, false); }

juce::String getFileExtensionFromPath(const juce::String& path)
{
    // Cutting off the folders first keeps their dots out of the search: "v1.2/readme" has no
    // extension.
    const auto name = getFileNameFromPath(path);
    const int dot = name.lastIndexOfChar('.');
    return dot < 0 ? juce::String() : name.substring(dot);
}

juce::String getFileNameWithoutExtensionFromPath(const juce::String& path)
{
    const auto name = getFileNameFromPath(path);
    const int dot = name.lastIndexOfChar('.');
    // A leading dot counts like any other, so ".profile" gives an empty name here and ".profile"
    // as its extension.
    return dot < 0 ? name : name.substring(0, dot);
}

juce::String toNativeSeparators(const juce::String& path)
{
#if JUCE_WINDOWS
    return path.replaceCharacter('/', '\\');
#else
    // On POSIX systems "/" is the separator and a backslash is an ordinary file-name character.
    return path;
#endif
}

juce::String toPortableSeparators(const juce::String& path)
{
#if JUCE_WINDOWS
    return path.replaceCharacter('\\', '/');
#else
    return path;
#endif
}

//==============================================================================
juce::String getDescriptionOfSizeInBytes(juce::int64 bytes)
{
    // Zero gives an empty text, not "0 Bytes", so callers showing it must expect a blank.
    if (bytes == 0)
        return {};
    if (bytes == 1)
        return "1 Byte";
    // Each limit belongs to the larger unit: 1023 is "1023 Bytes" and 1024 is "1.0 KB".
    if (bytes < kilobyte)
        return juce::String(bytes) + " Bytes";
    if (bytes < megabyte)
        return tenths(bytes, kilobyte, "KB");
    if (bytes < gigabyte)
        return tenths(bytes, megabyte, "MB");
    return tenths(bytes, gigabyte, "GB");
}

void getSizeInUnits(juce::int64 bytes, int& number, int& unit)
{
    if (bytes == 0 || bytes == 1)
    {
        number = 1;
        unit = 0;
    }
    else if (bytes < kilobyte)
    {
        number = static_cast<int>(bytes);
        unit = 0;
    }
    else if (bytes < megabyte)
    {
        // Integer division drops the remainder: 1536 bytes give 1 KB here, while
        // getDescriptionOfSizeInBytes says "1.5 KB". The ranges keep this value and the MB one
        // below 1024, so they fit an int.
        number = static_cast<int>(bytes / kilobyte);
        unit = 1;
    }
    else if (bytes < gigabyte)
    {
        number = static_cast<int>(bytes / megabyte);
        unit = 2;
    }
    else
    {
        number = static_cast<int>(bytes / gigabyte);
        unit = 3;
    }
}

//==============================================================================
juce::String makeLegalFileName(const juce::String& text, juce::juce_wchar replacement)
{
    constexpr int maxLength = 128;
    constexpr int maxExtensionLength = 12; // dot included; longer "extensions" are not kept
    static const juce::String illegalCharacters("\"#@,;:<>*^|?\\/'");

    juce::String legal;
    legal.preallocateBytes(text.getNumBytesAsUTF8());
    // Walking the character pointer takes whole code points, so characters of several bytes are
    // tested and copied intact.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        legal += illegalCharacters.indexOfChar(c) >= 0 ? replacement : c;
    }
    // Trimming comes before measuring, so trailing dots and spaces do not count towards the limit.
    legal = trimTrailingCharacters(legal, ". ");

    const int length = legal.length();
    if (length <= maxLength)
        return legal;
    const int dot = legal.lastIndexOfChar('.');
    // length - dot is the length of the extension with its dot. A name of 200 characters ending in
    // ".wav" keeps those 4 after its first 124, which makes 128.
    if (dot >= 0 && length - dot < maxExtensionLength)
    {
        const auto extension = legal.substring(dot);
        return legal.substring(0, maxLength - extension.length()) + extension;
    }
    return legal.substring(0, maxLength);
}

juce::String makeLegalFileName(const juce::String& text) { return makeLegalFileName(text, '_'); }

//==============================================================================
juce::juce_wchar readUTF8Character(juce::InputStream& stream)
{
    // readByte gives 0 at the end of the stream.
    const auto lead = static_cast<juce::uint8>(stream.readByte());
    if (lead < 0x80)
        return lead;
    if (lead < 0xC0) // a stray continuation byte
        return static_cast<juce::juce_wchar>(lead - 0x80);

    // Count the 1 bits that follow the top bit: that many continuation bytes follow.
    int following = 0;
    // 0xC3 is 11000011: bit 6 is set and bit 5 is clear, so one byte follows.
    for (int bit = 6; bit >= 0 && (lead & (1 << bit)) != 0; --bit)
        ++following;
    // A lead byte of 0xFF counts seven, and without the limit the shift below would be by a
    // negative amount.
    const int valueBits = following >= 6 ? 0 : 6 - following;
    juce::uint32 value = lead & ((1u << valueBits) - 1u);

    // With the bytes C3 A9, the lead leaves 3 and the next byte adds 0x29: 3 * 64 + 41 = 233,
    // which is "é". The check for the end keeps a cut-off sequence from being filled up with the
    // zeros that readByte returns there.
    for (int i = 0; i < following && !stream.isExhausted(); ++i)
    {
        const auto next = static_cast<juce::uint8>(stream.readByte());
        if ((next & 0xC0) != 0x80) // not a continuation: the character ends here and the byte is lost
            break;
        value = (value << 6) | (next & 0x3Fu);
    }
    return static_cast<juce::juce_wchar>(value);
}

// The line break is not part of the result, so an empty line and the end of the stream both give
// an empty string; check isExhausted to tell them apart.
std::string readNextLineAsStdString(juce::InputStream& stream) { return stream.readNextLine().toStdString(); }
} // namespace plinth
