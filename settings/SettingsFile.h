#pragma once

#include "settings/SettingsManager.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <future>
#include <memory>

namespace settings
{
/** The settings manager kept in a file: a properties store (the framework's "PROPERTIES" XML)
    between the settings and the disk. One second after the last of a burst of changes the
    persistent settings are copied into the store and the store is written; saveNow writes at once,
    flushPendingSave at once when a burst waits.
    Every write replaces the file atomically (temporary file and rename) and leaves it readable by
    the user only. A file that cannot be read is kept beside it as "<name>.bak" ("<name>(2).bak"
    and on when earlier copies are there) and the settings start from their defaults. Loading runs in phases; until all
   have run, nothing is copied or written, so a half-loaded state never reaches the file. A file that cannot be read or
   written is reported in the failure log (core::logFailure). Something other than a file in the file's place (a
   folder, a named pipe) is never opened, moved nor written over: the settings start from their defaults and are not
   saved. Message thread, except setValue. */
class SettingsFile : public SettingsManager, public juce::Timer
{
public:
    /** For the file; the overrides replace the texts of keys the file holds (other keys are ignored). */
    SettingsFile(const juce::PropertySet& overrides, const juce::File& file);
    /** A store without a file: nothing is ever written. */
    SettingsFile();
    /** For "<data folder>/<folderName or applicationName>/<applicationName>.<fileSuffix>" in the
        user's data folder ($XDG_DATA_HOME). */
    SettingsFile(const juce::PropertySet& overrides, const juce::String& applicationName,
                 const juce::String& folderName, const juce::String& fileSuffix);
    /** Copies and writes a change still waiting for its pause (flushPendingSave), then writes the
        store when it holds changes not yet written. */
    ~SettingsFile() override;

    /** One phase of loading: the "Soundcard" group, the "Keyboard" and "Midi" groups, or (with
        neither flag) every persistent setting. Loading ends when all phases have run. */
    void load(bool soundcard, bool controllers);
    /** Copies everything into the store and writes it (nothing while loading). */
    void saveNow();
    /** Copies and writes now what a burst of changes left waiting for its pause; nothing while
        loading or when nothing waits. */
    void flushPendingSave();
    /** The pause between the last change of a burst and its copy and write (defaultSaveDelayMs
        unless set); a copy already waiting keeps its time. */
    void setSaveDelay(int milliseconds) noexcept { saveDelayMs = milliseconds; }
    static constexpr int defaultSaveDelayMs = 1000;
    /** As saveNow, but the copy is handed to a thread that writes it, so the caller does not wait
        for the disk (the program's start); every later write, and the destructor, waits for that
        one first, so the newest copy is the one on the disk. */
    void saveInBackground();
    /** saveNow with the reason nothing reached the disk: still loading, no file, or the system's
        reason for the failed write ("... No space left on device"). */
    juce::Result trySave();
    /** Why the file that was there could not be read (it is kept as the backup file); ok when it
        was read or there was none. */
    const juce::Result& getReadResult() const noexcept { return readResult; }

    juce::PropertiesFile& getPropertiesFile() noexcept { return *properties; }
    /** The store's file exists and is a file (no folder, no pipe). */
    bool settingsFileExists() const;
    bool isSoundcardLoaded() const noexcept { return soundcardLoaded; }
    bool isLoading() const noexcept { return loading; }
    /** Where the file that could not be read was kept; juce::File() when it was read, there was
        none, or the copy failed. */
    const juce::File& getBackupFile() const noexcept { return backupFile; }
    /** What the user is told once the program's window is up when the file could not be read:
        where it was set aside (or what stands in the file's place), and that the settings start
        from their defaults; empty otherwise. */
    juce::String getSetAsideNotice() const;

    /** Does nothing: the settings file has only ever been kept at getProgramSettingsFile, so no
        file in another folder waits to be moved there. */
    static void migrateSettingsFile(const juce::String& applicationName, const juce::String& libraryFolder,
                                    const juce::String& preferencesFolder, bool deleteOld, bool deleteOldParent);

    void settingsChanged() override;
    void timerCallback() override;

    /** The program's settings file: "<data folder>/<name>/<name>.settings" with the program's
        name in lower case, in the user's data folder ($XDG_DATA_HOME, by default ~/.local/share). */
    static juce::File getProgramSettingsFile(const juce::String& programName);

    /** The options of every store: XML, written only when asked, case-sensitive keys. */
    static juce::PropertiesFile::Options getStoreOptions();

private:
    void openStore(const juce::File& file, const juce::PropertySet* overrides);
    /** Writes the store's content to its file; a failure to write is logged as well. */
    juce::Result writeStore();
    /** The store's content as the file holds it; the store counts as written from now on. */
    juce::String storeText();
    /** Under the write lock: the text to the file (the store written again on a failure). */
    juce::Result writeText(const juce::String& text);
    void waitForBackgroundWrite();

    int saveDelayMs = defaultSaveDelayMs;
    bool loading = false;
    bool soundcardLoaded = false;
    bool keyboardLoaded = false;
    bool midiLoaded = false;
    bool settingsLoaded = false;
    juce::String applicationName;
    juce::String fileSuffix;
    juce::String folderName;
    std::unique_ptr<juce::PropertiesFile> properties;
    juce::File storeFile; // the store's own is juce::File() when the file was refused unread
    juce::Result readResult = juce::Result::ok();
    juce::File backupFile;
    juce::String notAFile;             // what stood in the file's place at the start ("a folder"), when not a file
    juce::CriticalSection writeLock;   // one write of the file at a time
    std::future<void> backgroundWrite; // saveInBackground's write, until a later write waits for it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsFile)
};
} // namespace settings
