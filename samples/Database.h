#pragma once

#include "samples/sqlite/SqliteDatabase.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace samples
{
class DatabaseView;

/** The library's access to its file: the one connection with the library's settings, and the
    SELECT, INSERT, UPDATE and DELETE statements built from a table name and named values. Table,
    column and ORDER BY texts are the program's own constants; every value is bound as a parameter,
    so no text a user typed ever becomes part of a statement. */
class Database
{
public:
    /** One row of one table held in memory: its typed values by column (all but the row id). It
        follows its row: an insert or update of it anywhere re-reads the values and tells the
        listeners; a delete tells them too. */
    class DatabaseItem : public juce::ReferenceCountedObject, public sqlite_wrapper::Database::RowListener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<DatabaseItem>;

        class Listener
        {
        public:
            virtual void itemChanged(const Ptr& item) = 0;
            virtual void itemDeleted(const Ptr& item) = 0;

        protected:
            ~Listener() = default;
        };

        DatabaseItem(Database& database, const juce::String& tableName, std::int64_t rowId);
        ~DatabaseItem() override;

        juce::NamedValueSet& getValues() { return values; }
        Database& getDatabase() const { return database; }
        juce::String getTableName() const { return tableName; }
        std::int64_t getRowId() const { return rowId; }

        /** Appends it once and calls its itemChanged at once, so that it takes the current values. */
        void addListener(Listener* listener);
        void removeListener(Listener* listener);

        void rowChanged(int operation, const juce::String& databaseName, const juce::String& table,
                        std::int64_t id) override;
        void rowDeleted(int operation, const juce::String& databaseName, const juce::String& table,
                        std::int64_t id) override;

    private:
        template <typename Call>
        void callListeners(Call call);

        juce::NamedValueSet values;
        Database& database;
        juce::String tableName;
        std::int64_t rowId;
        std::vector<Listener*> listeners;

        JUCE_DECLARE_NON_COPYABLE(DatabaseItem)
    };

    using Rows = juce::ReferenceCountedArray<DatabaseItem>;

    /** A statement with the values bound to its parameters, in order: how seeds built from data
        reach the file. */
    struct BoundStatement
    {
        juce::String sql;
        juce::Array<juce::var> values;
    };

    /** Opens the file with the library's connection settings: exclusive locking, foreign keys,
        full synchronisation, a busy timeout of 5000 ms, and an integrity check whose failure marks
        the file damaged. */
    explicit Database(const juce::File& file);
    virtual ~Database();

    /** Keeps the file in write-ahead-log mode from here on (a file in the older rollback-journal
        mode is converted, which SQLite does in one step), the log played into the file after each
        commit; whether it is in that mode. A file that stays in its mode (a read-only folder)
        works as before. Made once the file is known to be a sound library, so that a damaged or
        foreign file is set aside as it was found. */
    bool useWriteAheadLog();

    bool isOpen() const;
    bool wasLocked() const;
    /** The file opened but is not a database or its integrity check did not answer "ok". */
    bool isDamaged() const { return damaged; }
    bool isReady() const { return ready; }
    void setReady() { ready = true; }
    sqlite_wrapper::Database& getConnection() { return *connection; }
    juce::File getFile() const { return file; }

    DatabaseView* createView();
    void deleteView(DatabaseView* view);

    void beginTransaction(bool exclusive);
    /** False, with nothing begun, while another thread's transaction is open. */
    bool tryBeginTransaction(bool exclusive);
    bool commitTransaction();
    bool rollbackTransaction();
    bool isInTransaction() const;

    void addTableListener(const juce::String& tableName, sqlite_wrapper::Database::TableListener* listener);
    void removeTableListener(const juce::String& tableName, sqlite_wrapper::Database::TableListener* listener);
    void addListener(sqlite_wrapper::Database::Listener* listener);
    void removeListener(sqlite_wrapper::Database::Listener* listener);
    void addRowListener(const juce::String& tableName, std::int64_t rowId,
                        sqlite_wrapper::Database::RowListener* listener);
    void removeRowListener(const juce::String& tableName, std::int64_t rowId,
                           sqlite_wrapper::Database::RowListener* listener);

    Rows selectRows(const juce::String& table, const juce::NamedValueSet& conditions = {},
                    const juce::String& order = {});
    /** Refreshes the given item in place when there is one; null when the row cannot be read. */
    DatabaseItem::Ptr selectRowById(const juce::String& table, std::int64_t id, DatabaseItem* refresh = nullptr);
    /** The first row whose columns equal the non-void conditions; -1 when none. */
    std::int64_t selectId(const juce::String& table, const juce::NamedValueSet& conditions);
    /** The largest row id of the table: 0 when it has no rows, -1 when it cannot be read. */
    std::int64_t selectLargestId(const juce::String& table);
    juce::StringArray selectColumnValues(const juce::String& table, const juce::String& column, bool group);
    /** The new row id, or -1. */
    std::int64_t insertRow(const juce::String& verb, const juce::String& table, const juce::NamedValueSet& values);
    std::int64_t insertOrFail(const juce::String& table, const juce::NamedValueSet& values);
    std::int64_t insertOrIgnore(const juce::String& table, const juce::NamedValueSet& values);
    std::int64_t insertOrReplace(const juce::String& table, const juce::NamedValueSet& values);
    std::int64_t insertOrAbort(const juce::String& table, const juce::NamedValueSet& values);
    bool update(const juce::String& table, const juce::NamedValueSet& values, const juce::NamedValueSet& conditions);
    bool deleteRows(const juce::String& table, const juce::NamedValueSet& conditions);
    /** " WHERE (name=? AND ...)" for the conditions, empty without any; the values are bound in the
        same order (bindValues). */
    static juce::String buildWhereClause(const juce::NamedValueSet& conditions);
    juce::String getUniqueValue(const juce::String& table, const juce::String& column, const juce::String& wanted);
    juce::String getUniqueName(const juce::String& table, const juce::String& wanted);
    /** The column names of a table, in table order. */
    juce::StringArray getColumnNames(const juce::String& table);

    DatabaseItem::Ptr getSamplePack(std::int64_t id);
    DatabaseItem::Ptr getSampleTrack(std::int64_t id);
    DatabaseItem::Ptr getSamplePad(std::int64_t id);
    DatabaseItem::Ptr getSessionRecording(std::int64_t id);
    Rows getPadsOfGrid(std::int64_t gridId);
    Rows getSessionsOfPack(std::int64_t packId);
    Rows getColumnsOfSession(std::int64_t sessionId);
    Rows getGridsOfSession(std::int64_t sessionId);

    /** The separator between table name and row id in a row's media id ("sampleTracks:42"); the
        skin's "{{APP_databaseSeparator}}". */
    static juce::String getDatabaseSeparator() { return ":"; }

    std::vector<std::int64_t>& getMigratedPackIds() { return migratedPackIds; }

    /** Every table's CREATE statement, in table order (the video categories only in the video
        edition). */
    juce::StringArray collectCreateStatements() const;
    /** Every table's seed statements, in table order, without empty texts. */
    std::vector<BoundStatement> collectSeedStatements() const;
    /** The first and the second upgrade step of every table from a stored version, in upgrade
        order; the data conversion of old packs runs between them. */
    juce::StringArray collectUpgradeStatements(int storedVersion);
    juce::StringArray collectPostUpgradeStatements(int storedVersion);
    /** Runs the non-empty statements in order; false at the first failure, which ends the run. */
    bool executeAll(const juce::StringArray& statements);
    bool executeAll(const std::vector<BoundStatement>& statements);
    /** The whole schema with its seed rows in one transaction: a failure leaves the file as it was. */
    bool createTables();
    /** Brings a library stored under an older version to the current one in one transaction with
        the keys checked before the commit; a failure leaves the file as it was. Libraries of
        version 9 or older are copied aside first and their packs (one per grid size) merged. */
    bool upgrade(int storedVersion);
    /** The safety copy of the file: "<name>.<%Y%m%j%H%M%S><extension>.bak", numbered when taken. */
    juce::File makeSafetyCopy();
    void migratePacksToSessions();
    void removeMergedPacks();

private:
    juce::File file;
    std::unique_ptr<sqlite_wrapper::Database> connection;
    juce::OwnedArray<DatabaseView> views;
    bool ready = false;
    bool damaged = false;
    std::vector<std::int64_t> migratedPackIds;

    JUCE_DECLARE_NON_COPYABLE(Database)
};

} // namespace samples
