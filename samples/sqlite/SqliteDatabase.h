#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite_wrapper
{
class Statement;

/** The one connection to a SQLite file: opens it (making its folder first for a new file), runs
    statements, nests transactions and turns the engine's row-change reports into calls on general,
    table and row listeners.

    Threads: a transaction belongs to the thread that began it. beginTransaction takes the
    connection's transaction lock (recursive) and the outermost commit releases it; every step of a
    statement takes the same lock for its duration, so other threads' statements wait until the
    transaction ends instead of joining it. The listener registries have a lock of their own; a
    change is delivered on the stepping thread after the engine's step has returned, with both locks
    held (listeners may run statements on the same connection and register or unregister). */
class Database
{
public:
    class Listener
    {
    public:
        virtual void databaseChanged(int operation, const juce::String& databaseName, const juce::String& tableName,
                                     std::int64_t rowId) = 0;

    protected:
        ~Listener() = default;
    };

    class TableListener
    {
    public:
        virtual void tableChanged(int operation, const juce::String& databaseName, const juce::String& tableName,
                                  std::int64_t rowId) = 0;

    protected:
        ~TableListener() = default;
    };

    class RowListener
    {
    public:
        virtual void rowChanged(int operation, const juce::String& databaseName, const juce::String& tableName,
                                std::int64_t rowId) = 0;
        virtual void rowDeleted(int operation, const juce::String& databaseName, const juce::String& tableName,
                                std::int64_t rowId) = 0;

    protected:
        ~RowListener() = default;
    };

    /** The engine's row-change operations as reported to listeners. */
    static constexpr int operationInsert = 18;
    static constexpr int operationDelete = 9;
    static constexpr int operationUpdate = 23;

    explicit Database(const juce::String& path);
    virtual ~Database();

    bool open();
    bool close();
    bool setPath(const juce::String& path);
    bool isOpen() const;
    bool wasLocked() const;
    bool isNewFile() const;
    void refreshFileExists();
    juce::String getPath() const;
    juce::File getFile() const;
    sqlite3* getHandle() const;
    juce::String getLastErrorMessage() const;

    /** Prepares and steps the first statement of the text once. */
    bool execute(const juce::String& sql);
    /** Prepares the statement's text and attaches the handle to it. */
    bool prepare(Statement& statement, bool copyText = true);
    void vacuum();

    /** Opens a level; the first level of this thread runs "BEGIN EXCLUSIVE;" or "BEGIN;". Waits
        while another thread's transaction is open. */
    void beginTransaction(bool exclusive);
    /** As beginTransaction, but never waits: false, with nothing begun, while another thread's
        transaction is open. The message thread reads this way, so that a long write elsewhere
        leaves it free. */
    bool tryBeginTransaction(bool exclusive);
    /** Closes a level; the outermost runs "COMMIT;" and returns its result. A failed COMMIT is
        rolled back, so the connection does not stay inside a transaction. */
    bool commitTransaction();
    /** Rolls the whole transaction back, whatever its depth; true when "ROLLBACK;" succeeded. */
    bool rollbackTransaction();
    bool isInTransaction() const;

    /** How long one step keeps retrying a busy or locked database before it fails. */
    void setRetryLimit(int milliseconds);
    int getRetryLimit() const;

    void reportError(const juce::String& context) const;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    void addTableListener(const juce::String& tableName, TableListener* listener);
    void removeTableListener(const juce::String& tableName, TableListener* listener);
    void addRowListener(const juce::String& tableName, std::int64_t rowId, RowListener* listener);
    void removeRowListener(const juce::String& tableName, std::int64_t rowId, RowListener* listener);

    void dispatchUpdate(int operation, const juce::String& databaseName, const juce::String& tableName,
                        std::int64_t rowId);

protected:
    virtual void databaseOpened() {}
    virtual void databaseClosing() {}

private:
    friend class Statement;

    struct Change
    {
        int operation;
        juce::String databaseName, tableName;
        std::int64_t rowId;
    };

    static void onUpdate(void* context, int operation, const char* databaseName, const char* tableName,
                         long long rowId);
    /** The changes the engine reported during the last step, delivered in order. */
    void dispatchPending();
    bool closeHandle();
    void dropRegistrations();
    bool fileHasContent() const;

    juce::String path;
    sqlite3* handle = nullptr;
    int transactionDepth = 0;
    bool fileExisted = false;
    bool lockedFlag = false;
    int retryLimitMs = 10000;

    // Held by a transaction from its begin to its outermost commit and by each step.
    mutable std::recursive_mutex transactionLock;
    // The listener registries, the flags and the pending changes.
    mutable std::recursive_mutex stateLock;

    std::vector<Listener*> listeners;
    std::unordered_map<juce::String, std::vector<TableListener*>> tableListeners;
    std::unordered_map<juce::String, std::unordered_map<std::int64_t, std::vector<RowListener*>>> rowListeners;
    std::vector<Change> pendingChanges;

    JUCE_DECLARE_NON_COPYABLE(Database)
};

/** A prepared statement with a running index: the next parameter to bind and the next column to
    read (1 after construction, every step, reset and finalize; column 0, the row id, is read by
    getFirstColumnInt). */
class Statement
{
public:
    Statement(Database& database, const juce::String& sql);
    ~Statement();

    bool step();
    bool hasRow() const { return rowPresent; }
    /** After a step that ran an INSERT, UPDATE or DELETE to its end: the rows it inserted, changed
        or deleted (0 for an insert the engine left out over a conflict; 0 after a failed step),
        and the connection's last inserted row id. Both are taken under the step's lock before the
        change notices run, so neither another thread's statement nor a listener's stands in for
        this one's. */
    int getChanges() const { return changes; }
    std::int64_t getLastInsertRowId() const { return lastInsertRowId; }
    int reset();
    bool finalize();
    juce::String getSql() const { return sql; }
    bool setSql(const juce::String& text);
    void attachHandle(sqlite3_stmt* statement);
    sqlite3_stmt* getHandle() const { return handle; }

    int getFirstColumnInt() const;
    int getColumnCount() const;
    juce::String getColumnName() const;
    /** Null for an expression column. */
    const char* getColumnDeclaredType() const;
    void skipColumn() { ++index; }
    int readInt();
    std::int64_t readInt64();
    double readDouble();
    /** As readDouble, but an exact 0 that is not stored as a real gives NaN. */
    double readDoubleOrNaN();
    juce::String readText();
    const void* readBlob(int& size);

    bool bindNull();
    bool bindInt(int value);
    bool bindInt64(std::int64_t value);
    bool bindDouble(double value);
    /** An empty text binds null. */
    bool bindText(const juce::String& text, bool copy = true);
    /** Binds the text as it is, an empty one as "" (not null). */
    bool bindTextKeepingEmpty(const juce::String& text);
    /** Null for a null pointer or a count not above 0. */
    bool bindBlob(const void* data, int size);

private:
    Database& database;
    juce::String sql;
    sqlite3_stmt* handle = nullptr;
    bool rowPresent = false;
    int index = 1;
    int changes = 0;
    std::int64_t lastInsertRowId = 0;

    JUCE_DECLARE_NON_COPYABLE(Statement)
};
} // namespace sqlite_wrapper
