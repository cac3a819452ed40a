/*
 * Runs one SQLite connection and its prepared statements. SQL text passes through prepare into a
 * Statement, whose step runs it under the connection's transaction lock; row changes that the
 * engine's hook reports meanwhile wait in pendingChanges and go to the listeners once the engine
 * has returned. A statement binds and reads through a single running index, so calls come in the
 * order of the parameters and columns, and a reset comes before new bindings. Where both locks are
 * needed, transactionLock is taken before stateLock. Statements must be finalized before the
 * connection closes, because sqlite3_close refuses while one is left.
 */
#include "samples/sqlite/SqliteDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace sqlite_wrapper
{
namespace
{
/** Walks a listener list from its last entry to its first; after each call the position moves one
    down and, when the list shrank meanwhile, down to its new size, so a listener that removes
    itself makes the walk neither skip nor repeat another. getList looks the list up again after
    each call (a listener may close the connection, which drops every list). */
template <typename List, typename GetList, typename Call>
void sqliteWalkListeners(GetList getList, Call call)
{
    List* list = getList();
    if (list == nullptr)
        return;
    // The position is signed so that an empty list gives -1 and the loop is skipped.
    auto position = static_cast<std::ptrdiff_t>(list->size()) - 1;
    while (position >= 0)
    {
        call((*list)[static_cast<size_t>(position)]);
        list = getList();
        if (list == nullptr || list->empty())
            return;
        // With three listeners the walk starts at 2. If that one removes itself, the size is 2 and
        // min(1, 1) gives 1, the next in line; if its call removed two entries, min(1, 0) gives 0
        // and stays inside the list. A listener added during a call lands at the end, above the
        // position, and is not called for this change.
        position = std::min(position - 1, static_cast<std::ptrdiff_t>(list->size()) - 1);
    }
}

template <typename T>
void sqliteAddOnce(std::vector<T*>& list, T* listener)
{
    // A null or repeated listener is ignored, so nobody is called twice for one change and a
    // single removal is enough.
    if (listener != nullptr && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

template <typename T>
void sqliteRemove(std::vector<T*>& list, T* listener)
{
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

constexpr int sqliteRetryPauseMs = 10;
} // namespace

// Nothing is opened yet. The file is measured now so that isNewFile can still tell, after open()
// and the writes that follow, how things stood before.
Database::Database(const juce::String& filePath) : path(filePath) { fileExisted = fileHasContent(); }

Database::~Database()
{
    // Any derived part of the object is already destroyed here, so databaseClosing is not called;
    // an override that has to run needs close() beforehand.
    if (handle != nullptr && sqlite3_close(handle) == SQLITE_OK)
    {
        handle = nullptr;
        dropRegistrations();
    }
}

// A file of length 0 counts as new, just like a missing one.
bool Database::fileHasContent() const { return path.isNotEmpty() && juce::File(path).getSize() > 0; }

bool Database::open()
{
    if (handle != nullptr)
        return true;
    if (!fileExisted && !juce::File(path).getParentDirectory().createDirectory().wasOk())
        return false;

    sqlite3* opened = nullptr;
    const int result = sqlite3_open(path.toRawUTF8(), &opened);
    if (result == SQLITE_OK)
    {
        handle = opened;
        sqlite3_extended_result_codes(handle, 1);
        sqlite3_update_hook(handle, &Database::onUpdate, this);
        // Handle and change hook are both set by now, so an override may run statements, and their
        // row changes are reported.
        databaseOpened();
        return true;
    }
    // SQLite hands out a connection even when opening fails, except when it has no memory for one.
    // That connection carries the error message and still has to be closed, so it becomes the
    // handle just long enough for reportError and closeHandle to use it.
    if (opened == nullptr)
        return false;

    handle = opened;
    {
        const std::lock_guard<std::recursive_mutex> guard(stateLock);
        lockedFlag = (result & 0xff) == SQLITE_LOCKED;
    }
    reportError({});
    databaseClosing();
    closeHandle();
    return false;
}

bool Database::closeHandle()
{
    // SQLITE_BUSY comes back while a statement is not finalized. The connection then stays open,
    // and handle and registrations are kept.
    if (sqlite3_close(handle) != SQLITE_OK)
    {
        reportError("close");
        return false;
    }
    handle = nullptr;
    dropRegistrations();
    return true;
}

void Database::dropRegistrations()
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    // Registrations end with the connection: after a close, including the one inside setPath,
    // listeners have to register again.
    listeners.clear();
    tableListeners.clear();
    rowListeners.clear();
}

bool Database::close()
{
    if (handle == nullptr)
        return true;
    // Called while the handle still works, so an override can finalize statements it keeps, which
    // would otherwise make the close fail.
    databaseClosing();
    return closeHandle();
}

bool Database::setPath(const juce::String& newPath)
{
    if (newPath == path)
        return true;
    const bool wasOpen = handle != nullptr;
    // When the old connection will not close, the path stays unchanged, so path and handle keep
    // naming the same file.
    if (wasOpen && !close())
        return false;
    path = newPath;
    // An empty path leaves the connection closed, even if it was open before.
    if (path.isEmpty())
        return true;
    // Must precede open(), which reads the flag to decide whether the folder has to be made.
    refreshFileExists();
    return wasOpen ? open() : true;
}

bool Database::isOpen() const { return handle != nullptr; }

bool Database::wasLocked() const
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    return lockedFlag;
}

bool Database::isNewFile() const { return !fileExisted; }
void Database::refreshFileExists() { fileExisted = fileHasContent(); }
juce::String Database::getPath() const { return path; }
juce::File Database::getFile() const { return juce::File(path); }
sqlite3* Database::getHandle() const { return handle; }

juce::String Database::getLastErrorMessage() const
{
    if (handle == nullptr)
        return {};
    // SQLite keeps the message of the latest call on the connection only, so it has to be read
    // before another statement runs.
    return juce::String::fromUTF8(sqlite3_errmsg(handle));
}

bool Database::execute(const juce::String& sql)
{
    Statement statement(*this, sql);
    if (!prepare(statement))
        return false;
    // True also when the step gave a row, which nobody reads; the statement is finalized on
    // leaving.
    return statement.step();
}

bool Database::prepare(Statement& statement, bool)
{
    if (handle == nullptr)
    {
        const std::lock_guard<std::recursive_mutex> guard(stateLock);
        lockedFlag = false;
        return false;
    }
    sqlite3_stmt* prepared = nullptr;
    // The null tail pointer means that text behind the first statement is ignored: "DELETE FROM a;
    // DELETE FROM b;" empties only a.
    const int result = sqlite3_prepare_v2(handle, statement.getSql().toRawUTF8(), -1, &prepared, nullptr);
    {
        const std::lock_guard<std::recursive_mutex> guard(stateLock);
        // A prepare that is not busy clears the flag, so wasLocked has to be asked before other
        // text is run.
        lockedFlag = (result & 0xff) == SQLITE_BUSY;
    }
    if (result != SQLITE_OK)
    {
        if (prepared != nullptr)
            sqlite3_finalize(prepared);
        reportError({});
        return false;
    }
    statement.attachHandle(prepared);
    return true;
}

void Database::vacuum() { execute("VACUUM;"); }

void Database::beginTransaction(bool exclusive)
{
    // Held until the outermost commit (or a rollback) of this thread.
    transactionLock.lock();
    int depthBefore = 0;
    {
        const std::lock_guard<std::recursive_mutex> guard(stateLock);
        depthBefore = transactionDepth++;
    }
    // Only the first level reaches the engine. A begin(false) followed by a nested begin(true)
    // therefore stays a plain BEGIN. The level and the lock count even if BEGIN fails, so each
    // begin needs its commit or a rollback.
    if (depthBefore == 0)
        execute(exclusive ? "BEGIN EXCLUSIVE;" : "BEGIN;");
}

bool Database::tryBeginTransaction(bool exclusive)
{
    // The mutex is recursive, so a thread already inside its transaction gets through and opens a
    // further level.
    if (!transactionLock.try_lock())
        return false;
    int depthBefore = 0;
    {
        const std::lock_guard<std::recursive_mutex> guard(stateLock);
        depthBefore = transactionDepth++;
    }
    if (depthBefore == 0)
        execute(exclusive ? "BEGIN EXCLUSIVE;" : "BEGIN;");
    return true;
}

bool Database::commitTransaction()
{
    // Another thread's open transaction is finished first; this thread's own is re-entered.
    const std::lock_guard<std::recursive_mutex> transaction(transactionLock);
    int depth = 0;
    {
        const std::lock_guard<std::recursive_mutex> guard(stateLock);
        depth = transactionDepth;
        transactionDepth = std::max(0, transactionDepth - 1);
    }
    if (depth > 1)
    {
        // At depth 2 this thread has three holds: two from the begins and one from the guard
        // above. This releases one, the guard releases its own on return, and the outer begin's
        // hold remains.
        transactionLock.unlock(); // the hold of the matching begin
        return true;
    }

    const bool committed = execute("COMMIT;");
    // A COMMIT that failed can leave the transaction open; everything written after it would
    // then wait for a commit that never comes.
    if (!committed && handle != nullptr && sqlite3_get_autocommit(handle) == 0)
        execute("ROLLBACK;");
    // At depth 0 no begin took a hold, so none is given back; the COMMIT above was still sent.
    if (depth == 1)
        transactionLock.unlock();
    return committed;
}

bool Database::rollbackTransaction()
{
    const std::lock_guard<std::recursive_mutex> transaction(transactionLock);
    int depth = 0;
    {
        const std::lock_guard<std::recursive_mutex> guard(stateLock);
        depth = transactionDepth;
        // Every level ends at once. An outer level must not commit afterwards: it would find depth
        // 0 and send a COMMIT with no transaction open, which fails.
        transactionDepth = 0;
    }
    const bool rolledBack = execute("ROLLBACK;");
    // Gives back one hold for each begin; the guard's own keeps other threads out until the
    // return.
    for (int level = 0; level < depth; ++level)
        transactionLock.unlock();
    return rolledBack;
}

bool Database::isInTransaction() const
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    // Tells of a transaction on any thread, not necessarily the caller's.
    return transactionDepth > 0;
}

void Database::setRetryLimit(int milliseconds)
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    retryLimitMs = milliseconds;
}

int Database::getRetryLimit() const
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    return retryLimitMs;
}

void Database::reportError(const juce::String& context) const
{
    juce::String text = getLastErrorMessage();
    if (context.isNotEmpty())
        text << ": " << context;
    // DBG prints in debug builds only; elsewhere the text would be an unused variable.
    DBG("sqlite: " << text);
    juce::ignoreUnused(text);
}

void Database::addListener(Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    // The pointer is not owned: a listener has to be removed before it is destroyed.
    sqliteAddOnce(listeners, listener);
}

void Database::removeListener(Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    // A dispatch holds stateLock throughout, so a removal from another thread waits for it to
    // finish and the listener gets no further calls from this list.
    sqliteRemove(listeners, listener);
}

void Database::addTableListener(const juce::String& tableName, TableListener* listener)
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    sqliteAddOnce(tableListeners[tableName], listener);
}

void Database::removeTableListener(const juce::String& tableName, TableListener* listener)
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    const auto found = tableListeners.find(tableName);
    if (found != tableListeners.end())
        sqliteRemove(found->second, listener);
}

void Database::addRowListener(const juce::String& tableName, std::int64_t rowId, RowListener* listener)
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    sqliteAddOnce(rowListeners[tableName][rowId], listener);
}

void Database::removeRowListener(const juce::String& tableName, std::int64_t rowId, RowListener* listener)
{
    const std::lock_guard<std::recursive_mutex> guard(stateLock);
    const auto table = rowListeners.find(tableName);
    if (table == rowListeners.end())
        return;
    const auto row = table->second.find(rowId);
    if (row != table->second.end())
        sqliteRemove(row->second, listener);
}

void Database::onUpdate(void* context, int operation, const char* databaseName, const char* tableName, long long rowId)
{
    // Inside the engine's step, on the stepping thread, which holds the transaction lock: only
    // recorded here; the listeners are called once the step has returned.
    auto* self = static_cast<Database*>(context);
    self->pendingChanges.push_back(
        { operation, juce::String::fromUTF8(databaseName), juce::String::fromUTF8(tableName), rowId });
}

void Database::dispatchPending()
{
    // Listeners may run statements, whose steps come back here. Swapping first keeps this loop's
    // vector from growing under it and each change from being delivered twice. Changes a listener
    // makes are delivered at once, ahead of the rest of this list.
    std::vector<Change> changes;
    changes.swap(pendingChanges);
    for (const auto& change : changes)
        dispatchUpdate(change.operation, change.databaseName, change.tableName, change.rowId);
}

void Database::dispatchUpdate(int operation, const juce::String& databaseName, const juce::String& tableName,
                              std::int64_t rowId)
{
    // Always the transaction lock first, then the registries: the order every stepping thread uses.
    const std::lock_guard<std::recursive_mutex> transaction(transactionLock);
    // Both locks stay held during the calls, so a listener must not wait for another thread that
    // uses this connection.
    const std::lock_guard<std::recursive_mutex> guard(stateLock);

    sqliteWalkListeners<std::vector<Listener*>>(
        [this] { return &listeners; },
        [&](Listener* listener) { listener->databaseChanged(operation, databaseName, tableName, rowId); });

    sqliteWalkListeners<std::vector<TableListener*>>(
        [&]() -> std::vector<TableListener*>* {
            const auto found = tableListeners.find(tableName);
            return found != tableListeners.end() ? &found->second : nullptr;
        },
        [&](TableListener* listener) { listener->tableChanged(operation, databaseName, tableName, rowId); });

    sqliteWalkListeners<std::vector<RowListener*>>(
        [&]() -> std::vector<RowListener*>* {
            const auto table = rowListeners.find(tableName);
            if (table == rowListeners.end())
                return nullptr;
            const auto row = table->second.find(rowId);
            return row != table->second.end() ? &row->second : nullptr;
        },
        [&](RowListener* listener) {
            // Inserts count as changes: a listener registered for an id that has no row yet hears
            // of its insertion through rowChanged.
            if (operation == operationDelete)
                listener->rowDeleted(operation, databaseName, tableName, rowId);
            else
                listener->rowChanged(operation, databaseName, tableName, rowId);
        });
}

// Statement ---------------------------------------------------------------------------------------

Statement::Statement(Database& connection, const juce::String& text) : database(connection), sql(text) {}

// The statement holds a reference to its Database and has to go first.
Statement::~Statement() { finalize(); }

bool Statement::step()
{
    index = 1;
    if (handle == nullptr)
    {
        rowPresent = false;
        return false;
    }
    const std::lock_guard<std::recursive_mutex> transaction(database.transactionLock);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    for (;;)
    {
        const int result = sqlite3_step(handle);
        // Taken on completion only, because sqlite3_changes keeps the count of the last finished
        // write; for a finished SELECT it repeats that older count.
        changes = result == SQLITE_DONE ? sqlite3_changes(database.handle) : 0;
        lastInsertRowId = sqlite3_last_insert_rowid(database.handle);
        // Runs whatever the result, before a retry or failure too, so no change stays queued for a
        // later statement.
        database.dispatchPending();
        if (result == SQLITE_ROW)
        {
            rowPresent = true;
            return true;
        }
        rowPresent = false;
        if (result == SQLITE_DONE)
            return true;
        if (result == SQLITE_CONSTRAINT)
            return false;

        // The low byte is the primary code: SQLITE_BUSY_RECOVERY, 261, gives 261 & 0xff = 5,
        // SQLITE_BUSY.
        const int primary = result & 0xff;
        if (primary == SQLITE_LOCKED || primary == SQLITE_BUSY)
        {
            // The limit covers the whole step, not each attempt. With a limit of 0 there is one
            // attempt and no pause.
            const bool withinLimit =
                juce::Time::getMillisecondCounterHiRes() - started < static_cast<double>(database.getRetryLimit());
            if (withinLimit)
            {
                // A locked statement has to be reset before it can be stepped again. The reset
                // keeps the bindings, so the retry uses the same values.
                if (primary == SQLITE_LOCKED)
                    sqlite3_reset(handle);
                // transactionLock is held during the pause as well, so other threads' steps on
                // this connection wait along.
                juce::Thread::sleep(sqliteRetryPauseMs);
                continue;
            }
            const std::lock_guard<std::recursive_mutex> guard(database.stateLock);
            database.lockedFlag = true;
        }
        database.reportError("execute=[" + sql + "]");
        return false;
    }
}

int Statement::reset()
{
    index = 1;
    // Bindings survive a reset: a parameter not bound again keeps its last value.
    return handle != nullptr ? sqlite3_reset(handle) : SQLITE_OK;
}

bool Statement::finalize()
{
    if (handle == nullptr)
        return true;
    // Without this reset sqlite3_finalize would return the error of the last step once more, and
    // setSql would refuse new text after any failed step.
    sqlite3_reset(handle);
    const int result = sqlite3_finalize(handle);
    handle = nullptr;
    index = 1;
    rowPresent = false;
    if (result != SQLITE_OK)
    {
        database.reportError("finalize=[" + sql + "]");
        return false;
    }
    return true;
}

bool Statement::setSql(const juce::String& text)
{
    if (!finalize())
        return false;
    // The new text has no handle yet; it has to go through Database::prepare before it can be
    // bound or stepped.
    sql = text;
    return true;
}

void Statement::attachHandle(sqlite3_stmt* statement)
{
    // The statement owns the handle from here on, so one from an earlier prepare is released
    // first.
    finalize();
    handle = statement;
}

int Statement::getFirstColumnInt() const { return rowPresent ? sqlite3_column_int(handle, 0) : 0; }
int Statement::getColumnCount() const { return handle != nullptr ? sqlite3_column_count(handle) : 0; }

juce::String Statement::getColumnName() const { return juce::String::fromUTF8(sqlite3_column_name(handle, index)); }

const char* Statement::getColumnDeclaredType() const { return sqlite3_column_decltype(handle, index); }

// The reads check neither the row nor the column count, so they belong after a step that left
// hasRow true. For "SELECT id, name, size", readText gives name (column 1) and a following
// readInt64 gives size (column 2).
int Statement::readInt() { return sqlite3_column_int(handle, index++); }
std::int64_t Statement::readInt64() { return sqlite3_column_int64(handle, index++); }
double Statement::readDouble() { return sqlite3_column_double(handle, index++); }

double Statement::readDoubleOrNaN()
{
    // The type is asked first, since reading moves the index on. Null, an integer 0 and text that
    // is no number all read as 0.0 and give NaN; a stored real 0.0 stays 0, and an integer 3 gives
    // 3.0.
    const bool storedAsReal = sqlite3_column_type(handle, index) == SQLITE_FLOAT;
    const double value = readDouble();
    if (value == 0.0 && !storedAsReal)
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

juce::String Statement::readText()
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, index));
    // Has to follow sqlite3_column_text, which may convert the value; the count is then that of
    // the UTF-8 bytes.
    const int bytes = sqlite3_column_bytes(handle, index);
    ++index;
    if (text == nullptr)
        return {};
    return juce::String::fromUTF8(text, bytes);
}

const void* Statement::readBlob(int& size)
{
    // The engine owns these bytes, and they last only until the next step, reset or finalize, so
    // the caller copies what it keeps.
    const void* data = sqlite3_column_blob(handle, index);
    size = sqlite3_column_bytes(handle, index);
    ++index;
    return data;
}

// Parameters are numbered from 1, where the index starts. It moves on even when a bind fails, so
// later values still meet their own parameters.
bool Statement::bindNull() { return sqlite3_bind_null(handle, index++) == SQLITE_OK; }
bool Statement::bindInt(int value) { return sqlite3_bind_int(handle, index++, value) == SQLITE_OK; }
bool Statement::bindInt64(std::int64_t value) { return sqlite3_bind_int64(handle, index++, value) == SQLITE_OK; }
bool Statement::bindDouble(double value) { return sqlite3_bind_double(handle, index++, value) == SQLITE_OK; }

bool Statement::bindText(const juce::String& text, bool)
{
    if (text.isEmpty())
        return bindNull();
    return bindTextKeepingEmpty(text);
}

bool Statement::bindTextKeepingEmpty(const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    // The length is in bytes, not characters: "é" counts 2. SQLITE_TRANSIENT makes the engine copy
    // them, so the text may go before the step.
    return sqlite3_bind_text(handle, index++, utf8, static_cast<int>(std::strlen(utf8)), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bindBlob(const void* data, int size)
{
    // An empty blob is stored as null, so the two cannot be told apart when read back.
    if (data == nullptr || size <= 0)
        return bindNull();
    return sqlite3_bind_blob(handle, index++, data, size, SQLITE_TRANSIENT) == SQLITE_OK;
}
} // namespace sqlite_wrapper
