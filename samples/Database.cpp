/*
 * Runs the library's SQL over one SQLite connection that keeps its file lock: names go into the
 * statement text, values are bound to its ? marks, and rows come back as reference-counted items
 * holding their columns by name. The constructor opens the file, sets the connection up and checks
 * the content. Each item registers as a listener of its row; on a reported change it reads the row
 * again into itself and tells its own listeners, which is how records follow the table. Items hold
 * a plain reference to the Database, which must outlive them. Failures show in return values: -1,
 * null, false or a shorter list.
 */
#include "samples/Database.h"

#include "samples/DatabaseView.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace samples
{
namespace
{
// How long SQLite keeps retrying against another connection's lock before a statement fails as
// busy.
constexpr int databaseBusyTimeoutMs = 5000;

/** Table and column names are the program's constants; a name that is not a plain identifier
    would be a fault of the caller, never a value that reached a statement. */
[[maybe_unused]] bool isPlainIdentifier(const juce::String& name)
{
    // isLetter also accepts accented letters; the list below narrows the name to ASCII. col_2
    // passes, 2nd and an empty name do not. Only jassert uses the function, so a release build
    // would otherwise warn that it is unused.
    if (name.isEmpty() || !(juce::CharacterFunctions::isLetter(name[0]) || name[0] == '_'))
        return false;
    return name.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

/** A column name as it goes into a statement: SQL keywords ("end", "release") as quoted
    identifiers, every other name as it is. */
juce::String databaseColumnName(const juce::String& name)
{
    // Names cannot be bound as parameters and become part of the SQL text, so callers pass
    // constants here and put everything variable into the values.
    jassert(isPlainIdentifier(name));
    if (sqlite3_keyword_check(name.toRawUTF8(), static_cast<int>(name.getNumBytesAsUTF8())) != 0)
        return "\"" + name + "\"";
    return name;
}

// Unlike column names, table names are not quoted, so a new table must not be named after an SQL
// keyword.
juce::String databaseTableName(const juce::String& table)
{
    jassert(isPlainIdentifier(table));
    return table;
}

/** Texts as texts (an empty one as "", never null), bools as 0 or 1, integers and reals as such;
    a void value as the empty text. */
bool bindDatabaseValue(sqlite_wrapper::Statement& statement, const juce::var& value)
{
    // The bind calls take no index: each fills the next ?, so values have to be bound in the order
    // in which their marks stand in the SQL.
    if (value.isBool())
        return statement.bindInt(static_cast<bool>(value) ? 1 : 0);
    if (value.isInt())
        return statement.bindInt(static_cast<int>(value));
    if (value.isInt64())
        return statement.bindInt64(static_cast<juce::int64>(value));
    if (value.isDouble())
        return statement.bindDouble(static_cast<double>(value));
    return statement.bindTextKeepingEmpty(value.toString());
}

// skipVoid must be the same here as in the joinedDatabaseTerms call that made the text. {name:
// Kick, packId: void, bpm: 120} with skipVoid gives two marks and two bindings; if the void were
// bound too, it would take the mark meant for 120.
bool bindDatabaseValues(sqlite_wrapper::Statement& statement, const juce::NamedValueSet& values, bool skipVoid)
{
    for (const auto& value : values)
        if (!(skipVoid && value.value.isVoid()) && !bindDatabaseValue(statement, value.value))
            return false;
    return true;
}

// Serves WHERE with " AND " and SET with ", ": {bpm: 120, end: 4} joined for WHERE gives bpm=? AND
// "end"=?. No terms give an empty text, which selectId tests for.
juce::String joinedDatabaseTerms(const juce::NamedValueSet& values, const juce::String& separator, bool skipVoid)
{
    juce::StringArray terms;
    for (const auto& value : values)
        if (!(skipVoid && value.value.isVoid()))
            terms.add(databaseColumnName(value.name.toString()) + "=?");
    return terms.joinIntoString(separator);
}

/** A column's value by its declared type: texts, 32-bit integers, doubles and 64-bit DATE values;
    other columns (blobs, expressions) are left out. */
void readDatabaseColumn(sqlite_wrapper::Statement& statement, juce::NamedValueSet& values)
{
    // The statement moves along the row by itself, so each path through this function must use up
    // exactly one column, by a read or by skipColumn; otherwise the columns after it would be
    // stored under wrong names.
    const char* declared = statement.getColumnDeclaredType();
    const juce::String name = statement.getColumnName();
    if (declared == nullptr)
    {
        statement.skipColumn();
        return;
    }
    // The declared type decides, not the stored value: INTEGER and int both match, while a column
    // declared varchar or real matches no branch and is missing from the values. A new column
    // needs one of the types tested here to be loaded.
    const juce::String type = juce::String::fromUTF8(declared).toLowerCase();
    if (type == "text" || type.startsWith("char"))
        values.set(name, statement.readText());
    else if (type.startsWith("int"))
    {
        // 32-bit, unless the stored number needs more (times in milliseconds, file sizes): a
        // truncated value would be written back by the next save.
        const auto value = statement.readInt64();
        // 2147483647 is kept as an int, 2147483648 as a 64-bit value.
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
            values.set(name, static_cast<int>(value));
        else
            values.set(name, static_cast<juce::int64>(value));
    }
    else if (type == "double" || type == "float")
        values.set(name, statement.readDouble());
    else if (type == "date")
        values.set(name, static_cast<juce::int64>(statement.readInt64()));
    else
        statement.skipColumn();
}

void readDatabaseRow(sqlite_wrapper::Statement& statement, juce::NamedValueSet& values)
{
    const int count = statement.getColumnCount();
    // Starts at 1 because the first column is the id, which the item keeps as its row id and not
    // among the values. Tables read with SELECT * therefore need id as their first column, and the
    // other queries here put an id, a cid or a plain 0 in that place.
    for (int column = 1; column < count; ++column)
        readDatabaseColumn(statement, values);
}
} // namespace

// DatabaseItem ------------------------------------------------------------------------------------

Database::DatabaseItem::DatabaseItem(Database& owner, const juce::String& table, std::int64_t id)
    : database(owner), tableName(table), rowId(id)
{
    // Registered from construction on, so a change made after the row was read reaches the item.
    // The destructor takes it out with the same table and id.
    database.addRowListener(tableName, rowId, this);
}

Database::DatabaseItem::~DatabaseItem() { database.removeRowListener(tableName, rowId, this); }

void Database::DatabaseItem::addListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
    // Called for a listener already in the list too, so adding it again reloads it. The item must
    // already be held by a Ptr: with a count of zero, the end of this temporary would delete it.
    listener->itemChanged(Ptr(this));
}

void Database::DatabaseItem::removeListener(Listener* listener)
{
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

template <typename Call>
void Database::DatabaseItem::callListeners(Call call)
{
    // From the last to the first; a listener removing itself or others skips nobody.
    auto position = static_cast<std::ptrdiff_t>(listeners.size()) - 1;
    while (position >= 0 && !listeners.empty())
    {
        call(listeners[static_cast<size_t>(position)]);
        // With five listeners, the one at 4 removing itself and its neighbour at 3 leaves three;
        // min(3, 2) goes on at 2, the last one left.
        position = std::min(position - 1, static_cast<std::ptrdiff_t>(listeners.size()) - 1);
    }
}

void Database::DatabaseItem::rowChanged(int, const juce::String&, const juce::String&, std::int64_t)
{
    const Ptr self(this); // no listener can end the item during the call
    // Passing this makes the select fill this item's own values instead of building a new item, so
    // holders of the item see the new content. If the row cannot be read, the old values stay and
    // the listeners are called all the same.
    database.selectRowById(tableName, rowId, this);
    callListeners([&self](Listener* listener) { listener->itemChanged(self); });
}

// Nothing is read again, since the row is gone: listeners find the values as last loaded.
void Database::DatabaseItem::rowDeleted(int, const juce::String&, const juce::String&, std::int64_t)
{
    const Ptr self(this);
    callListeners([&self](Listener* listener) { listener->itemDeleted(self); });
}

// Database ----------------------------------------------------------------------------------------

Database::Database(const juce::File& libraryFile)
    : file(libraryFile), connection(std::make_unique<sqlite_wrapper::Database>(libraryFile.getFullPathName()))
{
    connection->open();
    // With this mode SQLite does not give a file lock back after a transaction but holds it until
    // the connection closes, which is what makes a second instance find the file locked.
    connection->execute("PRAGMA locking_mode = EXCLUSIVE");
    // SQLite keeps this setting per connection and not in the file, so it has to be made at each
    // opening.
    connection->execute("PRAGMA foreign_keys = ON");
    // Each commit's log written through before it returns: a crash at any point leaves either the
    // old or the new content of a transaction.
    connection->execute("PRAGMA synchronous = FULL");
    if (!connection->isOpen())
        return;
    sqlite3_busy_timeout(connection->getHandle(), databaseBusyTimeoutMs);

    // Damaged: not a database, or a check that does not answer "ok". A lock or another failure
    // (I/O, a full disk) says nothing about the file's content.
    const auto failureMeansDamage = [this] {
        // The low byte of an extended code is the primary one: SQLITE_CORRUPT_INDEX, 779, gives
        // 11, SQLITE_CORRUPT. Without the mask such a variant would not be recognised as damage.
        const int primary = sqlite3_extended_errcode(connection->getHandle()) & 0xff;
        return !connection->wasLocked() && (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT);
    };
    // The 0 fills the first column, which the reading calls pass over; readText then returns the
    // check's answer.
    sqlite_wrapper::Statement check(*connection, "SELECT 0, integrity_check FROM pragma_integrity_check");
    if (!connection->prepare(check))
    {
        damaged = failureMeansDamage();
        return;
    }
    if (!check.step())
    {
        damaged = failureMeansDamage();
        return;
    }
    // A sound file answers with the single row "ok"; a damaged one lists its problems, so the
    // first row is enough to decide. No row at all counts as damaged.
    damaged = !(check.hasRow() && check.readText() == "ok");
}

// To be called outside a transaction, as SQLite cannot change to or from WAL inside one.
bool Database::useWriteAheadLog()
{
    // A commit appends to the log and syncs it once, where a rollback journal costs four syncs.
    // The locking mode was set first, so the log's index lives in this process and no
    // shared-memory file is made; the lock is held until the connection closes, as before.
    connection->execute("PRAGMA journal_mode = WAL");
    // The log is played into the file after every commit, so that the file alone holds what was
    // committed, as it did with a rollback journal: a copy of the file, or a reader that opens it
    // as immutable while the program holds its lock, sees every commit but the one under way.
    connection->execute("PRAGMA wal_autocheckpoint = 1");
    // SQLite reports no error when it cannot switch but stays in the old mode, so the mode is
    // asked for afterwards: "delete", for example, makes this return false.
    sqlite_wrapper::Statement mode(*connection, "SELECT 0, journal_mode FROM pragma_journal_mode");
    return connection->prepare(mode) && mode.step() && mode.hasRow() && mode.readText() == "wal";
}

Database::~Database()
{
    // The views were built on this Database, so they are destroyed while the connection still
    // exists.
    views.clear(true); // the last first
    connection.reset();
}

bool Database::isOpen() const { return connection->isOpen(); }
bool Database::wasLocked() const { return connection->wasLocked(); }

// The list owns the view: callers give it back through deleteView or leave it to the destructor,
// and never delete it themselves.
DatabaseView* Database::createView() { return views.add(new DatabaseView(*this)); }

void Database::deleteView(DatabaseView* view)
{
    // A pointer that is not in the list, such as null or a view already deleted, is ignored.
    if (views.contains(view))
        views.removeObject(view, true);
}

void Database::beginTransaction(bool exclusive) { connection->beginTransaction(exclusive); }
bool Database::tryBeginTransaction(bool exclusive) { return connection->tryBeginTransaction(exclusive); }
bool Database::commitTransaction() { return connection->commitTransaction(); }
bool Database::rollbackTransaction() { return connection->rollbackTransaction(); }
bool Database::isInTransaction() const { return connection->isInTransaction(); }

void Database::addTableListener(const juce::String& tableName, sqlite_wrapper::Database::TableListener* listener)
{
    connection->addTableListener(tableName, listener);
}

void Database::removeTableListener(const juce::String& tableName, sqlite_wrapper::Database::TableListener* listener)
{
    connection->removeTableListener(tableName, listener);
}

void Database::addListener(sqlite_wrapper::Database::Listener* listener) { connection->addListener(listener); }
void Database::removeListener(sqlite_wrapper::Database::Listener* listener) { connection->removeListener(listener); }

void Database::addRowListener(const juce::String& tableName, std::int64_t rowId,
                              sqlite_wrapper::Database::RowListener* listener)
{
    connection->addRowListener(tableName, rowId, listener);
}

void Database::removeRowListener(const juce::String& tableName, std::int64_t rowId,
                                 sqlite_wrapper::Database::RowListener* listener)
{
    connection->removeRowListener(tableName, rowId, listener);
}

juce::String Database::buildWhereClause(const juce::NamedValueSet& conditions)
{
    // No conditions means no WHERE, so a select, update or delete built on this then covers the
    // whole table. Void values are kept, unlike in selectId, and compare the column with the empty
    // text.
    if (conditions.isEmpty())
        return {};
    return " WHERE (" + joinedDatabaseTerms(conditions, " AND ", false) + ")";
}

Database::Rows Database::selectRows(const juce::String& table, const juce::NamedValueSet& conditions,
                                    const juce::String& order)
{
    juce::String sql = "SELECT * from " + databaseTableName(table) + buildWhereClause(conditions);
    if (order.isNotEmpty())
    {
        // Column names with ASC or DESC, the program's own text.
        jassert(order.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_., \""));
        // ORDER BY takes column names, which cannot be bound, so the text is joined in as it
        // stands.
        sql << " ORDER BY " << order;
    }

    Rows rows;
    sqlite_wrapper::Statement statement(*connection, sql);
    // A failed statement gives the same empty list as one that matches nothing.
    if (!connection->prepare(statement) || !bindDatabaseValues(statement, conditions, false))
        return rows;
    while (statement.step() && statement.hasRow())
    {
        // Each call builds new items, so two selects of one row give two items that both follow
        // it.
        DatabaseItem::Ptr item = new DatabaseItem(*this, table, statement.getFirstColumnInt());
        readDatabaseRow(statement, item->getValues());
        rows.add(item);
    }
    return rows;
}

// Null when there is no such row or the statement fails; a refresh item is then left as it was.
// Its table and id are not compared with the arguments, so the caller must pass the matching item.
Database::DatabaseItem::Ptr Database::selectRowById(const juce::String& table, std::int64_t id, DatabaseItem* refresh)
{
    sqlite_wrapper::Statement statement(*connection, "SELECT * from " + databaseTableName(table) + " WHERE id=?");
    if (!connection->prepare(statement) || !statement.bindInt64(id) || !statement.step() || !statement.hasRow())
        return nullptr;
    DatabaseItem::Ptr item = refresh != nullptr ? refresh : new DatabaseItem(*this, table, id);
    readDatabaseRow(statement, item->getValues());
    return item;
}

std::int64_t Database::selectId(const juce::String& table, const juce::NamedValueSet& conditions)
{
    // Void conditions are dropped: {name: Kick, packId: void} searches by name alone. When none is
    // left the answer is -1, not some row of the table.
    const juce::String terms = joinedDatabaseTerms(conditions, " AND ", true);
    if (terms.isEmpty())
        return -1;
    sqlite_wrapper::Statement statement(*connection, "SELECT id from " + databaseTableName(table) + " WHERE " + terms);
    if (!connection->prepare(statement) || !bindDatabaseValues(statement, conditions, true) || !statement.step()
        || !statement.hasRow())
        return -1;
    // When several rows match, the first one SQLite delivers counts, and without an ORDER BY its
    // choice is open.
    return statement.getFirstColumnInt();
}

std::int64_t Database::selectLargestId(const juce::String& table)
{
    // max over an empty table is NULL, so ifnull turns it into 0. That keeps an empty table, 0,
    // apart from a failure, -1.
    sqlite_wrapper::Statement statement(*connection, "SELECT ifnull(max(id), 0) FROM " + databaseTableName(table));
    if (!connection->prepare(statement) || !statement.step() || !statement.hasRow())
        return -1;
    return statement.getFirstColumnInt();
}

juce::StringArray Database::selectColumnValues(const juce::String& table, const juce::String& column, bool group)
{
    const juce::String qualified = databaseTableName(table) + "." + databaseColumnName(column);
    juce::String sql = "SELECT " + table + ".id, " + qualified + " FROM " + table;
    // Equal values fall together: rows holding C, C and Am give two texts with group and three
    // without.
    if (group)
        sql << " GROUP BY " << qualified;

    juce::StringArray texts;
    sqlite_wrapper::Statement statement(*connection, sql);
    if (!connection->prepare(statement))
        return texts;
    while (statement.step() && statement.hasRow())
    {
        const char* declared = statement.getColumnDeclaredType();
        const juce::String type = declared != nullptr ? juce::String::fromUTF8(declared).toLowerCase() : "";
        // Only columns declared as text are collected; for a number column the list stays empty.
        if (type == "text" || type.startsWith("char"))
            texts.add(statement.readText());
    }
    return texts;
}

// The verb carries the conflict rule, the rest is shared. {name: Kick, url: x} for authors gives
// insert or fail into authors (name, url) values(?, ?); with the names and the marks in the order
// in which the values are bound.
std::int64_t Database::insertRow(const juce::String& verb, const juce::String& table, const juce::NamedValueSet& values)
{
    juce::String sql = verb + " into " + databaseTableName(table) + " ";
    // SQLite accepts no empty column list; this form fills the row from the table's defaults and
    // fails if a NOT NULL column has none.
    if (values.isEmpty())
        sql << "DEFAULT VALUES;";
    else
    {
        juce::StringArray names, placeholders;
        for (const auto& value : values)
        {
            names.add(databaseColumnName(value.name.toString()));
            placeholders.add("?");
        }
        sql << "(" << names.joinIntoString(", ") << ") values(" << placeholders.joinIntoString(", ") << ");";
    }
    sqlite_wrapper::Statement statement(*connection, sql);
    if (!connection->prepare(statement) || !bindDatabaseValues(statement, values, false) || !statement.step())
        return -1;
    // "insert or ignore" that met a conflict succeeds without a row: the connection's last
    // inserted id then belongs to an earlier, unrelated insert.
    return statement.getChanges() > 0 ? statement.getLastInsertRowId() : -1;
}

// Opens no transaction of its own: when a statement fails, those before it stay done unless the
// caller began a transaction and rolls it back. Empty texts are passed over and count as success.
bool Database::executeAll(const std::vector<BoundStatement>& statements)
{
    for (const auto& statement : statements)
    {
        if (statement.sql.isEmpty())
            continue;
        sqlite_wrapper::Statement prepared(*connection, statement.sql);
        if (!connection->prepare(prepared))
            return false;
        for (const auto& value : statement.values)
            if (!bindDatabaseValue(prepared, value))
                return false;
        if (!prepared.step())
            return false;
    }
    return true;
}

std::int64_t Database::insertOrFail(const juce::String& table, const juce::NamedValueSet& values)
{
    return insertRow("insert or fail", table, values);
}

// -1 stands for a conflict as well as for a failure; a caller who wants the existing row's id has
// to look it up with selectId.
std::int64_t Database::insertOrIgnore(const juce::String& table, const juce::NamedValueSet& values)
{
    return insertRow("insert or ignore", table, values);
}

// On a unique conflict SQLite deletes the old row and inserts a new one, which gets a new id
// unless the values name it, and columns not given fall back to their defaults.
std::int64_t Database::insertOrReplace(const juce::String& table, const juce::NamedValueSet& values)
{
    return insertRow("insert or replace", table, values);
}

// Differs from insertOrFail only in what a violation leaves of the statement's own earlier
// changes; for the single row inserted here, triggers aside, both come to the same.
std::int64_t Database::insertOrAbort(const juce::String& table, const juce::NamedValueSet& values)
{
    return insertRow("insert or abort", table, values);
}

bool Database::update(const juce::String& table, const juce::NamedValueSet& values,
                      const juce::NamedValueSet& conditions)
{
    // The SET marks come before the WHERE marks, so the values are bound first and the conditions
    // second. The values must not be empty, as SET without a term does not prepare. True means
    // that the statement ran, even when no row matched.
    const juce::String sql = "UPDATE " + databaseTableName(table) + " SET " + joinedDatabaseTerms(values, ", ", false)
                             + buildWhereClause(conditions);
    sqlite_wrapper::Statement statement(*connection, sql);
    return connection->prepare(statement) && bindDatabaseValues(statement, values, false)
           && bindDatabaseValues(statement, conditions, false) && statement.step();
}

bool Database::deleteRows(const juce::String& table, const juce::NamedValueSet& conditions)
{
    sqlite_wrapper::Statement statement(*connection,
                                        "DELETE FROM " + databaseTableName(table) + buildWhereClause(conditions));
    return connection->prepare(statement) && bindDatabaseValues(statement, conditions, false) && statement.step();
}

// The number is added to the wanted text and not to the last candidate: with Kick and Kick (1)
// taken the result is Kick (2), not Kick (1) (2). Nothing reserves the result, so the insert
// should follow before another row can take it. A failing lookup also gives -1 and so counts as
// free.
juce::String Database::getUniqueValue(const juce::String& table, const juce::String& column, const juce::String& wanted)
{
    juce::String candidate = wanted;
    for (int n = 1;; ++n)
    {
        juce::NamedValueSet condition;
        condition.set(column, candidate);
        if (selectId(table, condition) == -1)
            return candidate;
        candidate = wanted + " (" + juce::String(n) + ")";
    }
}

juce::String Database::getUniqueName(const juce::String& table, const juce::String& wanted)
{
    return getUniqueValue(table, "name", wanted);
}

juce::StringArray Database::getColumnNames(const juce::String& table)
{
    juce::StringArray names;
    sqlite_wrapper::Statement statement(*connection, "SELECT cid, name FROM pragma_table_info(?)");
    if (!connection->prepare(statement) || !statement.bindTextKeepingEmpty(table))
        return names;
    while (statement.step() && statement.hasRow())
        names.add(statement.readText());
    return names;
}

Database::DatabaseItem::Ptr Database::getSamplePack(std::int64_t id) { return selectRowById("samplePacks", id); }
Database::DatabaseItem::Ptr Database::getSampleTrack(std::int64_t id) { return selectRowById("sampleTracks", id); }
Database::DatabaseItem::Ptr Database::getSamplePad(std::int64_t id) { return selectRowById("samplePads", id); }

Database::DatabaseItem::Ptr Database::getSessionRecording(std::int64_t id)
{
    return selectRowById("sessionRecordings", id);
}

namespace
{
juce::NamedValueSet databaseCondition(const char* name, std::int64_t id)
{
    juce::NamedValueSet conditions;
    // The 64-bit type makes the id bind whole, even beyond the 32-bit range.
    conditions.set(name, static_cast<juce::int64>(id));
    return conditions;
}
} // namespace

// No order is passed, so SQLite may deliver the rows in whatever order suits it; a caller who
// needs them by position has to sort. The same goes for the three selects below.
Database::Rows Database::getPadsOfGrid(std::int64_t gridId)
{
    return selectRows("samplePads", databaseCondition("sampleGridId", gridId));
}

// A pack without sessions and an id that no pack has both give an empty list.
Database::Rows Database::getSessionsOfPack(std::int64_t packId)
{
    return selectRows("sampleSessions", databaseCondition("samplePackId", packId));
}

Database::Rows Database::getColumnsOfSession(std::int64_t sessionId)
{
    return selectRows("samplePackColumns", databaseCondition("sampleSessionId", sessionId));
}

Database::Rows Database::getGridsOfSession(std::int64_t sessionId)
{
    return selectRows("sampleGrids", databaseCondition("sampleSessionId", sessionId));
}

} // namespace samples
