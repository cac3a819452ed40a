#pragma once

#include "samples/Database.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <deque>

namespace samples
{
/** The query model behind one step of the library browser: from the step's table, terms and
    columns it builds the count, ids and value statements, keeps the ids of the matching rows in
    result order, reads column values one row at a time through a bounded cache, follows changes of
    the tables it reads and resolves the "APP_" names row templates use.

    Every term (the user's search text, a navigation id) is a bound parameter: a search term goes in
    as c like '%' || ?N || '%' (its own "%" and "_" keep their pattern meaning), a navigation term as
    n = ?N. The table, join, distinct, order, user and fixed conditions are the skin's own texts.

    Reads never wait for another thread's transaction: while one is open a refresh keeps the rows it
    has and retries every 50 ms, and a value read gives the empty text without caching it (isBusy
    then says so). Made and owned by the library database (Database::createView). Message thread;
    tableChanged may come from any thread. */
class DatabaseView : public sqlite_wrapper::Database::TableListener, private juce::AsyncUpdater, private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual void viewContentChanged() = 0;
        virtual void viewColumnsChanged() = 0;

    protected:
        ~Listener() = default;
    };

    static constexpr int wildcardRowId = -3;
    static constexpr int noRowId = -2;

    explicit DatabaseView(Database& database);
    ~DatabaseView() override;

    void setQuery(const juce::String& table, const juce::StringArray& navigationTerms,
                  const juce::StringArray& navigationColumns, const juce::StringArray& filterTerms,
                  const juce::StringArray& filterColumns, const juce::String& orderColumn, bool ascending,
                  const juce::String& joinDirective, const juce::String& distinct, bool includeWildcardEntry);
    void setWildcardText(const juce::String& text) { wildcardText = text; }
    void setWhereQuery(const juce::String& text) { whereQuery = text; }

    void setNavigationTerms(const juce::StringArray& terms, bool refresh);
    void setNavigationColumns(const juce::StringArray& columns, bool refresh);
    void setFilterTerms(const juce::StringArray& terms, bool refresh);
    void setFilterColumns(const juce::StringArray& columns, bool refresh);
    void setUserConditions(const juce::StringArray& conditions, bool refresh);
    void setOrderBy(const juce::String& column, bool ascending, bool refresh);

    void refresh(bool reloadColumns, bool recount, bool notify);

    int getNumRows() const { return rowCount; }
    /** -3 for the wildcard row; -2 for a row outside the id list. */
    int getRowId(int row) const;
    juce::String getValue(int row, const juce::String& expression);
    /** True when the last value read or refresh found another thread's transaction open. */
    bool isBusy() const { return busy; }
    /** A reader that found the library busy: the listeners hear viewContentChanged once it is free. */
    void retryWhenFree();

    Database& getDatabase() const { return database; }
    juce::String getTableName() const { return tableName; }
    juce::StringArray getFilterColumns() const { return filterColumns; }
    juce::StringArray getJoinedTables() const { return joinedTables; }
    juce::StringArray getColumnNames() const { return columnNames; }
    juce::StringArray getColumnTypes() const { return columnTypes; }

    /** The statement texts of the current query, with their ?N parameters (for tests and tools). */
    juce::String getCountSql() const;
    juce::String getIdsSql() const;

    /** Adds it once and calls its viewContentChanged at once. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    static bool isApplicationArgument(const juce::String& name);
    /** Stores the value of a whole "APP_" name under the name; false (nothing stored) for any other. */
    static bool resolveApplicationArgument(const juce::String& name, juce::StringPairArray& arguments);

    void tableChanged(int operation, const juce::String& databaseName, const juce::String& tableName,
                      std::int64_t rowId) override;

    std::int64_t getCacheLimit() const { return cacheLimit; }

private:
    struct Query
    {
        juce::String sql;
        juce::StringArray parameters;
    };

    struct Refresh
    {
        bool reloadColumns = false, recount = false, notify = false;
    };

    void handleAsyncUpdate() override;
    void timerCallback() override;

    juce::String joinClause() const;
    juce::String orderClause() const;
    /** " WHERE ..." with its parameters appended; empty without any part. */
    juce::String whereClause(juce::StringArray& parameters) const;
    Query countQuery() const;
    Query idsQuery() const;
    /** Prepares the statement and binds the parameters (plain integers as integers); false on a failure. */
    bool prepare(sqlite_wrapper::Statement& statement, const juce::StringArray& parameters);
    void runRefresh(const Refresh& wanted);
    void listenToTables(bool listen);
    void cacheValue(std::int64_t key, const juce::String& value);
    static std::int64_t cacheKey(int row, const juce::String& expression);
    template <typename Call>
    void callListeners(Call call);

    juce::Array<Listener*> listeners;
    juce::String tableName;
    juce::String whereQuery;
    juce::StringArray joinedTables;
    juce::StringArray navigationTerms;
    juce::StringArray navigationColumns;
    juce::StringArray filterTerms;
    juce::StringArray filterColumns;
    juce::StringArray userConditions;
    juce::String orderColumn;
    bool ascending = true;
    juce::String joinDirective;
    juce::String distinct;
    bool includeWildcardEntry = false;
    juce::String wildcardText;
    std::int64_t cacheLimit = 1000;
    Database& database;
    juce::StringArray columnNames;
    juce::StringArray columnTypes;
    juce::CriticalSection lock;
    juce::Array<int> rowIds;
    int rowCount = 0;
    std::deque<juce::int64> cacheOrder;
    juce::HashMap<juce::int64, juce::String> cache { 1009 };

    /** What a refresh that found the library busy still has to do. */
    Refresh pending;
    bool refreshPending = false;
    bool busy = false;
    bool valueReadMissed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DatabaseView)
};
} // namespace samples
