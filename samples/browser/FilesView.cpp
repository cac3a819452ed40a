/*
 * Lists one folder as numbered rows and gives the fields of a row as text. setQuery and
 * setRootFolder fill in the placeholders of the folder text and go through requestAccess, whose
 * answer listEntries checks before it reads the disk. refresh then takes a new listing, fills the
 * cache with the prefetched fields and tells the listeners; getValue answers from that cache and
 * lists the folder again only for a value it lacks. Row numbers are positions in the array from
 * listEntries, so both paths depend on its order.
 */
#include "samples/browser/FilesView.h"

#include "foundation/machine/SandboxAccess.h"
#include "samples/DatabaseView.h"
#include "settings/TarvelionSettingsProvider.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace samples
{
const char* const FilesView::audioPatterns = "*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.aac;*.flac;*.ogg;*.wma;";
const char* const FilesView::videoPatterns =
    "*.mp4;*.avi;*.mpg;*.mpeg;*.m2v;*.m4v;*.mkv;*.vob;*.flv;*.divx;*.mov;*.webm;*.wmv;";
const char* const FilesView::picturePatterns = "*.jpg;*.jpeg;*.png;*.bmp;*.gif;";
const char* const FilesView::livePatterns = "*.glsl";
const char* const FilesView::sequencePatterns = "*.mid;*.midi";

namespace
{
// Fields that refresh computes ahead for each row. isLiveFile, isPictureFile and isSequenceFile
// are left out, so the first request for one of them makes getValue list the folder again.
const char* const filesPrefetchedFields[] = { "id",       "filePath",         "fileName",
                                              "isFolder", "isVideoFile",      "isAudioFile",
                                              "size",     "modificationTime", "creationTime" };

std::int64_t filesCacheKey(int row, const juce::String& field)
{
    // The row takes the upper 32 bits and the field name's hash the lower 32: row 2 starts at 2 *
    // 4294967296 = 8589934592. hashCode can be negative, and without the cast to uint32 it would
    // be subtracted from the row's part.
    return static_cast<std::int64_t>(row) * (static_cast<std::int64_t>(1) << 32)
           + static_cast<std::int64_t>(static_cast<juce::uint32>(field.hashCode()));
}

juce::String filesUserName()
{
    if (const auto* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name != nullptr)
        return juce::String::fromUTF8(entry->pw_name);
    return {};
}
} // namespace

FilesView::~FilesView() { cancelPendingUpdate(); }

bool FilesView::extensionMatches(const juce::String& extension, const juce::String& patterns)
{
    // Without this test an empty extension would look for "*" and match a pattern list that holds
    // it.
    if (extension.isEmpty())
        return false;
    juce::StringArray entries;
    entries.addTokens(patterns, ";", {});
    return entries.contains("*" + extension, false);
}

juce::String FilesView::getUserHomeFolder()
{
    if (const auto* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return juce::String::fromUTF8(entry->pw_dir);
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
}

juce::String FilesView::getComputerDrivesFolder()
{
    const auto user = filesUserName();
    if (user.isNotEmpty())
        for (const char* base : { "/media/", "/run/media/" })
            if (const juce::File folder(base + user); folder.isDirectory())
                return folder.getFullPathName();
    return "/mnt";
}

bool FilesView::isApplicationArgument(const juce::String& name)
{
    return DatabaseView::isApplicationArgument(name) || name.startsWith("APP_databaseSeparator")
           || name.startsWith("APP_computerDrives");
}

bool FilesView::resolveApplicationArgument(const juce::String& name, juce::StringPairArray& arguments)
{
    if (name == "APP_userHomeDirectory")
    {
        arguments.set(name, getUserHomeFolder());
        return true;
    }
    if (name == "APP_computerDrives")
    {
        arguments.set(name, getComputerDrivesFolder());
        return true;
    }
    return DatabaseView::resolveApplicationArgument(name, arguments);
}

void FilesView::setQuery(const juce::String& rootFolderText, const juce::String& filter, bool showHidden)
{
    // The filter and the hidden flag come first because setRootFolder already lists the folder
    // when its resolved text is not empty. For an empty text it lists nothing here, and the
    // refresh below updates the rows.
    filesFilter = filter;
    showHiddenFiles = showHidden;
    setRootFolder(rootFolderText, false);
    refresh(true, true);
}

void FilesView::setRootFolder(const juce::String& text, bool refreshNow)
{
    rootFolder.set(text, true);
    templateArgumentNames = rootFolder.getTemplateArgumentNames();
    juce::StringPairArray arguments(true);
    for (const auto& name : templateArgumentNames)
        resolveApplicationArgument(name, arguments);
    rootFolder.setTemplateArguments(arguments);
    // Only an empty resolved text heeds refreshNow; any other goes through requestAccess, which
    // refreshes in either case.
    if (rootFolder.toString().isNotEmpty())
        requestAccess(true);
    else if (refreshNow)
        refresh(true, true);
}

bool FilesView::requestAccess(bool refreshNow)
{
    const auto folder = rootFolder.toString();
    // Neither an empty text nor the computer root names a folder to ask for. The answer is stored
    // before the refresh because listEntries reads it through hasAccess.
    if (folder.isEmpty() || folder == thisPc)
        accessGranted = true;
    else
        accessGranted = machine::requestSandboxAccess(folder, true);
    if (refreshNow)
        refresh(true, true);
    return accessGranted;
}

bool FilesView::hasAccess() const
{
    return !tarvelion_engine::TarvelionSettingsProvider::getProductFeatures().macAppStoreRestrictions || accessGranted;
}

juce::Array<juce::File> FilesView::listEntries() const
{
    juce::Array<juce::File> entries;
    const auto text = rootFolder.toString();
    if (text == thisPc)
    {
        entries.add(juce::File("/"));
        return entries;
    }
    if (!hasAccess() || !juce::File::isAbsolutePath(text))
        return entries;
    const juce::File folder(text);
    if (!folder.isDirectory())
        return entries;
    const int hidden = showHiddenFiles ? 0 : juce::File::ignoreHiddenFiles;
    // Subfolders are found with "*" so that the file patterns, which apply to the second pass
    // only, can't hide them.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findDirectories | hidden))
        entries.add(entry.getFile());
    const auto patterns = filesFilter.isEmpty() ? juce::String("*") : filesFilter;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, patterns, juce::File::findFiles | hidden))
        entries.add(entry.getFile());
    return entries;
}

juce::String FilesView::computeField(const juce::File& entry, const juce::String& field)
{
    const bool folder = entry.isDirectory();
    // A folder named clips.mov still gives "0", as the folder test comes before the extension.
    const auto kind = [&](const char* patterns) {
        return juce::String(!folder && extensionMatches(entry.getFileExtension(), patterns) ? "1" : "0");
    };
    if (field == "id")
        return juce::String(static_cast<juce::int64>(entry.getFileIdentifier()));
    if (field == "filePath")
        return entry.getFullPathName();
    if (field == "fileName")
        return entry.getFileName();
    if (field == "isFolder")
        return folder ? "1" : "0";
    if (field == "isVideoFile")
        return kind(videoPatterns);
    if (field == "isAudioFile")
        return kind(audioPatterns);
    if (field == "isLiveFile")
        return kind(livePatterns);
    if (field == "isPictureFile")
        return kind(picturePatterns);
    if (field == "isSequenceFile")
        return kind(sequencePatterns);
    if (field == "size")
        return juce::File::descriptionOfSizeInBytes(entry.getSize());
    if (field == "modificationTime")
    {
        // With the sub-second part the file system keeps.
        struct stat info
        {
        };
        if (::stat(entry.getFullPathName().toRawUTF8(), &info) != 0)
            return "0";
        // Milliseconds since 1970: 12 s and 345678901 ns give 12 * 1000 + 345 = 12345, the rest
        // being cut off.
        return juce::String(static_cast<juce::int64>(info.st_mtim.tv_sec) * 1000
                            + static_cast<juce::int64>(info.st_mtim.tv_nsec) / 1000000);
    }
    if (field == "creationTime")
        return juce::String(entry.getCreationTime().toMilliseconds());
    return {};
}

void FilesView::cacheValue(std::int64_t key, const juce::String& value)
{
    // A negative limit, the default, turns eviction off; otherwise the key added first goes first.
    // Callers add only keys the cache lacks, since a repeated one would stand twice in cacheOrder.
    if (cacheLimit >= 0 && static_cast<int>(cacheOrder.size()) > cacheLimit)
    {
        cache.remove(cacheOrder.front());
        cacheOrder.pop_front();
    }
    cacheOrder.push_back(key);
    cache.set(key, value);
}

void FilesView::refresh(bool recount, bool notify)
{
    const auto entries = listEntries();
    if (recount)
        rowCount = entries.size();
    cache.clear();
    cacheOrder.clear();
    for (int row = 0; row < entries.size(); ++row)
        for (const auto* field : filesPrefetchedFields)
            cacheValue(filesCacheKey(row, field), computeField(entries.getReference(row), field));
    if (notify)
        for (int i = listeners.size(); --i >= 0;)
        {
            listeners.getUnchecked(i)->viewContentChanged();
            // A callback may remove listeners. With three of them and i at 2, a callback that
            // removes two leaves size 1, so i becomes 1 and the loop goes on at 0 instead of past
            // the end.
            i = juce::jmin(i, listeners.size());
        }
}

juce::String FilesView::getValue(int row, const juce::String& field)
{
    const auto key = filesCacheKey(row, field);
    if (cache.contains(key))
        return cache[key];
    const auto entries = listEntries();
    // Also catches row -1, which a list without a selection passes in.
    if (!juce::isPositiveAndBelow(row, entries.size()))
        return {};
    const auto value = computeField(entries.getReference(row), field);
    cacheValue(key, value);
    return value;
}

void FilesView::addListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    listeners.addIfNotAlreadyThere(listener);
    listener->viewContentChanged();
}
} // namespace samples
