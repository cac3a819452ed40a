/*
 * Runs a database connection and its statements against real files in scratch folders. Results are
 * checked from inside, through a statement trace and logs kept by listeners, or from outside, by
 * closing the connection and querying the file with runSqlite. The fixture opens a file and seeds
 * table t with rows 1 to 3, v = 0 and r and s null, before a test body starts. Later tests add a
 * second process that holds the file's lock, and threads that share one connection.
 */
#include "samples/sqlite/SqliteDatabase.h"

#include "SamplesTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

namespace samples::sqlite_tests
{
using samples::test::runSqlite;
using samples::test::ScratchFolder;
using samples::test::StatementTrace;
using Connection = sqlite_wrapper::Database;
using sqlite_wrapper::Statement;

namespace
{
/** Writes every call it gets as "<kind>:<operation>:<table>:<row>" into a shared log. */
class RecordingListener : public Connection::Listener, public Connection::TableListener, public Connection::RowListener
{
public:
    // The log is held by reference, so several listeners can write into one array and show their
    // relative order; the array must outlive the listener.
    RecordingListener(juce::StringArray& sharedLog, juce::String listenerName)
        : log(sharedLog), name(std::move(listenerName))
    {
    }

    void databaseChanged(int op, const juce::String&, const juce::String& table, std::int64_t row) override
    {
        record("general", op, table, row);
    }
    void tableChanged(int op, const juce::String&, const juce::String& table, std::int64_t row) override
    {
        record("table", op, table, row);
    }
    void rowChanged(int op, const juce::String&, const juce::String& table, std::int64_t row) override
    {
        record("row", op, table, row);
        if (onRowChanged)
            onRowChanged();
    }
    void rowDeleted(int op, const juce::String&, const juce::String& table, std::int64_t row) override
    {
        record("deleted", op, table, row);
    }

    // Called after the entry is logged, so a listener that unregisters itself here still shows up
    // for the change in progress. May stay empty.
    std::function<void()> onRowChanged;

private:
    void record(const char* kind, int op, const juce::String& table, std::int64_t row)
    {
        // The database name is left out by the callers. A listener named "b-" told of an update
        // (23, SQLITE_UPDATE) to row 1 of t adds "b-row:23:t:1".
        log.add(name + juce::String(kind) + ":" + juce::String(op) + ":" + table + ":" + juce::String(row));
    }

    juce::StringArray& log;
    juce::String name;
};

class SqliteConnectionTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests may rely
    // on an open connection and the three rows.
    void SetUp() override
    {
        ASSERT_TRUE(connection.open());
        ASSERT_TRUE(connection.execute("CREATE TABLE t (id integer PRIMARY KEY, v integer, r real, s text)"));
        for (int id = 1; id <= 3; ++id)
            ASSERT_TRUE(connection.execute("INSERT INTO t (id, v) VALUES (" + juce::String(id) + ", 0)"));
    }

    // The order matters: the file is made from the folder and the connection from the file, and
    // destruction in reverse ends the connection before the folder object.
    ScratchFolder scratch;
    juce::File file { scratch.getChildFile("connection.db") };
    Connection connection { file.getFullPathName() };
};
} // namespace

TEST(SqliteConnection, OpeningANewFileCreatesItsFolderAndALaterConnectionSeesAnExistingFile)
{
    ScratchFolder scratch;
    const auto file = scratch.getChildFile("a/b/library.db");
    {
        Connection connection(file.getFullPathName());
        // Asked before open(), while neither the file nor its folders a/b exist.
        EXPECT_TRUE(connection.isNewFile());
        ASSERT_TRUE(connection.open());
        EXPECT_TRUE(connection.execute("CREATE TABLE x (id integer PRIMARY KEY)"));
        EXPECT_TRUE(connection.close());
    }
    EXPECT_TRUE(file.existsAsFile());
    Connection again(file.getFullPathName());
    // Also asked before open(); the answer is false because the first connection left its file on
    // disk.
    EXPECT_FALSE(again.isNewFile());
    EXPECT_TRUE(again.open());
}

TEST_F(SqliteConnectionTest, ExecuteRunsOnlyTheFirstStatementOfTheText)
{
    // True although table b is never made: the text after the first statement is dropped without
    // an error, so callers must pass one statement at a time.
    EXPECT_TRUE(connection.execute("CREATE TABLE a (x); CREATE TABLE b (x);"));
    EXPECT_TRUE(connection.execute("SELECT * FROM t")); // several rows: one step, still true
    connection.close();
    EXPECT_EQ(runSqlite(file, ".tables"), "a  t");
}

TEST_F(SqliteConnectionTest, NestedTransactionsRunOneBeginAndOneCommit)
{
    // Started after SetUp, so the fixture's own statements are not in the trace.
    StatementTrace trace(connection.getHandle());
    connection.beginTransaction(true);
    // Takes the depth from 1 to 2 without any SQL, so the false has no effect on the running
    // exclusive transaction. The first commit then goes from 2 to 1 silently and the second, from
    // 1 to 0, sends COMMIT.
    connection.beginTransaction(false);
    EXPECT_TRUE(connection.isInTransaction());
    EXPECT_TRUE(connection.commitTransaction());
    EXPECT_TRUE(connection.isInTransaction());
    EXPECT_TRUE(connection.commitTransaction());
    EXPECT_FALSE(connection.isInTransaction());
    EXPECT_EQ(trace.get(), juce::StringArray({ "BEGIN EXCLUSIVE;", "COMMIT;" }));

    // Without an open level the engine rejects the COMMIT; the depth stays 0.
    trace.clear();
    EXPECT_FALSE(connection.commitTransaction());
    EXPECT_FALSE(connection.isInTransaction());
    EXPECT_EQ(trace.get(), juce::StringArray({ "COMMIT;" }));
}

TEST_F(SqliteConnectionTest, AFailedCommitIsRolledBackSoLaterWritesCommit)
{
    ASSERT_TRUE(connection.execute("PRAGMA foreign_keys = ON"));
    ASSERT_TRUE(connection.execute("CREATE TABLE child (id integer PRIMARY KEY, parent integer REFERENCES t (id) "
                                   "DEFERRABLE INITIALLY DEFERRED)"));
    connection.beginTransaction(true);
    // Parent 99 does not exist, as t holds ids 1 to 3, but the deferred constraint lets the insert
    // itself succeed.
    ASSERT_TRUE(connection.execute("INSERT INTO child VALUES (1, 99)")); // checked at COMMIT
    // SQLite keeps a transaction open when a deferred constraint fails its COMMIT. Without a
    // rollback here, the next BEGIN would be refused and row 1 would still block later commits.
    EXPECT_FALSE(connection.commitTransaction());
    EXPECT_FALSE(connection.isInTransaction());
    // Asks the engine itself, not the connection's own depth count: 1 means that no transaction is
    // open.
    EXPECT_EQ(sqlite3_get_autocommit(connection.getHandle()), 1);

    connection.beginTransaction(false);
    ASSERT_TRUE(connection.execute("INSERT INTO child VALUES (2, 1)"));
    EXPECT_TRUE(connection.commitTransaction());
    connection.beginTransaction(false);
    ASSERT_TRUE(connection.execute("INSERT INTO child VALUES (3, 1)"));
    EXPECT_TRUE(connection.rollbackTransaction());
    EXPECT_FALSE(connection.isInTransaction());
    connection.close();
    // Row 1 went with the failed commit and row 3 with the explicit rollback, which leaves 2.
    EXPECT_EQ(runSqlite(file, "SELECT group_concat(id) FROM child"), "2");
}

TEST_F(SqliteConnectionTest, AChangeReachesGeneralThenTableThenRowListenersOncePerRow)
{
    juce::StringArray log;
    RecordingListener listener(log, "");
    connection.addListener(&listener);
    connection.addTableListener("t", &listener);
    for (std::int64_t row = 1; row <= 3; ++row)
        connection.addRowListener("t", row, &listener);
    // Must add nothing to the log, since no statement here touches that table.
    connection.addTableListener("other", &listener);

    ASSERT_TRUE(connection.execute("UPDATE t SET v = 5"));
    // One UPDATE changes three rows. All three listener kinds hear of a row before the next row is
    // reported.
    EXPECT_EQ(log, juce::StringArray({ "general:23:t:1", "table:23:t:1", "row:23:t:1", "general:23:t:2", "table:23:t:2",
                                       "row:23:t:2", "general:23:t:3", "table:23:t:3", "row:23:t:3" }));

    log.clear();
    ASSERT_TRUE(connection.execute("DELETE FROM t WHERE id = 2"));
    // The listener of a deleted row is told through rowDeleted, not rowChanged; 9 is
    // SQLITE_DELETE.
    EXPECT_EQ(log, juce::StringArray({ "general:9:t:2", "table:9:t:2", "deleted:9:t:2" }));
}

TEST_F(SqliteConnectionTest, AListenerThatUnregistersItselfMidWalkSkipsNobody)
{
    juce::StringArray log;
    RecordingListener a(log, "a-"), b(log, "b-"), c(log, "c-");
    for (auto* listener : { &a, &b, &c })
        connection.addRowListener("t", 1, listener);
    b.onRowChanged = [&] { connection.removeRowListener("t", 1, &b); };

    ASSERT_TRUE(connection.execute("UPDATE t SET v = 1 WHERE id = 1"));
    // The walk runs from the last registered to the first. b removes itself during its own call,
    // and a, which comes after it, must still be reached.
    EXPECT_EQ(log, juce::StringArray({ "c-row:23:t:1", "b-row:23:t:1", "a-row:23:t:1" }));

    log.clear();
    ASSERT_TRUE(connection.execute("UPDATE t SET v = 2 WHERE id = 1"));
    EXPECT_EQ(log, juce::StringArray({ "c-row:23:t:1", "a-row:23:t:1" }));

    // Registered twice, removed once: gone.
    log.clear();
    connection.addTableListener("t", &a);
    connection.addTableListener("t", &a);
    connection.removeTableListener("t", &a);
    // b's row registration is already gone, so once a and c are removed, an entry could come only
    // from a leftover of the doubled table registration.
    connection.removeRowListener("t", 1, &a);
    connection.removeRowListener("t", 1, &c);
    ASSERT_TRUE(connection.execute("UPDATE t SET v = 3 WHERE id = 1"));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(SqliteConnectionTest, ColumnsAndBindingsFollowTheRunningIndex)
{
    ASSERT_TRUE(connection.execute("UPDATE t SET r = 0.0, s = 'x' WHERE id = 1"));
    Statement select(connection, "SELECT id, s, r, NULL, v, 2.5 FROM t WHERE id = 1");
    ASSERT_TRUE(connection.prepare(select));
    ASSERT_TRUE(select.step());
    // Reads column 0 without moving the running index, which starts at column 1: the readText
    // below gets s, and the reads after it r, NULL, v and 2.5.
    EXPECT_EQ(select.getFirstColumnInt(), 1);
    EXPECT_EQ(select.readText(), "x");
    // The stored type decides, not the number: the real 0.0 comes back as 0.0, while the integer 0
    // in v reads as NaN, just like null.
    EXPECT_EQ(select.readDoubleOrNaN(), 0.0);          // a stored real 0.0
    EXPECT_TRUE(std::isnan(select.readDoubleOrNaN())); // null
    EXPECT_TRUE(std::isnan(select.readDoubleOrNaN())); // the integer 0
    EXPECT_EQ(select.readDoubleOrNaN(), 2.5);
    // Reaching the end is a success too, so a loop over rows has to ask hasRow() and not the
    // result of step().
    ASSERT_TRUE(select.step());
    EXPECT_FALSE(select.hasRow());

    Statement insert(connection, "INSERT INTO t (id, s, r) VALUES (?, ?, ?)");
    ASSERT_TRUE(connection.prepare(insert));
    // Each bind call fills the next question mark: id, then s, then r.
    EXPECT_TRUE(insert.bindInt(9));
    // Empty text and a blob of length 0 are both stored as null, as the typeof query below shows;
    // an empty string does not survive a round trip.
    EXPECT_TRUE(insert.bindText(""));
    EXPECT_TRUE(insert.bindBlob("abc", 0));
    ASSERT_TRUE(insert.step());
    connection.close();
    EXPECT_EQ(runSqlite(file, "SELECT typeof(s) || ',' || typeof(r) FROM t WHERE id = 9"), "null,null");
}

TEST_F(SqliteConnectionTest, AStepGivesUpAfterTheRetryLimitWhileAnotherProcessHoldsTheFile)
{
    const auto marker = scratch.getChildFile("locked");
    FILE* holder = ::popen(("sqlite3 -batch '" + file.getFullPathName() + "' >/dev/null").toRawUTF8(), "w");
    ASSERT_NE(holder, nullptr);
    // The shell works through its input in order, so the marker file appears after BEGIN EXCLUSIVE
    // has run.
    std::fprintf(holder, "BEGIN EXCLUSIVE;\n.shell touch '%s'\n", marker.getFullPathName().toRawUTF8());
    // Without the flush the two lines could stay in this process's buffer and the marker would
    // never appear.
    std::fflush(holder);
    // Polls for up to 500 times 10 ms, about five seconds.
    for (int i = 0; i < 500 && !marker.existsAsFile(); ++i)
        juce::Thread::sleep(10);
    ASSERT_TRUE(marker.existsAsFile());

    connection.setRetryLimit(300);
    Statement insert(connection, "INSERT INTO t (id) VALUES (10)");
    // Preparing has to succeed under the foreign lock; the wait and the failure belong to step().
    ASSERT_TRUE(connection.prepare(insert));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE(insert.step());
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - started, 300.0);
    EXPECT_TRUE(connection.wasLocked());

    // pclose waits for the shell to exit, so the lock is released before the same statement is
    // stepped again, without a new prepare.
    std::fprintf(holder, "COMMIT;\n");
    ::pclose(holder);
    EXPECT_TRUE(insert.step());
}

TEST_F(SqliteConnectionTest, TwoThreadsTransactionsNeverCommitEachOthersRows)
{
    // Each thread writes five rows per transaction and rolls every second one back; a transaction
    // shared between the threads would commit or drop the other's rows with its own.
    constexpr int transactions = 20;
    auto writer = [this](int thread) {
        for (int n = 0; n < transactions; ++n)
        {
            connection.beginTransaction(false);
            for (int row = 0; row < 5; ++row)
                connection.execute("INSERT INTO t (v, s) VALUES (" + juce::String(n) + ", '" + juce::String(thread)
                                   + "')");
            // Even n commits and odd n rolls back, so an odd v found in the file later would be a
            // row that should have vanished.
            if (n % 2 == 0)
                connection.commitTransaction();
            else
                connection.rollbackTransaction();
        }
    };
    std::thread first(writer, 1), second(writer, 2);
    first.join();
    second.join();
    EXPECT_FALSE(connection.isInTransaction());
    connection.close();
    // Two threads with 10 committed transactions of 5 rows make 100 rows, and v % 2 is 0 for all
    // of them. The seeded rows have a null s and are left out.
    EXPECT_EQ(runSqlite(file, "SELECT count(*), min(v % 2), max(v % 2) FROM t WHERE s IS NOT NULL"), "100|0|0");
    // Checks that the transactions stayed whole: 2 threads times 10 values of n give 20 groups of
    // exactly 5 rows.
    EXPECT_EQ(runSqlite(file, "SELECT count(*) FROM (SELECT s, v FROM t WHERE s IS NOT NULL GROUP BY s, v "
                              "HAVING count(*) = 5)"),
              "20");
}

TEST_F(SqliteConnectionTest, ListenersComeAndGoWhileAnotherThreadWrites)
{
    juce::StringArray steadyLog;
    RecordingListener steady(steadyLog, "");
    connection.addRowListener("t", 2, &steady);

    std::atomic<bool> writing { true };
    std::thread writer([&] {
        for (int n = 0; n < 50; ++n)
            connection.execute("UPDATE t SET v = " + juce::String(n));
        writing = false;
    });
    tarvelion::test::ThreadJoiner joinWriter(writer);
    juce::StringArray transientLog;
    int rounds = 0;
    // Does at least ten rounds, even if the writer finishes early.
    while (writing || rounds < 10)
    {
        // Lives for one round, so a call arriving after its removal would touch a dead object. Its
        // log is not checked, because the number of entries depends on timing.
        RecordingListener transient(transientLog, "");
        connection.addRowListener("t", 1, &transient);
        connection.addTableListener("t", &transient);
        connection.removeTableListener("t", &transient);
        connection.removeRowListener("t", 1, &transient);
        ++rounds;
    }
    // The writer's changes fill steadyLog, so it is read after the join. Each of the 50 updates
    // covers the whole table and reports row 2 once.
    writer.join();
    EXPECT_EQ(steadyLog.size(), 50);
}
} // namespace samples::sqlite_tests
