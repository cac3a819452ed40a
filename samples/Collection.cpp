#include "samples/Collection.h"

#include "foundation/core/FailureLog.h"
#include "foundation/core/FileKind.h"
#include "foundation/core/LazySingleton.h"
#include "samples/CollectionGenericElement.h"
#include "samples/LookupTables.h"
#include "samples/NameTables.h"
#include "samples/packs/PackArchives.h"
#include "settings/TarvelionSettingsProvider.h"

#include <sqlite3.h>

namespace samples
{
namespace
{
core::LazySingleton<Collection> collectionInstance;

/** What a failed read of the library tells about the file. */
Collection::OpenFailure collectionFailureOf(sqlite_wrapper::Database& connection)
{
    if (connection.wasLocked())
        return Collection::OpenFailure::locked;
    const int primary = sqlite3_extended_errcode(connection.getHandle()) & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        return Collection::OpenFailure::damaged;
    return Collection::OpenFailure::unavailable;
}

/** The first column of the one-row query; -1 when it fails (failure then says why). */
int collectionCount(sqlite_wrapper::Database& connection, const juce::String& sql, Collection::OpenFailure& failure)
{
    sqlite_wrapper::Statement statement(connection, sql);
    if (!connection.prepare(statement) || !statement.step() || !statement.hasRow())
    {
        failure = collectionFailureOf(connection);
        return -1;
    }
    return statement.getFirstColumnInt();
}
} // namespace

Collection::~Collection() { closeDatabase(); }

Collection& Collection::getInstance() { return *collectionInstance.get(); }

Collection* Collection::getInstanceWithoutCreating() { return collectionInstance.getWithoutCreating(); }

void Collection::deleteInstance() { collectionInstance.destroy(); }

juce::File Collection::getLibraryFolder() const
{
    using tarvelion_engine::TarvelionSettingsProvider;
    const auto folder = TarvelionSettingsProvider::getDocumentsFolder(TarvelionSettingsProvider::getProductFeatures());
    folder.createDirectory(); // a failure shows when the file is made
    return folder;
}

juce::File Collection::getDatabaseFile() const
{
    const bool video = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures().sorrelcast;
    return getLibraryFolder().getChildFile(juce::String(video ? "sorrelcast" : "tarvelion") + ".tarveliondb");
}

int Collection::getCurrentSchemaVersion() { return DBInfo::currentSchemaVersion; }

void Collection::open()
{
    setAsideFile = juce::File();
    setAsideNotice.clear();
    notOpenReason.clear();
    const auto file = getDatabaseFile();
    const auto path = file.getFullPathName();
    // A folder or a pipe in the library's place is no library, nor one to set aside: the engine
    // would fail on a folder and wait on a pipe. It stays as it is and no library is open.
    if (const auto kind = core::describeNonRegularFile(file); kind.isNotEmpty())
    {
        closeDatabase();
        lastFailure = OpenFailure::unavailable;
        notOpenReason = "The library " + path + " is " + kind + ", not a library file";
        core::logFailure("Opening the library",
                         juce::Result::fail("Cannot open " + path + ": it is " + kind + ", not a library file"));
    }
    else if (!file.existsAsFile())
    {
        if (!createNewDatabase())
        {
            notOpenReason = "The library " + path + " could not be made (" + createFailure + ")";
            core::logFailure("Opening the library", juce::Result::fail("Cannot make " + path + ": " + createFailure));
        }
    }
    else if (!openDatabase(file, true) && lastFailure == OpenFailure::damaged)
    {
        // Only a damaged or foreign file is set aside; a file that could not be read for another
        // reason (busy, I/O, full disk, read-only) stays as it is and the library is not ready.
        // Set aside as it was found: the connection's close leaves a write-ahead log as it is (to
        // go along with the file) instead of playing it into the file.
        if (database != nullptr && database->getConnection().getHandle() != nullptr)
            sqlite3_db_config(database->getConnection().getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        closeDatabase();
        const juce::String unreadable = "Cannot read " + path + " (damaged, or not a library)";
        if (moveAside(file))
        {
            const bool started = createNewDatabase();
            const juce::String outcome = started ? "a new one was started" : "no new one could be made";
            core::logFailure(
                "Opening the library",
                juce::Result::fail(unreadable + ", set aside as " + setAsideFile.getFullPathName() + "; " + outcome));
            setAsideNotice = "The library could not be read and was set aside as " + setAsideFile.getFullPathName()
                             + "; " + outcome + ".";
            if (!started)
                notOpenReason = "The library could not be read and was set aside as " + setAsideFile.getFullPathName()
                                + "; no new one could be made";
        }
        else
        {
            core::logFailure("Opening the library",
                             juce::Result::fail(unreadable + ", and it cannot be moved aside: no library is open"));
            notOpenReason = "The library " + path + " could not be read nor set aside";
        }
    }
    else if (lastFailure == OpenFailure::unavailable)
    {
        const auto engineSays = database != nullptr ? database->getConnection().getLastErrorMessage() : juce::String();
        notOpenReason = "The library " + path + " could not be opened ("
                        + (engineSays.isNotEmpty() ? engineSays : juce::String("it cannot be read")) + ")";
        core::logFailure("Opening the library",
                         juce::Result::fail("Cannot open " + path + ": "
                                            + (engineSays.isNotEmpty() ? engineSays : juce::String("unreadable"))));
    }
    if (database != nullptr && database->isOpen() && lastFailure == OpenFailure::none)
    {
        database->setReady();
        tarvelion_engine::removeUnfinishedPackFolders(*database);
    }
    // Told once the window is up; a library held by another program is the program's own alert.
    if (notOpenReason.isNotEmpty() && setAsideNotice.isEmpty())
        setAsideNotice = notOpenReason + ": no library is open.";
}

bool Collection::moveAside(const juce::File& file)
{
    const auto aside =
        file.getParentDirectory().getNonexistentChildFile(file.getFileNameWithoutExtension(), ".bak", true);
    if (!file.moveFileTo(aside))
        return false;
    // A hot journal or a write-ahead log left behind would be played into the new library: each
    // goes along with the file, under its new name. An empty one (the engine makes the log on
    // reading) holds nothing of the file's, and the log's index is made again from the log: they go.
    for (const char* suffix : { "-journal", "-wal", "-shm" })
        if (const juce::File companion(file.getFullPathName() + suffix); companion.exists())
        {
            if (juce::String(suffix) == "-shm" || (companion.existsAsFile() && companion.getSize() == 0))
                companion.deleteFile();
            else
                companion.moveFileTo(juce::File(aside.getFullPathName() + suffix));
        }
    setAsideFile = aside;
    return true;
}

bool Collection::createNewDatabase()
{
    createFailure.clear();
    const auto file = getDatabaseFile();
    const auto folder = file.getParentDirectory();
    if (folder.exists() && !folder.isDirectory())
    {
        const auto kind = core::describeNonRegularFile(folder);
        createFailure =
            folder.getFullPathName() + " is " + (kind.isEmpty() ? juce::String("a file") : kind) + ", not a folder";
        lastFailure = OpenFailure::unavailable;
        return false;
    }
    if (const auto created = file.create(); created.failed())
    {
        createFailure = created.getErrorMessage();
        lastFailure = OpenFailure::unavailable;
        return false;
    }
    openDatabase(file, false);
    if (database == nullptr || !database->isOpen())
    {
        createFailure = "it cannot be opened";
        return false;
    }
    if (!database->createTables())
    {
        createFailure = database->getConnection().getLastErrorMessage();
        lastFailure = OpenFailure::unavailable;
        return false;
    }
    database->useWriteAheadLog();
    return true;
}

bool Collection::openDatabase(const juce::File& file, bool checkVersion)
{
    closeDatabase();
    lastFailure = OpenFailure::none;
    database = std::make_unique<Database>(file);
    auto& connection = database->getConnection();
    if (!database->isOpen() || database->wasLocked())
    {
        lastFailure = database->wasLocked() ? OpenFailure::locked : OpenFailure::unavailable;
        return false;
    }
    if (database->isDamaged())
    {
        lastFailure = OpenFailure::damaged;
        return false;
    }
    if (!checkVersion)
        return true;

    // A file without the library information table or its row is no library of ours.
    const int tables = collectionCount(
        connection, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'DBInfo'", lastFailure);
    if (tables < 0)
        return false;
    const int rows =
        tables == 0 ? 0 : collectionCount(connection, "SELECT count(*) FROM DBInfo WHERE id = 1", lastFailure);
    if (rows < 0)
        return false;
    if (rows == 0)
    {
        lastFailure = OpenFailure::damaged;
        return false;
    }
    // After the upgrade: its safety copy is the file as it was.
    upgradeIfOld(*database);
    database->useWriteAheadLog();
    return true;
}

bool Collection::upgradeIfOld(Database& library)
{
    auto row = library.selectRowById(DBInfo::tableName, 1);
    if (row == nullptr)
        return false;
    DBInfo info(row);
    const int stored = info.getSchemaVersion();
    if (stored >= getCurrentSchemaVersion())
        return true;
    if (!library.upgrade(stored))
        return false;
    info.setSchemaVersion(getCurrentSchemaVersion(), true); // written when the record ends
    return true;
}

bool Collection::isDatabaseLocked() const { return database != nullptr && database->wasLocked(); }

bool Collection::isHeldElsewhere(const juce::File& file)
{
    if (!file.existsAsFile())
        return false;
    sqlite3* probe = nullptr;
    if (sqlite3_open_v2(file.getFullPathName().toRawUTF8(), &probe, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    {
        sqlite3_close(probe);
        return false;
    }
    // The lock the library's own connection takes: the whole file, for this process alone. No
    // busy handler: a hold answers at once.
    sqlite3_busy_timeout(probe, 0);
    const int result =
        sqlite3_exec(probe, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
    const int primary = result & 0xff;
    sqlite3_close(probe);
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void Collection::closeDatabase()
{
    database.reset();
    // The names' ids belong to that file: the next library (a new one, or one set aside and made
    // again) numbers its rows afresh, and a cached id would name a row it does not have.
    const juce::ScopedLock guard(cacheLock);
    for (auto* cache :
         { &sampleTypes, &sampleStyles, &sampleKeys, &instruments, &videoCategories, &authors, &effects, &playModes })
        cache->clear();
}

namespace
{
/** Holds the connection's transaction for a cache miss. The connection's lock comes before the
    cache's, as on a thread that imports inside its own transaction and looks up a name there:
    taken the other way round, such a thread and one looking up a name would wait on each other. */
struct CollectionCacheMissTransaction
{
    explicit CollectionCacheMissTransaction(samples::Database& db) : database(db) { database.beginTransaction(false); }
    ~CollectionCacheMissTransaction() { database.commitTransaction(); }
    samples::Database& database;
};
} // namespace

std::int64_t Collection::lookUpId(Cache& cache, const juce::String& table, const juce::String& name, bool ignoreCase)
{
    {
        const juce::ScopedLock guard(cacheLock);
        if (cache.contains(name))
            return cache[name];
    }
    if (database == nullptr)
        return -1;
    // The transaction's lock, held to the end, keeps other threads' misses out of the database
    // work; the cache lock is taken only around the cache itself, never across a statement (a
    // statement's change notices call listeners that look names up, under the database's lock).
    CollectionCacheMissTransaction transaction(*database);
    {
        const juce::ScopedLock guard(cacheLock);
        if (cache.contains(name))
            return cache[name];
    }
    std::int64_t id = -1;
    if (ignoreCase)
    {
        // The table is the program's constant; the name is bound.
        auto& connection = database->getConnection();
        sqlite_wrapper::Statement statement(connection, "SELECT id FROM " + table + " WHERE name = ? COLLATE NOCASE");
        if (connection.prepare(statement) && statement.bindTextKeepingEmpty(name) && statement.step()
            && statement.hasRow())
            id = statement.getFirstColumnInt();
    }
    else
    {
        juce::NamedValueSet condition;
        condition.set("name", name);
        id = database->selectId(table, condition);
    }
    if (id == -1)
    {
        juce::NamedValueSet values;
        values.set("name", ignoreCase ? name.toUpperCase() : name);
        id = database->insertOrFail(table, values);
    }
    // A failed insert is not remembered: what made it fail (a full disk, a busy file) may be gone
    // at the next look-up.
    if (id == -1)
        return -1;
    const juce::ScopedLock guard(cacheLock);
    cache.set(name, id);
    return id;
}

juce::String Collection::lookUpName(Cache& cache, const juce::String& table, std::int64_t id)
{
    const auto cached = [&]() -> juce::String {
        for (Cache::Iterator entry(cache); entry.next();)
            if (entry.getValue() == id)
                return entry.getKey();
        return {};
    };
    {
        const juce::ScopedLock guard(cacheLock);
        if (const auto name = cached(); name.isNotEmpty())
            return name;
    }
    if (database == nullptr)
        return {};
    CollectionCacheMissTransaction transaction(*database); // as in lookUpId
    {
        const juce::ScopedLock guard(cacheLock);
        if (const auto name = cached(); name.isNotEmpty())
            return name;
    }
    auto row = database->selectRowById(table, id);
    if (row == nullptr)
        return {};
    const auto name = NameRecord(row).getName();
    const juce::ScopedLock guard(cacheLock);
    cache.set(name, id);
    return name;
}

std::int64_t Collection::getSampleTypeId(const juce::String& name)
{
    if (name == "user")
        return 1;
    if (name == "sound")
        return 2;
    return lookUpId(sampleTypes, SampleType::tableName, name, false);
}

std::int64_t Collection::getSampleStyleId(const juce::String& name)
{
    return lookUpId(sampleStyles, SampleStyle::tableName, name, false);
}

std::int64_t Collection::getSampleKeyId(const juce::String& name)
{
    return lookUpId(sampleKeys, SampleKey::tableName, name, false);
}

void Collection::importQueued()
{
    const juce::ScopedLock guard(importMarksLock);
    if (importsUnderWay++ > 0 || !importLinesTaken || database == nullptr)
        return;
    importLines = { database->selectLargestId("samplePacks"), database->selectLargestId("sampleTracks") };
    importLinesTaken = false;
}

bool Collection::importFinished()
{
    const juce::ScopedLock guard(importMarksLock);
    importsUnderWay = juce::jmax(0, importsUnderWay - 1);
    return importsUnderWay == 0;
}

Collection::ImportLines Collection::takeImportLines()
{
    const juce::ScopedLock guard(importMarksLock);
    if (importLinesTaken)
        return {};
    importLinesTaken = true;
    return importLines;
}

std::int64_t Collection::getAuthorId(const juce::String& name)
{
    return lookUpId(authors, Author::tableName, name, false);
}

std::int64_t Collection::getEffectId(const juce::String& name)
{
    return lookUpId(effects, Effect::tableName, name, true);
}

std::int64_t Collection::getPlayModeId(const juce::String& name)
{
    return lookUpId(playModes, SamplePlayMode::tableName, name, false);
}

juce::String Collection::getSampleTypeName(std::int64_t id)
{
    return lookUpName(sampleTypes, SampleType::tableName, id);
}

juce::String Collection::getSampleStyleName(std::int64_t id)
{
    return lookUpName(sampleStyles, SampleStyle::tableName, id);
}

juce::String Collection::getSampleKeyName(std::int64_t id)
{
    return id == -1 ? juce::String() : lookUpName(sampleKeys, SampleKey::tableName, id);
}

juce::String Collection::getInstrumentName(std::int64_t id)
{
    return id == -1 ? juce::String() : lookUpName(instruments, SampleInstrument::tableName, id);
}

juce::String Collection::getVideoCategoryName(std::int64_t id)
{
    return id == -1 ? juce::String() : lookUpName(videoCategories, SampleVideoCategory::tableName, id);
}

juce::String Collection::getAuthorName(std::int64_t id)
{
    return id == -1 ? juce::String() : lookUpName(authors, Author::tableName, id);
}

juce::String Collection::getEffectName(std::int64_t id) { return lookUpName(effects, Effect::tableName, id); }
} // namespace samples
