#pragma once

#include "samples/Database.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace samples
{
/** The process-wide sample library: it owns the library database, decides which file that is,
    opens it at start-up (creating, upgrading, or setting a damaged file aside), tells whether
    another instance holds it, and keeps name-to-id caches of the enumeration tables. */
class Collection
{
public:
    /** Why the last openDatabase failed. */
    enum class OpenFailure
    {
        none,
        /** Not a database, an integrity check other than "ok", or no library information row. */
        damaged,
        /** Another connection holds the file. */
        locked,
        /** Anything else (I/O error, disk full, read-only): the file is left as it is. */
        unavailable
    };

    Collection() = default;
    virtual ~Collection();

    static Collection& getInstance();
    /** The library, or null when there is none (none is made). */
    static Collection* getInstanceWithoutCreating();
    static void deleteInstance();

    /** Creates the documents folder when missing and returns tarvelion.tarveliondb in it
        (sorrelcast.tarveliondb in the video edition). */
    juce::File getDatabaseFile() const;
    juce::File getLibraryFolder() const;

    void open();
    bool createNewDatabase();
    bool openDatabase(const juce::File& file, bool checkVersion);
    /** Runs the upgrade of a library stored under an older version, then stores the current one;
        true when the file is at the current version or newer afterwards. */
    static bool upgradeIfOld(Database& database);
    OpenFailure getLastOpenFailure() const { return lastFailure; }
    /** Where the last open moved a damaged library (logged in the failure log); juce::File() when
        it moved none. */
    const juce::File& getSetAsideFile() const noexcept { return setAsideFile; }
    /** What the user is told once the program's window is up when the last open found the library
        damaged (where it was set aside and that a new one was started, or that it could not be
        moved) or left no library open (getNotOpenReason); empty otherwise. */
    const juce::String& getSetAsideNotice() const noexcept { return setAsideNotice; }
    /** Why the last open left no library open, in the user's words, with the file ("The library
        <path> is a folder, not a library file"); empty when the library is open, or held by another
        program (isDatabaseLocked). Also the start of the set-aside notice then. */
    const juce::String& getNotOpenReason() const noexcept { return notOpenReason; }
    bool isDatabaseLocked() const;
    /** Whether another connection holds the file now, asked without waiting: true when it could
        not be locked for this process alone at once. False for a file that is free, and for one
        that cannot be opened at all. */
    static bool isHeldElsewhere(const juce::File& file);
    Database* getDatabase() const { return database.get(); }
    void closeDatabase();
    static int getCurrentSchemaVersion();

    /** "user" is 1 and "sound" 2 at once (the seeded "loop" and "fx" rows): pack documents rely on it. */
    std::int64_t getSampleTypeId(const juce::String& name);
    std::int64_t getSampleStyleId(const juce::String& name);
    std::int64_t getSampleKeyId(const juce::String& name);
    std::int64_t getAuthorId(const juce::String& name);
    /** An existing row of that name in any letter case, else a new row of the name in capitals. */
    std::int64_t getEffectId(const juce::String& name);
    std::int64_t getPlayModeId(const juce::String& name);

    juce::String getSampleTypeName(std::int64_t id);
    juce::String getSampleStyleName(std::int64_t id);
    juce::String getSampleKeyName(std::int64_t id);
    juce::String getInstrumentName(std::int64_t id);
    juce::String getVideoCategoryName(std::int64_t id);
    juce::String getAuthorName(std::int64_t id);
    juce::String getEffectName(std::int64_t id);

    /** The largest ids the packs' and the tracks' tables had before an import: its rows are
        those after them. -1 where none was taken. */
    struct ImportLines
    {
        std::int64_t packs = -1, tracks = -1;
    };
    /** An import job is queued. When none is under way and the lines of the imports before have
        been taken, the tables' largest ids of now become the lines of the imports to come (jobs
        queued one after another, each ending before the next is queued, count as one import
        until their rows are shown). Any thread. */
    void importQueued();
    /** An import job has finished (or gone without running); true when no other is under way. Any thread. */
    bool importFinished();
    /** The lines of the imports since they were last taken (-1 each when none was queued since). Any thread. */
    ImportLines takeImportLines();

private:
    using Cache = juce::HashMap<juce::String, std::int64_t>;

    std::int64_t lookUpId(Cache& cache, const juce::String& table, const juce::String& name, bool ignoreCase);
    juce::String lookUpName(Cache& cache, const juce::String& table, std::int64_t id);
    bool moveAside(const juce::File& file);

    std::unique_ptr<Database> database;
    Cache sampleTypes { 101 }, sampleStyles { 101 }, sampleKeys { 101 }, instruments { 101 }, videoCategories { 101 },
        authors { 101 }, effects { 101 }, playModes { 101 };
    juce::CriticalSection cacheLock;
    // The imports under way and the lines their rows lie after.
    juce::CriticalSection importMarksLock;
    int importsUnderWay = 0;
    ImportLines importLines;
    bool importLinesTaken = true;
    OpenFailure lastFailure = OpenFailure::none;
    juce::File setAsideFile;
    juce::String setAsideNotice;
    juce::String notOpenReason;
    juce::String createFailure; // why the last createNewDatabase failed

    JUCE_DECLARE_NON_COPYABLE(Collection)
};
} // namespace samples
