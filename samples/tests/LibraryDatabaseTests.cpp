/*
 * Checks Database against a real SQLite file by driving its calls and comparing what comes back
 * with what SQLite itself saw or stored. The fixture creates two empty tables in a scratch folder
 * for each of its tests; a test then works through the database pointer and looks at traced SQL,
 * returned ids or items kept up to date by notifications. Where stored content matters, a final
 * query goes through the sqlite3 program, and it has to come last because it destroys the database
 * first. The damage test stands apart from the fixture, since it must write to its file while no
 * connection is open.
 */
#include "samples/Database.h"

#include "SamplesTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace samples::library_tests
{

using samples::test::namedValues;
using samples::test::runSqlite;
using samples::test::ScratchFolder;
using samples::test::StatementTrace;
using Item = samples::Database::DatabaseItem;

namespace
{
// Counts the notifications it gets and can run a callback on a change, so a test can alter the
// listener list or drop items while a notification is under way.
class CountingItemListener : public Item::Listener
{
public:
    void itemChanged(const Item::Ptr& item) override
    {
        // Counted before the callback runs, so the call is recorded even if the callback removes
        // this listener.
        ++changes;
        if (onChanged)
            onChanged(item);
    }
    void itemDeleted(const Item::Ptr&) override { ++deletions; }

    int changes = 0;
    int deletions = 0;
    std::function<void(const Item::Ptr&)> onChanged;
};

class LibraryDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& connection = database->getConnection();
        // The UNIQUE name is what makes duplicate inserts fail. SQLite lets many NULLs share a
        // UNIQUE column, so tests can still add several rows that give no name.
        ASSERT_TRUE(connection.execute("CREATE TABLE samplePacks (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, "
                                       "samplePackId int, rowNo int, name text UNIQUE, bpm double, quantize int)"));
        ASSERT_TRUE(connection.execute("CREATE TABLE sampleGrids (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, "
                                       "sampleSessionId int, gridType int)"));
    }

    /** Ends the connection, whose exclusive lock would keep the sqlite3 program out. */
    juce::String queryAfterClosing(const juce::String& sql)
    {
        database.reset();
        return runSqlite(file, sql);
    }

    // Declaration order matters: file is built from scratch and database from file. Destruction
    // runs in reverse, so the connection closes before the folder object goes.
    ScratchFolder scratch;
    juce::File file { scratch.getChildFile("library.db") };
    std::unique_ptr<Database> database { std::make_unique<Database>(file) };
};
} // namespace

TEST_F(LibraryDatabaseTest, BuiltStatementsRunWithTheirValuesBound)
{
    {
        // The enclosing block ends the trace before queryAfterClosing destroys the connection
        // whose handle it holds.
        StatementTrace trace(database->getConnection().getHandle());
        // The cases run in order on one database. The two sampleGrids inserts leave two rows, and
        // the last case, a delete with no condition, removes both, which gives the final count of
        // 0.
        const std::vector<std::pair<std::function<void()>, const char*>> cases = {
            { [&] {
                 database->selectRows("samplePacks", namedValues({ { "samplePackId", 7 }, { "rowNo", 0 } }));
             },
              "SELECT * from samplePacks WHERE (samplePackId=7 AND rowNo=0)" },
            { [&] { database->selectRows("samplePacks", {}, "name"); }, "SELECT * from samplePacks ORDER BY name" },
            { [&] {
                 database->insertOrFail("sampleGrids", namedValues({ { "sampleSessionId", 12 }, { "gridType", 0 } }));
             },
              "insert or fail into sampleGrids (sampleSessionId, gridType) values(12, 0);" },
            { [&] { database->insertOrFail("sampleGrids", {}); }, "insert or fail into sampleGrids DEFAULT VALUES;" },
            { [&] {
                 database->selectId("samplePacks", namedValues({ { "samplePackId", 5 }, { "rowNo", 0 } }));
             },
              "SELECT id from samplePacks WHERE samplePackId=5 AND rowNo=0" },
            { [&] {
                 // A void value drops its column from the condition instead of comparing with
                 // NULL, so only samplePackId=1 remains.
                 database->selectId("samplePacks", namedValues({ { "samplePackId", 1 }, { "rowNo", juce::var() } }));
             },
              "SELECT id from samplePacks WHERE samplePackId=1" },
            { [&] {
                 database->update("samplePacks", namedValues({ { "bpm", 120 }, { "quantize", 4 } }),
                                  namedValues({ { "id", 3 } }));
             },
              "UPDATE samplePacks SET bpm=120, quantize=4 WHERE (id=3)" },
            { [&] {
                 // An empty string is bound as '' and not as NULL, and true is bound as 1. With no
                 // condition there is no WHERE, so the update covers the whole table.
                 database->update("samplePacks", namedValues({ { "name", "" }, { "rowNo", true } }), {});
             },
              "UPDATE samplePacks SET name='', rowNo=1" },
            { [&] { database->deleteRows("sampleGrids", {}); }, "DELETE FROM sampleGrids" },
        };
        for (const auto& [run, expected] : cases)
        {
            trace.clear();
            run();
            // Comparing with a one-element array also fails if the call ran any extra statement.
            EXPECT_EQ(trace.get(), juce::StringArray(expected));
        }
    }
    EXPECT_EQ(queryAfterClosing("SELECT count(*) FROM sampleGrids"), "0");
}

TEST_F(LibraryDatabaseTest, HostileNamesAreStoredByteForByteAndMatchOnlyTheirOwnRow)
{
    // Each name would change the meaning of a statement or be misread if it were pasted into the
    // SQL text. For instance, id in double quotes would name the column, and x' OR '1'='1 would
    // turn the condition true for every row.
    const juce::StringArray names { "it's", "\"name\"", "id", "x' OR '1'='1", "" };
    juce::Array<std::int64_t> ids;
    for (const auto& name : names)
        ids.add(database->insertOrFail("samplePacks", namedValues({ { "name", name }, { "rowNo", 1 } })));
    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        const auto condition = namedValues({ { "name", names[i] } });
        EXPECT_EQ(database->selectId("samplePacks", condition), ids[i]);
        const auto rows = database->selectRows("samplePacks", condition);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]->getRowId(), ids[i]);
        EXPECT_EQ(rows[0]->getValues()["name"].toString(), names[i]);
        EXPECT_EQ(database->getUniqueName("samplePacks", names[i]), names[i] + " (1)");
    }
    // The name id is already stored, so the UNIQUE column rejects the row and the call gives -1.
    EXPECT_EQ(database->insertOrFail("samplePacks", namedValues({ { "name", "id" } })), -1);
    // Only the row with this literal name goes, so four of the five stay.
    EXPECT_TRUE(database->deleteRows("samplePacks", namedValues({ { "name", "x' OR '1'='1" } })));
    EXPECT_EQ(database->selectRows("samplePacks").size(), 4);

    juce::StringArray expectedHex;
    // The order follows the ids of the remaining rows. SQLite's hex() gives upper case, hence
    // toUpperCase, and group size 0 keeps spaces out: id becomes 6964. The empty name comes last
    // and adds only a trailing newline, which trim removes.
    for (const auto& name : { "it's", "\"name\"", "id", "" })
        expectedHex.add(juce::String::toHexString(name, static_cast<int>(std::strlen(name)), 0).toUpperCase());
    EXPECT_EQ(queryAfterClosing("SELECT hex(name) FROM samplePacks ORDER BY id"),
              expectedHex.joinIntoString("\n").trim());
}

TEST_F(LibraryDatabaseTest, UniqueValuesCountUpUntilFree)
{
    EXPECT_EQ(database->getUniqueName("samplePacks", "My Pack copy"), "My Pack copy");
    database->insertOrFail("samplePacks", namedValues({ { "name", "My Pack copy" } }));
    EXPECT_EQ(database->getUniqueName("samplePacks", "My Pack copy"), "My Pack copy (1)");
    database->insertOrFail("samplePacks", namedValues({ { "name", "My Pack copy (1)" } }));
    // The number counts up from the name asked for, so the result is (2) and not a second suffix
    // after (1).
    EXPECT_EQ(database->getUniqueName("samplePacks", "My Pack copy"), "My Pack copy (2)");
}

TEST_F(LibraryDatabaseTest, AnInsertGivesItsOwnRowsIdOrMinusOneWhenTheEngineLeftTheRowOut)
{
    const auto kept = database->insertOrFail("samplePacks", namedValues({ { "name", "Kept" } }));
    ASSERT_NE(kept, -1);
    using Insert = std::int64_t (Database::*)(const juce::String&, const juce::NamedValueSet&);
    const struct
    {
        const char* verb;
        Insert insert;
        const char* name;
        bool stored;
    } cases[] = {
        { "ignore", &Database::insertOrIgnore, "Kept", false },  { "fail", &Database::insertOrFail, "Kept", false },
        { "abort", &Database::insertOrAbort, "Kept", false },    { "ignore", &Database::insertOrIgnore, "New", true },
        { "replace", &Database::insertOrReplace, "Kept", true },
    };
    for (const auto& c : cases)
    {
        // An unrelated row just before: its id is the connection's last inserted one.
        const auto unrelated = database->insertOrFail("sampleGrids", namedValues({ { "gridType", 0 } }));
        ASSERT_NE(unrelated, -1);
        // The call goes through the raw pointer because unique_ptr has no ->* operator.
        const auto id = (database.get()->*c.insert)("samplePacks", namedValues({ { "name", c.name } }));
        // Looked up after the insert, because replacing deletes the old Kept row and stores a new
        // one under another id.
        const auto expected = c.stored ? database->selectId("samplePacks", namedValues({ { "name", c.name } })) : -1;
        EXPECT_EQ(id, expected) << c.verb << " " << c.name;
        EXPECT_NE(id, unrelated) << c.verb << " " << c.name;
    }

    // A listener told of the new row inserts one of its own: the insert still gives its own row.
    struct InsertingListener : sqlite_wrapper::Database::TableListener
    {
        explicit InsertingListener(Database& db) : database(db) {}
        void tableChanged(int operation, const juce::String&, const juce::String&, std::int64_t) override
        {
            if (operation == sqlite_wrapper::Database::operationInsert)
                database.insertOrFail("sampleGrids", namedValues({ { "gridType", 1 } }));
        }
        Database& database;
    } listener(*database);
    database->addTableListener("samplePacks", &listener);
    const auto id = database->insertOrFail("samplePacks", namedValues({ { "name", "Listened" } }));
    database->removeTableListener("samplePacks", &listener);
    EXPECT_EQ(id, database->selectId("samplePacks", namedValues({ { "name", "Listened" } })));
    // Kept follows New because its replacement took a higher id. The six sampleGrids rows are the
    // five from the loop and one from the listener.
    EXPECT_EQ(queryAfterClosing("SELECT name FROM samplePacks ORDER BY id; SELECT count(*) FROM sampleGrids;"),
              "New\nKept\nListened\n6");
}

TEST_F(LibraryDatabaseTest, ColumnsAreTypedByTheirDeclaredType)
{
    auto& connection = database->getConnection();
    ASSERT_TRUE(connection.execute("CREATE TABLE typed (id integer PRIMARY KEY, a integer(4), b float, c DATE, "
                                   "d blob, e text, f char(8), g varchar(8), h double)"));
    // 5000000000 is above the 32-bit limit of 2147483647, so column c shows that DATE values are
    // read as 64-bit.
    ASSERT_TRUE(connection.execute("INSERT INTO typed VALUES (1, 7, 0.25, 5000000000, x'00', 'e', 'f', 'g', NULL)"));
    const auto item = database->selectRowById("typed", 1);
    ASSERT_NE(item, nullptr);
    const auto& values = item->getValues();
    EXPECT_TRUE(values["a"].isInt());
    EXPECT_TRUE(values["b"].isDouble());
    EXPECT_TRUE(values["c"].isInt64());
    EXPECT_EQ(static_cast<juce::int64>(values["c"]), 5000000000LL);
    // Columns declared blob or varchar(8) are left out of the values, while text and char(8)
    // arrive as strings.
    EXPECT_FALSE(values.contains("d"));
    EXPECT_EQ(values["e"].toString(), "e");
    EXPECT_EQ(values["f"].toString(), "f");
    EXPECT_FALSE(values.contains("g"));
    // A NULL in a double column reads as 0.0.
    EXPECT_EQ(static_cast<double>(values["h"]), 0.0);

    ASSERT_TRUE(connection.execute("UPDATE typed SET a = 8"));
    // Given an existing item, the call refreshes it and returns that same object; an id with no
    // row gives null.
    EXPECT_EQ(database->selectRowById("typed", 1, item.get()), item);
    EXPECT_EQ(static_cast<int>(item->getValues()["a"]), 8);
    EXPECT_EQ(database->selectRowById("typed", 2), nullptr);
}

TEST_F(LibraryDatabaseTest, ItemsFollowTheirRows)
{
    for (int n = 0; n < 3; ++n)
        database->insertOrFail("samplePacks", namedValues({ { "rowNo", n } }));
    auto rows = database->selectRows("samplePacks");
    ASSERT_EQ(rows.size(), 3);
    // A second item for the same row as rows[0], to show that both are told of a change.
    Item::Ptr second = database->selectRowById("samplePacks", rows[0]->getRowId());
    CountingItemListener listeners[4];
    for (int i = 0; i < 3; ++i)
        rows[i]->addListener(&listeners[i]);
    second->addListener(&listeners[3]);
    // Adding a listener already calls itemChanged, so the counts restart here.
    for (auto& listener : listeners)
        listener.changes = 0;

    ASSERT_TRUE(database->update("samplePacks", namedValues({ { "quantize", 4 } }), {}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(listeners[i].changes, 1) << i;
    EXPECT_EQ(static_cast<int>(rows[2]->getValues()["quantize"]), 4);
    EXPECT_EQ(static_cast<int>(second->getValues()["quantize"]), 4);

    const auto id = rows[1]->getRowId();
    // The cast picks juce::int64, the type var accepts, since std::int64_t can be a different type
    // on some platforms.
    ASSERT_TRUE(database->deleteRows("samplePacks", namedValues({ { "id", static_cast<juce::int64>(id) } })));
    EXPECT_EQ(listeners[1].deletions, 1);
    EXPECT_EQ(static_cast<int>(rows[1]->getValues()["rowNo"]), 1); // the last values read

    // Re-inserted under the same id: the item follows the new row.
    database->insertOrFail("samplePacks", namedValues({ { "id", static_cast<juce::int64>(id) }, { "rowNo", 9 } }));
    EXPECT_EQ(static_cast<int>(rows[1]->getValues()["rowNo"]), 9);
    // The listeners are declared after the items and so are destroyed first; they must be removed
    // while they still exist.
    for (int i = 0; i < 3; ++i)
        rows[i]->removeListener(&listeners[i]);
    second->removeListener(&listeners[3]);
}

TEST_F(LibraryDatabaseTest, ItemListenersMayLeaveOrDropTheLastReferenceMidWalk)
{
    const auto id = database->insertOrFail("samplePacks", namedValues({ { "rowNo", 0 } }));
    Item::Ptr item = database->selectRowById("samplePacks", id);
    CountingItemListener a, b, c;
    for (auto* listener : { &a, &b, &c })
        item->addListener(listener);
    // Set only after all three are added: adding calls itemChanged, so an earlier callback would
    // have cleared item before c was registered.
    b.onChanged = [&](const Item::Ptr& changed) {
        changed->removeListener(&b);
        item = nullptr; // the walk's own reference keeps the item alive
    };
    item->addListener(&a); // once more: one entry, but itemChanged again
    for (auto* listener : { &a, &b, &c })
        listener->changes = 0;

    Item* raw = item.get();
    ASSERT_TRUE(database->update("samplePacks", namedValues({ { "rowNo", 1 } }), {}));
    // One call for a although it was added twice, and one for c although b left during the same
    // walk.
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(b.changes, 1);
    EXPECT_EQ(c.changes, 1);
    EXPECT_EQ(item, nullptr);
    juce::ignoreUnused(raw);
}

TEST(LibraryDatabaseFile, AnOverwrittenPageReadsAsDamaged)
{
    ScratchFolder scratch;
    const auto file = scratch.getChildFile("damaged.db");
    // Two thousand rows of 100 digits take about 200 KB, so the table spans many pages. The
    // printed 4096 confirms the page size that the offset below relies on.
    ASSERT_EQ(runSqlite(file, "CREATE TABLE t (id integer PRIMARY KEY, s text); "
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                              "INSERT INTO t SELECT i, printf('%0100d', i) FROM n; PRAGMA page_size;"),
              "4096");
    {
        Database healthy(file);
        EXPECT_TRUE(healthy.isOpen());
        EXPECT_FALSE(healthy.isDamaged());
    }
    {
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        // An existing file opens positioned at its end, so the stream must be moved back. Offset
        // 12288 is the start of the fourth page; the first, with the header and schema, stays
        // intact, and so the file still opens.
        out.setPosition(4096 * 3);
        juce::MemoryBlock garbage(4096);
        garbage.fillWith(0xab);
        out.write(garbage.getData(), garbage.getSize());
    }
    // Opened only after the block above has closed the stream and flushed its bytes to the file.
    Database damaged(file);
    EXPECT_TRUE(damaged.isOpen());
    EXPECT_TRUE(damaged.isDamaged());
    EXPECT_FALSE(damaged.wasLocked());
}
} // namespace samples::library_tests
