#pragma once

#include "ormolay/style/TemplatedString.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <deque>

namespace samples
{
/** The listing of one folder for a step of the files browser: its subfolders, then its files that
    match the step's patterns (";"-separated), or the one root "/" for "%THIS_PC%". Each row gives
    the fields "id", "filePath", "fileName", "isFolder", "isVideoFile", "isAudioFile", "isLiveFile",
    "isPictureFile", "isSequenceFile", "size", "modificationTime" and "creationTime" as text, cached
    until the next refresh. The folder text may hold "APP_" placeholders ("{{APP_userHomeDirectory}}",
    "{{APP_computerDrives}}", the removable-media folder). With the sandbox switch on, a folder is
    read only after machine::requestSandboxAccess granted it. Message thread. */
class FilesView : private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual void viewContentChanged() = 0;

    protected:
        ~Listener() = default;
    };

    static constexpr const char* thisPc = "%THIS_PC%";

    FilesView() = default;
    ~FilesView() override;

    void setQuery(const juce::String& rootFolderText, const juce::String& filesFilter, bool showHiddenFiles);
    void setRootFolder(const juce::String& text, bool refresh);
    bool requestAccess(bool refresh);
    bool hasAccess() const;

    /** The resolved folder text. */
    juce::String getRootFolder() const { return rootFolder.toString(); }
    juce::String getFilesFilter() const { return filesFilter; }
    bool getShowHiddenFiles() const { return showHiddenFiles; }
    int getNumRows() const { return rowCount; }
    juce::String getFilePath(int row) { return getValue(row, "filePath"); }
    juce::String getValue(int row, const juce::String& field);
    void refresh(bool recount, bool notify);

    void addListener(Listener* listener);
    void removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

    static bool isApplicationArgument(const juce::String& name);
    static bool resolveApplicationArgument(const juce::String& name, juce::StringPairArray& arguments);
    /** The account's home folder from the user database. */
    static juce::String getUserHomeFolder();
    /** /media/<user>, else /run/media/<user>, else /mnt. */
    static juce::String getComputerDrivesFolder();

    static const char* const audioPatterns;
    static const char* const videoPatterns;
    static const char* const picturePatterns;
    static const char* const livePatterns;
    static const char* const sequencePatterns;
    /** Whether the extension (with its dot, case kept) is one of the ";"-separated "*.ext" patterns. */
    static bool extensionMatches(const juce::String& extension, const juce::String& patterns);

private:
    void handleAsyncUpdate() override { refresh(false, true); }
    juce::Array<juce::File> listEntries() const;
    static juce::String computeField(const juce::File& entry, const juce::String& field);
    void cacheValue(std::int64_t key, const juce::String& value);

    juce::Array<Listener*> listeners;
    ormolay::TemplatedString rootFolder;
    juce::String filesFilter;
    bool showHiddenFiles = false;
    juce::StringArray templateArgumentNames;
    bool accessGranted = false;
    int cacheLimit = -1;
    int rowCount = 0;
    std::deque<juce::int64> cacheOrder;
    juce::HashMap<juce::int64, juce::String> cache { 1009 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilesView)
};
} // namespace samples
