/*
 * Keeps the result of one table query as a list of row ids and rebuilds it on request or after a
 * change in a table it reads. The setters store parts of the query; refresh then opens a
 * transaction, has runRefresh run the statements from countQuery and idsQuery, commits and tells
 * the listeners. getValue turns a row number into an id through that list and selects a single
 * text for it, so its answers belong to the last refresh that went through. When no transaction
 * can be begun, the pending flags and valueReadMissed remember what is still owed, and
 * timerCallback delivers it later.
 */
#include "samples/DatabaseView.h"

#include "samples/TrackFiles.h"

#include <sqlite3.h>

namespace samples
{
namespace
{
constexpr int viewBusyRetryMs = 50;
/** Small results have their ids cached in one pass. */
constexpr int viewPrefetchLimit = 49;

/** "?N" for the next parameter, which is appended. */
juce::String viewParameter(juce::StringArray& parameters, const juce::String& value)
{
    // The value has to be added before the size is read: SQLite numbers parameters from 1, so the
    // third value added becomes "?3".
    parameters.add(value);
    return "?" + juce::String(parameters.size());
}

bool viewIsPlainInteger(const juce::String& text)
{
    // A lone "-" leaves no digits and is text. Eighteen digits always fit a signed 64-bit integer,
    // whose largest value has nineteen, so the later conversion can't overflow.
    const auto digits = text.startsWithChar('-') ? text.substring(1) : text;
    return digits.isNotEmpty() && digits.length() <= 18 && digits.containsOnly("0123456789");
}

/** One item per column: the i-th term for the i-th column when the counts are equal, the one term
    for every column, else any of the terms. */
juce::String viewTermPart(const juce::StringArray& terms, const juce::StringArray& columns,
                          juce::StringArray& parameters, bool pattern)
{
    // Each call binds the term anew, so one term compared with three columns takes three
    // parameters.
    const auto compare = [&](const juce::String& column, const juce::String& term) {
        if (pattern)
            return column + " like '%' || " + viewParameter(parameters, term) + " || '%'";
        return column + " = " + viewParameter(parameters, term);
    };
    juce::StringArray items;
    for (int i = 0; i < columns.size(); ++i)
    {
        const auto& column = columns[i];
        if (terms.size() == columns.size())
            items.add(compare(column, terms[i]));
        else if (terms.size() == 1)
            items.add(compare(column, terms[0]));
        else
        {
            // Terms 4 and 7 on the one column pack_id give "(pack_id = ?1 OR pack_id = ?2)". The
            // brackets are needed because the items are joined with AND, which binds tighter than
            // OR. An empty term list would leave "()" here, which is why whereClause checks for
            // terms first.
            juce::StringArray any;
            for (const auto& term : terms)
                any.add(column + " = " + viewParameter(parameters, term));
            items.add("(" + any.joinIntoString(" OR ") + ")");
        }
    }
    return items.joinIntoString(" AND ");
}

// These count only as whole names, unlike the prefixes below.
const char* const viewExactArguments[] = { "APP_sampleArtworks", "APP_packArtworks", "APP_databaseSeparator" };

// A name counts when it merely starts with one of these, so "APP_friendlyDate:created" is accepted
// as well as "APP_friendlyDate:".
const char* const viewPrefixArguments[] = { "APP_sessionRecordingsArtworks",
                                            "APP_friendlyDuration",
                                            "APP_friendlyNumber",
                                            "APP_friendlyDate",
                                            "APP_friendlyFilesize",
                                            "APP_isEmpty",
                                            "APP_isNotEmpty",
                                            "APP_userHomeDirectory",
                                            "APP_userDocumentsDirectory",
                                            "APP_userDesktopDirectory",
                                            "APP_userMusicDirectory",
                                            "APP_userMoviesDirectory",
                                            "APP_userPicturesDirectory",
                                            "APP_userApplicationDataDirectory",
                                            "APP_commonApplicationDataDirectory",
                                            "APP_commonDocumentsDirectory",
                                            "APP_tempDirectory",
                                            "APP_currentExecutableFile",
                                            "APP_currentApplicationFile",
                                            "APP_invokedExecutableFile",
                                            "APP_windowsSystemDirectory",
                                            "APP_globalApplicationsDirectory" };

struct ViewSpecialLocation
{
    const char* name;
    juce::File::SpecialLocationType type;
};

// Read by resolveApplicationArgument only. isApplicationArgument doesn't look here, so each name
// also stands in viewPrefixArguments, and a new one has to go into both.
const ViewSpecialLocation viewSpecialLocations[] = {
    { "APP_userHomeDirectory", juce::File::userHomeDirectory },
    { "APP_userDocumentsDirectory", juce::File::userDocumentsDirectory },
    { "APP_userDesktopDirectory", juce::File::userDesktopDirectory },
    { "APP_userMusicDirectory", juce::File::userMusicDirectory },
    { "APP_userMoviesDirectory", juce::File::userMoviesDirectory },
    { "APP_userPicturesDirectory", juce::File::userPicturesDirectory },
    { "APP_userApplicationDataDirectory", juce::File::userApplicationDataDirectory },
    { "APP_commonApplicationDataDirectory", juce::File::commonApplicationDataDirectory },
    { "APP_commonDocumentsDirectory", juce::File::commonDocumentsDirectory },
    { "APP_tempDirectory", juce::File::tempDirectory },
    { "APP_currentExecutableFile", juce::File::currentExecutableFile },
    { "APP_currentApplicationFile", juce::File::currentApplicationFile },
    { "APP_invokedExecutableFile", juce::File::invokedExecutableFile },
    { "APP_globalApplicationsDirectory", juce::File::globalApplicationsDirectory },
};

// The colon is part of the name: "APP_isEmpty:" is found here, "APP_isEmpty" is not.
const char* const viewFunctionArguments[] = { "APP_friendlyDuration:", "APP_friendlyNumber:", "APP_friendlyDate:",
                                              "APP_friendlyFilesize:", "APP_isEmpty:",        "APP_isNotEmpty:" };
} // namespace

DatabaseView::DatabaseView(Database& owner) : database(owner) {}

DatabaseView::~DatabaseView()
{
    stopTimer();
    cancelPendingUpdate();
    listenToTables(false);
}

void DatabaseView::listenToTables(bool listen)
{
    // Works on the current tableName and joinedTables, so listening must be ended before either is
    // changed; otherwise the old tables would keep this view as their listener.
    auto apply = [&](const juce::String& table) {
        if (table.isEmpty())
            return;
        if (listen)
            database.addTableListener(table, this);
        else
            database.removeTableListener(table, this);
    };
    apply(tableName);
    for (const auto& table : joinedTables)
        apply(table);
}

void DatabaseView::setQuery(const juce::String& table, const juce::StringArray& newNavigationTerms,
                            const juce::StringArray& newNavigationColumns, const juce::StringArray& newFilterTerms,
                            const juce::StringArray& newFilterColumns, const juce::String& newOrderColumn,
                            bool newAscending, const juce::String& newJoinDirective, const juce::String& newDistinct,
                            bool newIncludeWildcardEntry)
{
    // Must come before the new table and join are stored, since it removes the listener from the
    // tables named by the old ones.
    listenToTables(false);
    tableName = table;
    navigationTerms = newNavigationTerms;
    navigationColumns = newNavigationColumns;
    filterTerms = newFilterTerms;
    filterColumns = newFilterColumns;
    orderColumn = newOrderColumn;
    ascending = newAscending;
    joinDirective = newJoinDirective;
    distinct = newDistinct;
    includeWildcardEntry = newIncludeWildcardEntry;

    // The word after each JOIN is taken as a table to follow: "LEFT JOIN packs ON packs.id =
    // samples.pack_id" adds "packs". Empty tokens are dropped first, because two spaces after JOIN
    // would otherwise put an empty string in the table's place.
    joinedTables.clear();
    juce::StringArray tokens;
    tokens.addTokens(joinDirective, " \t\r\n", "\"");
    tokens.removeEmptyStrings();
    for (int i = 1; i < tokens.size(); ++i)
        if (tokens[i - 1].equalsIgnoreCase("JOIN"))
            joinedTables.add(tokens[i]);
    listenToTables(true);

    // Before the database is ready the query is only stored, and a later refresh has to run it.
    if (database.isReady())
        refresh(true, true, true);
}

void DatabaseView::setNavigationTerms(const juce::StringArray& terms, bool refreshNow)
{
    // With refreshNow false the terms are only stored, so a caller can change several parts of the
    // query and pay for one refresh. The setters below work the same way.
    navigationTerms = terms;
    if (refreshNow && database.isReady())
        refresh(true, true, true);
}

void DatabaseView::setNavigationColumns(const juce::StringArray& columns, bool refreshNow)
{
    navigationColumns = columns;
    if (refreshNow && database.isReady())
        refresh(true, true, true);
}

void DatabaseView::setFilterTerms(const juce::StringArray& terms, bool refreshNow)
{
    filterTerms = terms;
    if (refreshNow && database.isReady())
        refresh(true, true, true);
}

void DatabaseView::setFilterColumns(const juce::StringArray& columns, bool refreshNow)
{
    filterColumns = columns;
    if (refreshNow && database.isReady())
        refresh(true, true, true);
}

void DatabaseView::setUserConditions(const juce::StringArray& conditions, bool refreshNow)
{
    userConditions = conditions;
    if (refreshNow && database.isReady())
        refresh(true, true, true);
}

void DatabaseView::setOrderBy(const juce::String& column, bool newAscending, bool refreshNow)
{
    orderColumn = column;
    ascending = newAscending;
    if (refreshNow && database.isReady())
        refresh(true, true, true);
}

juce::String DatabaseView::joinClause() const { return joinDirective.isEmpty() ? juce::String() : " " + joinDirective; }

juce::String DatabaseView::orderClause() const
{
    if (orderColumn.isEmpty())
        return {};
    return " ORDER BY " + orderColumn + (ascending ? "" : " DESC");
}

// The order of the parts fixes the parameter numbers: search terms first, then navigation terms.
// The search "kick" on name and tag with pack_id 7 gives " WHERE name like '%' || ?1 || '%' AND
// tag like '%' || ?2 || '%' AND pack_id = ?3" and the parameters kick, kick, 7. User conditions
// and whereQuery go in as they are and add no parameters.
juce::String DatabaseView::whereClause(juce::StringArray& parameters) const
{
    juce::StringArray parts;
    if (!filterTerms.isEmpty() && !filterColumns.isEmpty())
        parts.add(viewTermPart(filterTerms, filterColumns, parameters, true));
    juce::StringArray user;
    for (const auto& condition : userConditions)
        if (condition.isNotEmpty())
            user.add(condition);
    if (!user.isEmpty())
        parts.add(user.joinIntoString(" AND "));
    if (!navigationTerms.isEmpty() && !navigationColumns.isEmpty())
        parts.add(viewTermPart(navigationTerms, navigationColumns, parameters, false));
    if (whereQuery.isNotEmpty())
        parts.add(whereQuery);
    if (parts.isEmpty())
        return {};
    return " WHERE " + parts.joinIntoString(" AND ");
}

// Needs the same joins and conditions as idsQuery, so both build them from the same helpers. The
// order is left out, as it can't change a count.
DatabaseView::Query DatabaseView::countQuery() const
{
    Query query;
    query.sql = "SELECT COUNT(" + (distinct.isNotEmpty() ? "DISTINCT " + distinct : juce::String("*")) + ") FROM "
                + tableName + joinClause();
    query.sql << whereClause(query.parameters);
    return query;
}

// The id carries its table name because a joined table may have an id column too. Here distinct is
// only a switch; its text is used by countQuery.
DatabaseView::Query DatabaseView::idsQuery() const
{
    Query query;
    query.sql = "SELECT " + juce::String(distinct.isNotEmpty() ? "DISTINCT " : "") + tableName + ".id FROM " + tableName
                + joinClause();
    query.sql << whereClause(query.parameters) << orderClause();
    return query;
}

juce::String DatabaseView::getCountSql() const { return countQuery().sql; }
juce::String DatabaseView::getIdsSql() const { return idsQuery().sql; }

bool DatabaseView::prepare(sqlite_wrapper::Statement& statement, const juce::StringArray& parameters)
{
    auto& connection = database.getConnection();
    if (!connection.prepare(statement))
        return false;
    // Binding in list order is what makes the n-th entry match "?n". The type matters as well:
    // SQLite doesn't find the integer 5 equal to the text '5' where no column affinity converts
    // one of them.
    for (const auto& parameter : parameters)
    {
        const bool bound = viewIsPlainInteger(parameter) ? statement.bindInt64(parameter.getLargeIntValue())
                                                         : statement.bindTextKeepingEmpty(parameter);
        if (!bound)
            return false;
    }
    return true;
}

void DatabaseView::refresh(bool reloadColumns, bool recount, bool notify)
{
    // Requests add up while the library is busy: a recount asked for first and a column reload
    // asked for later are both done by the one refresh that gets through.
    pending.reloadColumns = pending.reloadColumns || reloadColumns;
    pending.recount = pending.recount || recount;
    pending.notify = pending.notify || notify;
    refreshPending = true;
    if (!database.isOpen() || !database.tryBeginTransaction(false))
    {
        // Another thread writes: the rows stay as they are until it has finished.
        busy = true;
        startTimer(viewBusyRetryMs);
        return;
    }
    // The request is taken over and cleared before it runs, so a refresh asked for by a listener
    // meanwhile starts from empty flags and isn't wiped afterwards.
    const auto wanted = pending;
    pending = {};
    refreshPending = false;
    busy = false;
    runRefresh(wanted);
    // The commit comes before the listeners are told, because a listener will typically call
    // getValue, which begins a transaction of its own.
    database.commitTransaction();
    if (wanted.notify)
        callListeners([](Listener* listener) { listener->viewContentChanged(); });
}

void DatabaseView::runRefresh(const Refresh& wanted)
{
    if (wanted.reloadColumns)
    {
        columnNames.clear();
        columnTypes.clear();
        bool prepared = true;
        if (tableName.isNotEmpty())
        {
            sqlite_wrapper::Statement statement(database.getConnection(), "PRAGMA table_info(" + tableName + ");");
            prepared = prepare(statement, {});
            bool first = true;
            while (prepared && statement.step() && statement.hasRow())
            {
                // This relies on the table declaring its id as the first column; whatever stands
                // first is left out of both lists.
                if (first)
                {
                    first = false; // the id column
                    continue;
                }
                columnNames.add(statement.readText()); // column 1: the name
                columnTypes.add(statement.readText()); // column 2: the declared type
            }
        }
        // At this point the row count and ids are still those of the previous refresh and the
        // transaction is open, so a listener should take only the columns from this call.
        if (prepared)
            callListeners([](Listener* listener) { listener->viewColumnsChanged(); });
    }

    if (wanted.recount)
    {
        rowCount = 0;
        if (tableName.isNotEmpty())
        {
            const auto query = countQuery();
            sqlite_wrapper::Statement statement(database.getConnection(), query.sql);
            if (prepare(statement, query.parameters) && statement.step() && statement.hasRow())
                rowCount = statement.getFirstColumnInt();
            // The wildcard entry has no database row but takes row 0: 12 matches give a count of
            // 13, in step with the extra id put at the front of the list below.
            if (includeWildcardEntry)
                ++rowCount;
        }
    }

    bool idsRead = false;
    if (tableName.isEmpty())
    {
        const juce::ScopedLock guard(lock);
        rowIds.clear();
    }
    else
    {
        const auto query = idsQuery();
        sqlite_wrapper::Statement statement(database.getConnection(), query.sql);
        if (prepare(statement, query.parameters))
        {
            // The ids are collected in a local array and swapped in at the end, so a thread
            // calling getRowId waits only for the swap and sees either the old list or the new
            // one. The old array is freed after the lock is released.
            juce::Array<int> ids;
            if (includeWildcardEntry)
                ids.add(wildcardRowId);
            while (statement.step() && statement.hasRow())
                ids.add(statement.getFirstColumnInt());
            const juce::ScopedLock guard(lock);
            rowIds.swapWith(ids);
            idsRead = true;
        }
    }

    // Keys are made from row numbers, not ids, and after a refresh the same row may stand for
    // another record, so no cached value may survive.
    cache.clear();
    cacheOrder.clear();

    // A small result has its ids cached at once, from the list just read.
    if (rowCount <= viewPrefetchLimit && idsRead)
    {
        // Only a reader that asks for exactly this text, table name included, finds these entries.
        const auto expression = tableName + ".id";
        const juce::ScopedLock guard(lock);
        // Row 0 is passed over with a wildcard entry, since getValue answers it before looking in
        // the cache.
        for (int row = includeWildcardEntry ? 1 : 0; row < rowIds.size(); ++row)
            cacheValue(cacheKey(row, expression), juce::String(rowIds.getUnchecked(row)));
    }
}

int DatabaseView::getRowId(int row) const
{
    // The lock guards the list against the swap in runRefresh. A negative row is outside the list
    // too and gives noRowId.
    const juce::ScopedLock guard(lock);
    return juce::isPositiveAndBelow(row, rowIds.size()) ? rowIds.getUnchecked(row) : noRowId;
}

std::int64_t DatabaseView::cacheKey(int row, const juce::String& expression)
{
    // The row fills the upper 32 bits and the hash the lower: row 3 with hash 5 gives 3 *
    // 4294967296 + 5 = 12884901893. The hash is made unsigned first, because a negative one would
    // be subtracted from the row's part.
    return static_cast<std::int64_t>(row) * (static_cast<std::int64_t>(1) << 32)
           + static_cast<std::int64_t>(static_cast<juce::uint32>(expression.hashCode()));
}

void DatabaseView::cacheValue(std::int64_t key, const juce::String& value)
{
    // The oldest entry goes first, however often it has been read. The check runs before the
    // insertion, so a limit of 1000 lets the cache settle at 1001 entries. A key must not be in
    // the cache already, or it would stand in cacheOrder twice; getValue and runRefresh both see
    // to that.
    if (static_cast<std::int64_t>(cacheOrder.size()) > cacheLimit)
    {
        cache.remove(cacheOrder.front());
        cacheOrder.pop_front();
    }
    cacheOrder.push_back(key);
    cache.set(key, value);
}

juce::String DatabaseView::getValue(int row, const juce::String& expression)
{
    if (row == 0 && includeWildcardEntry)
        return wildcardText;
    // The cache is asked before the transaction, so known values can still be shown while another
    // thread writes.
    const auto key = cacheKey(row, expression);
    if (cache.contains(key))
        return cache[key];
    if (!database.isOpen() || !database.tryBeginTransaction(false))
    {
        busy = true;
        retryWhenFree();
        return {};
    }
    busy = false;
    // A row outside the list has the id -2, which becomes 0 here.
    const int id = juce::jmax(0, getRowId(row));
    // The row is looked up by id alone, so the search and navigation conditions are not repeated
    // and ?1 is the only parameter. A join can yield several records for one id; the order then
    // decides which of them LIMIT 1 keeps.
    juce::String sql = "SELECT " + juce::String(distinct.isNotEmpty() ? "DISTINCT " : "") + tableName + ".id"
                       + (expression.isNotEmpty() ? "," + expression : juce::String()) + " FROM " + tableName
                       + joinClause() + " WHERE " + tableName + ".id=?1" + orderClause() + " LIMIT 1";
    juce::String value;
    bool found = false;
    {
        // The inner scope destroys the statement before the commit, so no half-read select
        // outlasts the transaction.
        sqlite_wrapper::Statement statement(database.getConnection(), sql);
        if (prepare(statement, { juce::String(id) }) && statement.step() && statement.hasRow())
        {
            value = statement.readText();
            found = true;
        }
    }
    database.commitTransaction();
    // An empty text that was read is cached like any other, but a failed or rowless lookup is not,
    // so the next call tries again.
    if (found)
        cacheValue(key, value);
    return value;
}

void DatabaseView::retryWhenFree()
{
    valueReadMissed = true;
    // A running timer is left alone, because starting it again would reset its countdown, and a
    // steady run of missed reads could keep putting the retry off.
    if (!isTimerRunning())
        startTimer(viewBusyRetryMs);
}

void DatabaseView::timerCallback()
{
    if (refreshPending)
    {
        const auto wanted = pending;
        // A missed read is served by the same notification, so the listeners aren't called twice.
        // If the library is still busy, refreshPending stays set and the timer keeps running.
        refresh(wanted.reloadColumns, wanted.recount, wanted.notify || valueReadMissed);
        if (!refreshPending)
        {
            valueReadMissed = false;
            stopTimer();
        }
        return;
    }
    // With no refresh waiting, an empty transaction serves as the test of whether the library is
    // free. On failure the timer simply fires again.
    if (!database.isOpen() || !database.tryBeginTransaction(false))
        return;
    database.commitTransaction();
    stopTimer();
    busy = false;
    if (valueReadMissed)
    {
        // Cleared, with the timer already stopped, before the listeners are called: a read that
        // misses again inside the callback can then set the flag and start the timer anew.
        valueReadMissed = false;
        callListeners([](Listener* listener) { listener->viewContentChanged(); });
    }
}

void DatabaseView::addListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    // A listener added a second time is not stored again but still gets the call below, which lets
    // it fill itself from the present rows without waiting for a change.
    listeners.addIfNotAlreadyThere(listener);
    listener->viewContentChanged();
}

void DatabaseView::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

template <typename Call>
void DatabaseView::callListeners(Call call)
{
    // Runs from the back and trims the index after each call, because a callback may remove
    // listeners. If the call at index 4 of five removes three, i becomes 2 and the loop goes on at
    // 1, the last one left.
    for (int i = listeners.size(); --i >= 0;)
    {
        call(listeners.getUnchecked(i));
        i = juce::jmin(i, listeners.size());
    }
}

bool DatabaseView::isApplicationArgument(const juce::String& name)
{
    // A true result doesn't promise that resolveApplicationArgument has a value: that method
    // compares whole names, so "APP_friendlyDate:created" passes here and is not resolved there.
    for (const auto* exact : viewExactArguments)
        if (name == exact)
            return true;
    for (const auto* prefix : viewPrefixArguments)
        if (name.startsWith(prefix))
            return true;
    return false;
}

bool DatabaseView::resolveApplicationArgument(const juce::String& name, juce::StringPairArray& arguments)
{
    if (name == "APP_packArtworks" || name == "APP_sampleArtworks")
    {
        arguments.set(name, trackfiles::getTrackArtworksFolder().getFullPathName());
        return true;
    }
    if (name == "APP_sessionRecordingsArtworks")
    {
        arguments.set(name, trackfiles::getRecordingArtworksFolder().getFullPathName());
        return true;
    }
    // These names stand for themselves, so the text comes out of the substitution unchanged.
    for (const auto* function : viewFunctionArguments)
        if (name == function)
        {
            arguments.set(name, name);
            return true;
        }
    if (name == "APP_databaseSeparator")
    {
        arguments.set(name, Database::getDatabaseSeparator());
        return true;
    }
    for (const auto& location : viewSpecialLocations)
        if (name == location.name)
        {
            arguments.set(name, juce::File::getSpecialLocation(location.type).getFullPathName());
            return true;
        }
    return false;
}

// Does nothing but post, since it may run on the writing thread. Changes that arrive before the
// message thread gets round to it are merged, so a long import doesn't cause a refresh per row.
void DatabaseView::tableChanged(int, const juce::String&, const juce::String&, std::int64_t) { triggerAsyncUpdate(); }

// Changed rows leave the table's columns as they were, so only the count and the ids are read
// again.
void DatabaseView::handleAsyncUpdate() { refresh(false, true, true); }
} // namespace samples
