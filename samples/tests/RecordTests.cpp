/*
 * Runs the record classes against a real SQLite file and checks what they write, what they skip
 * and what they tell their listeners. A test usually creates its tables with the classes' own
 * statements, loads a record from a row, changes it, and then looks at the result from two sides:
 * through the record's getters, and through the sqlite3 program reading the file once the database
 * is closed. Delayed saves are observed by counting the UPDATE statements on the connection while
 * the message loop is pumped. Upgrade tests build the older tables or rows first and then run the
 * upgrade lists over them. Program services and product features are shared by the whole process,
 * so tests put them back afterwards.
 */
#include "samples/CollectionGenericElement.h"
#include "samples/NameTables.h"
#include "samples/SamplePad.h"
#include "samples/SampleTrack.h"
#include "samples/SessionRecording.h"

#include "SamplesTestSupport.h"
#include "tests/MessageLoop.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace samples::record_tests
{
using samples::test::runSqlite;
using samples::test::ScopedProductFeatures;
using samples::test::ScratchFolder;
using samples::test::StatementTrace;
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

namespace
{
class RecordTest : public ::testing::Test
{
protected:
    // The services outlive a test, so a version or an executable path set in one would reach the
    // next. Resetting on both sides keeps tests independent of their order. The fixture's members,
    // the open database among them, already exist when this runs.
    void SetUp() override { tarvelion_program::getTestProgramServices().reset(); }
    void TearDown() override { tarvelion_program::getTestProgramServices().reset(); }

    // Executes the statements in order and stops at the first failure. Those before it stay in
    // effect, because no transaction is opened here. An empty list succeeds, so a caller that
    // needs statements to exist must check that separately. The statement and SQLite's message go
    // to stderr because the caller's assertion would show nothing but false.
    bool run(const juce::StringArray& statements)
    {
        for (const auto& statement : statements)
            if (!database->getConnection().execute(statement))
            {
                std::fprintf(stderr, "failed: %s\n  %s\n", statement.toRawUTF8(),
                             database->getConnection().getLastErrorMessage().toRawUTF8());
                return false;
            }
        return true;
    }

    // Closes the database before the sqlite3 program opens the file. Afterwards `database` is
    // null, so this has to come after the last use of the connection; further queries go through
    // runSqlite directly. A StatementTrace must be gone by then too, since its destructor still
    // uses the connection's handle.
    juce::String queryAfterClosing(const juce::String& sql)
    {
        database.reset();
        return runSqlite(file, sql);
    }

    // The order of these members matters. `file` is built from `scratch` and `database` from
    // `file`, and destruction runs backwards: the database closes first, then the folder is
    // deleted, and JUCE's message system, which timers need, goes last.
    juce::ScopedJuceInitialiser_GUI gui;
    ScratchFolder scratch;
    juce::File file { scratch.getChildFile("library.db") };
    std::unique_ptr<Database> database { std::make_unique<Database>(file) };
};

// Several listeners write to one shared log, so its entries show the order of calls between them
// and not just their number. The log is held by reference and has to outlive the listeners.
class OrderListener : public CollectionGenericElement::Listener
{
public:
    OrderListener(juce::StringArray& sharedLog, juce::String listenerName) : log(sharedLog), name(listenerName) {}
    void elementChanged(CollectionGenericElement* element) override
    {
        log.add(name);
        // Leaves from inside the callback, while the element is still going through its listeners.
        if (removeSelf)
            element->removeListener(this);
    }
    void elementDeleted(CollectionGenericElement*) override { log.add(name + "-deleted"); }

    bool removeSelf = false;

private:
    juce::StringArray& log;
    juce::String name;
};

// Sets just the name and the path, so the other columns fall back to the table's defaults. The
// path goes in exactly as given, with no encoding on the way.
juce::NamedValueSet trackRow(const juce::String& path)
{
    juce::NamedValueSet values;
    values.set("name", "loop");
    values.set("filePath", path);
    return values;
}
} // namespace

// With a pause of 1000 ms, the first change comes at about 0 ms and the second at about 500 ms. A
// restarted countdown saves at about 1500 ms, 1000 ms after the second change. Without the restart
// the save would come at about 1000 ms, just 500 ms after it, and miss the 800 ms bound.
TEST_F(RecordTest, ChangesLessThanThePauseApartAreWrittenOnceThePauseAfterTheLast)
{
    ASSERT_TRUE(run({ DBInfo::getCreateTableStatement() }));
    ASSERT_TRUE(run(DBInfo::getDefaultRows()));
    DBInfo info(database->selectRowById(DBInfo::tableName, 1));
    EXPECT_EQ(info.getSaveDelayMs(), CollectionGenericElement::defaultSaveDelayMs);
    info.setSaveDelay(1000); // the program's five seconds, shortened
    StatementTrace trace(database->getConnection().getHandle());

    info.setAppVersion("2.0.0", true);
    pump(500);
    EXPECT_EQ(trace.count("UPDATE"), 0);
    info.setLastLoadedPackId(12, true); // the countdown starts again: a first save would come now
    const auto second = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(pumpUntil([&] { return trace.count("UPDATE") > 0; }, 5000));
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - second,
              800.0);        // the framework's timers may fire a little early
    // If a second save were still pending, this flush would write it and raise the count to 2.
    info.flushPendingSave(); // nothing counts down any more
    EXPECT_EQ(trace.count("UPDATE"), 1);
    EXPECT_EQ(info.getAppVersion(), "2.0.0"); // re-read after its own save
    EXPECT_EQ(info.getLastLoadedPackId(), 12);
}

// The running count of UPDATE statements tells the story: 0 after a flush with nothing pending, 1
// after saveNow on an unchanged record, 2 after the flushed change, still 2 after another flush,
// and 3 once the record is destroyed with a change waiting.
TEST_F(RecordTest, PendingSavesAreWrittenAtAFlushOnceAndAtDestructionAndSaveNowWritesEvenWhenClean)
{
    ASSERT_TRUE(run({ DBInfo::getCreateTableStatement() }));
    ASSERT_TRUE(run(DBInfo::getDefaultRows()));
    {
        // The nested blocks set the order of destruction. The record goes first, so the trace
        // still sees its last write, and the trace goes before queryAfterClosing closes the
        // connection it listens to.
        StatementTrace trace(database->getConnection().getHandle());
        {
            DBInfo info(database->selectRowById(DBInfo::tableName, 1));
            info.flushPendingSave();
            EXPECT_EQ(trace.count("UPDATE"), 0);
            info.saveNow();
            EXPECT_EQ(trace.count("UPDATE"), 1);
            info.setCreationTime(juce::Time(1234567000), true);
            info.flushPendingSave();
            EXPECT_EQ(trace.count("UPDATE"), 2);
            EXPECT_FALSE(info.isTimerRunning());
            info.flushPendingSave();
            EXPECT_EQ(trace.count("UPDATE"), 2) << "flushed twice, written once";
            info.setSchemaVersion(16, true);
            info.setSchemaVersion(16, true); // equal: nothing new
            // The timer is still running as the block ends, so the third UPDATE comes from the
            // destructor and not from a countdown that ran out.
            EXPECT_TRUE(info.isTimerRunning());
        }
        EXPECT_EQ(trace.count("UPDATE"), 3);
    }
    EXPECT_EQ(queryAfterClosing("SELECT schemaVersion || ' ' || creationTime FROM DBInfo"), "16 1234567000");
}

TEST_F(RecordTest, ANewLibrarysVersionRowAndItsUpgradeStatement)
{
    // Set before the default rows are built, since the expected appVersion comes from it. The
    // stored text takes up "3.1.4"; the other two arguments leave no mark in it.
    tarvelion_program::getTestProgramServices().setVersion("3.1.4", 2, "Beta");
    ASSERT_TRUE(run({ DBInfo::getCreateTableStatement(), Author::getCreateTableStatement() }));
    ASSERT_TRUE(run(DBInfo::getDefaultRows()));
    ASSERT_TRUE(run(Author::getDefaultRows()));
    {
        DBInfo info(database->selectRowById(DBInfo::tableName, 1));
        EXPECT_EQ(info.getId(), 1);
        EXPECT_EQ(info.getAppVersion(), "3.1.4 (64bits)");
        EXPECT_EQ(info.getSchemaVersion(), 17);
        EXPECT_EQ(info.getLastLoadedPackId(), -1);
        // The default creation time falls on a whole second, so its milliseconds are a multiple of
        // 1000.
        EXPECT_EQ(info.getCreationTime().toMilliseconds() % 1000, 0);
    }
    EXPECT_EQ(DBInfo::getUpgradeStatementsBefore(16),
              juce::StringArray("UPDATE DBInfo SET schemaVersion = 17 WHERE id=1"));
    EXPECT_TRUE(DBInfo::getUpgradeStatementsBefore(17).isEmpty());
    // quote() makes the empty name visible as two quotes; a NULL would print as NULL instead.
    EXPECT_EQ(queryAfterClosing("SELECT id || '|' || quote(name) FROM authors"), "0|''");
}

TEST_F(RecordTest, ListenersAreCalledLastFirstAndMayLeaveMidWalk)
{
    ASSERT_TRUE(run({ SampleStyle::getCreateTableStatement() }));
    ASSERT_TRUE(run(SampleStyle::getDefaultRows()));
    ASSERT_TRUE(run({ "INSERT INTO sampleStyle (id, name) VALUES (12, 'House')" }));
    SampleStyle style(database->selectRowById(SampleStyle::tableName, 12));
    EXPECT_EQ(style.getIdentifier(), "sampleStyle:12");
    EXPECT_EQ(style.getName(), "House");
    EXPECT_EQ(SampleTrack(nullptr).getIdentifier(), "");

    juce::StringArray log;
    OrderListener a(log, "A"), b(log, "B"), c(log, "C");
    for (auto* listener : { &a, &b, &c })
        style.addListener(listener);
    b.removeSelf = true;
    // The statement goes straight to the connection and uses none of the record's setters, yet the
    // listeners hear of it. The message loop is not pumped before the check, so the calls have to
    // arrive while the statement runs.
    ASSERT_TRUE(run({ "UPDATE sampleStyle SET name = 'Techno' WHERE id = 12" }));
    // B removes itself during its own call and A must still get its turn after it. On the deletion
    // further down, B is missing from the log, which shows that the removal lasted.
    EXPECT_EQ(log, juce::StringArray({ "C", "B", "A" }));
    EXPECT_EQ(style.getName(), "Techno");
    log.clear();
    style.removeFromDatabase();
    EXPECT_EQ(log, juce::StringArray({ "C-deleted", "A-deleted" }));
    // The record keeps its last values in memory after its row is gone.
    EXPECT_EQ(style.getName(), "Techno");
}

TEST_F(RecordTest, NameTablesAreSeededAndUpgraded)
{
    ScopedProductFeatures video(samples::test::featuresWithDocuments(scratch.get(), true));
    ASSERT_TRUE(run({ SamplePlayMode::getCreateTableStatement(), SampleSource::getCreateTableStatement(),
                      SampleTracksUserTag::getCreateTableStatement(), SampleUserTag::getCreateTableStatement() }));
    ASSERT_TRUE(run(SamplePlayMode::getDefaultRows()));
    ASSERT_TRUE(run(SampleSource::getDefaultRows()));
    // The default rows already hold this name under another id. The insert must still succeed,
    // which is why the count at the end of the test is 2.
    EXPECT_TRUE(run({ "INSERT INTO sampleSource (id, name) VALUES (7, 'itunes')" }));
    EXPECT_TRUE(run({ "INSERT INTO sampleTracksUserTags (sampleId, tagId) VALUES (1, 2)" }));
    // The same pair a second time must be refused. It bypasses run() so that an expected failure
    // prints nothing to stderr.
    EXPECT_FALSE(database->getConnection().execute("INSERT INTO sampleTracksUserTags (sampleId, tagId) VALUES (1, 2)"));

    // A version 9 library: the old type names, play modes without row 3.
    ASSERT_TRUE(run({ SampleType::getCreateTableStatement(), "INSERT INTO sampleType VALUES (1, 'Loops')",
                      "INSERT INTO sampleType VALUES (2, 'One shots')", "INSERT INTO sampleType VALUES (3, 'Drums')",
                      "DELETE FROM samplePlayMode WHERE id = 3" }));
    ASSERT_TRUE(run(SampleType::getUpgradeStatementsBefore(9)));
    ASSERT_TRUE(run(SamplePlayMode::getUpgradeStatementsAfter(9)));
    EXPECT_TRUE(SampleType::getUpgradeStatementsBefore(10).isEmpty());
    EXPECT_TRUE(SamplePlayMode::getUpgradeStatementsAfter(10).isEmpty());

    // Video categories: new at version 3, three more rows up to 10, nothing from 11.
    ASSERT_TRUE(run(SampleVideoCategory::getUpgradeStatementsBefore(3)));
    EXPECT_EQ(SampleVideoCategory::getUpgradeStatementsBefore(7).size(), 3);
    EXPECT_TRUE(SampleVideoCategory::getUpgradeStatementsBefore(11).isEmpty());
    // Takes the table back to a state without its last rows, so that the three statements for
    // version 7 have something to add. They bring back 21, 22 and 23: the ids from -1 to 23 make
    // the 25 rows counted below.
    ASSERT_TRUE(run({ "DELETE FROM sampleVideoCategory WHERE id > 20" }));
    ASSERT_TRUE(run(SampleVideoCategory::getUpgradeStatementsBefore(7)));

    EXPECT_EQ(SamplePlayMode(database->selectRowById(SamplePlayMode::tableName, 3)).getName(), "oneshot-retrigger");
    database.reset();
    EXPECT_EQ(runSqlite(file, "SELECT id, name FROM samplePlayMode ORDER BY id"),
              "-1|invalid\n0|loop\n1|oneshot\n2|holdloop\n3|oneshot-retrigger");
    EXPECT_EQ(runSqlite(file, "SELECT group_concat(id || ':' || name) FROM sampleType"), "1:loop,2:fx,3:drum,4:note");
    EXPECT_EQ(runSqlite(file, "SELECT count(*), min(id), max(id) FROM sampleVideoCategory"), "25|-1|23");
    EXPECT_EQ(runSqlite(file, "SELECT name FROM sampleVideoCategory WHERE id IN (2, 23) ORDER BY id"),
              "Black&white\nOverlay");
    EXPECT_EQ(runSqlite(file, "SELECT count(*) FROM sampleSource WHERE name = 'itunes'"), "2");
}

TEST_F(RecordTest, StoredSchemasEqualTheCreateStatementsInBothEditions)
{
    // Holds functions and not finished strings, because the statement depends on the edition in
    // force when it is built. The list is made once, before either edition is set, and each call
    // inside the loop gives the text for that pass.
    const std::vector<std::pair<juce::String, std::function<juce::String()>>> tables = {
        { SampleTrack::tableName, &SampleTrack::getCreateTableStatement },
        { SessionRecording::tableName, &SessionRecording::getCreateTableStatement },
        { SamplePlayMode::tableName, &SamplePlayMode::getCreateTableStatement },
        { SampleSource::tableName, &SampleSource::getCreateTableStatement },
        { SampleTracksUserTag::tableName, &SampleTracksUserTag::getCreateTableStatement },
        { DBInfo::tableName, &DBInfo::getCreateTableStatement },
    };
    for (const bool video : { false, true })
    {
        SCOPED_TRACE(video ? "video edition" : "audio edition");
        ScopedProductFeatures edition(samples::test::featuresWithDocuments(scratch.get(), video));
        const auto editionFile = scratch.getChildFile(video ? "video.db" : "audio.db");
        {
            // The block closes this database before the sqlite3 program reads the file.
            Database editionDatabase(editionFile);
            for (const auto& table : tables)
                ASSERT_TRUE(editionDatabase.getConnection().execute(table.second())) << table.first;
        }
        // SQLite keeps the text of a CREATE statement, so this compares spacing and punctuation as
        // well as columns. A change in layout alone is enough to fail it.
        for (const auto& table : tables)
            EXPECT_EQ(runSqlite(editionFile, ".schema " + table.first), table.second());
        EXPECT_EQ(SampleTrack::getCreateTableStatement().contains("videoHue"), video);
    }
}

TEST_F(RecordTest, TrackPathsStayAsStoredAndResolveAgainstTheExecutablesFolder)
{
    auto& services = tarvelion_program::getTestProgramServices();
    const auto app = scratch.getChildFile("A/App/Contents/MacOS/App");
    services.setExecutableFile(app);
    // The placeholder stands for the executable's own folder, here A/App/Contents/MacOS. The ".."
    // steps up to Contents, and the rest leads to Contents/Resources/Sample Packs/P/loop.wav. The
    // test creates none of these files, so the paths are worked out without them.
    const juce::String encoded = "%DEFAULTSAMPLEPACKSPATH%/../Resources/Sample Packs/P/loop.wav";
    const auto resolved = scratch.getChildFile("A/App/Contents/Resources/Sample Packs/P/loop.wav");
    EXPECT_EQ(SampleTrack::resolveFilePath(encoded), resolved.getFullPathName());
    EXPECT_EQ(SampleTrack::encodeFilePath(resolved), encoded);
    EXPECT_EQ(SampleTrack::resolveFilePath("device://camera"), "device://camera");
    EXPECT_EQ(services.getDefaultSamplePacksFolder(), scratch.getChildFile("A/App/Contents/Resources/Sample Packs"));

    // The track table has keys into these lookup tables. Each gets rows -1 to 4, which covers the
    // defaults checked below, such as source 3 and type 1.
    samples::test::createTrackKeyTables(*database);
    ASSERT_TRUE(run({ SampleTrack::getCreateTableStatement() }));
    const auto id = database->insertOrFail(SampleTrack::tableName, trackRow(encoded));
    auto live = trackRow("device://camera");
    live.set("mediaTypeId", SampleTrack::liveMedia);
    const auto liveId = database->insertOrFail(SampleTrack::tableName, live);
    {
        SampleTrack track(database->getSampleTrack(id));
        EXPECT_EQ(track.getSampleSourceId(), 3);
        EXPECT_EQ(track.getTypeId(), 1);
        EXPECT_EQ(track.getMediaTypeId(), 1);
        EXPECT_EQ(track.getFilePath(), resolved.getFullPathName());
        track.setSampleSourceId(0, false); // zero: the stored value stays
        track.setBpm(120.0, true);
        // The two values lie on either side of the setter's tolerance: a move to 1e-17 counts as
        // no change and returns false, while 1e-15 is accepted.
        EXPECT_FALSE(track.setStart(1e-17, true));
        EXPECT_TRUE(track.setStart(1e-15, true));
        EXPECT_TRUE(track.setEnd(0.75, true));
        ASSERT_TRUE(track.writeToDatabase());
        // Writing must not replace the placeholder with the resolved path, even though getFilePath
        // returns the resolved one.
        EXPECT_EQ(track.getStoredFilePath(), encoded);
        SampleTrack liveTrack(database->getSampleTrack(liveId));
        EXPECT_EQ(liveTrack.getFilePath(), "device://camera");
        EXPECT_TRUE(liveTrack.writeToDatabase());
    }
    // The column counts seconds while the record gives milliseconds, so 1700000000 must read back
    // as 1700000000000.
    ASSERT_TRUE(run({ "UPDATE sampleTracks SET dateAdded = 1700000000 WHERE id = " + juce::String(id) }));
    EXPECT_EQ(SampleTrack(database->getSampleTrack(id)).getDateAdded().toMilliseconds(), 1700000000000LL);
    EXPECT_EQ(SampleTrack::getMediaTypeName(9), "Unknown (9)");
    EXPECT_EQ(SampleTrack::getMediaTypeName(4), "Picture");
    // "end" is quoted because END is an SQL keyword. The first row shows the written tempo and
    // end, the second the column defaults 0.0 and 1.0.
    EXPECT_EQ(queryAfterClosing("SELECT filePath, sampleSourceId, bpm, \"end\" FROM sampleTracks ORDER BY id"),
              encoded + "|3|120.0|0.75\ndevice://camera|3|0.0|1.0");
}

TEST_F(RecordTest, AVersionNineTrackTableKeepsEveryRowInTheRebuild)
{
    samples::test::createTrackKeyTables(*database);
    // The old table is spelled out here because it must stay as version 9 had it, without isUser,
    // however the current create statement changes.
    ASSERT_TRUE(run({ "CREATE TABLE sampleTracks (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, name text NOT NULL, "
                      "filePath text NOT NULL UNIQUE, dateAdded integer(4) not null default (strftime('%s','now')), "
                      "duration double, bpm double, typeId int, "
                      "beats int, styleId int, instrumentId int, keyId int, start double, \"end\" double, "
                      "attack double, decay double, sustain double, \"release\" double, sampleGenreId int, "
                      "sampleSourceId int, resetFile text, artworkId text, mediaTypeId int, isSilent int, "
                      "partialStart double DEFAULT(0.0) NOT NULL, partialLength double DEFAULT(1.0) NOT NULL)",
                      SamplePad::getCreateTableStatement(false), SamplePlayMode::getCreateTableStatement(),
                      "CREATE TABLE sampleGrids (id integer PRIMARY KEY)" }));
    // Makes one row for each type from 1 to 4, with ids 10 to 40. The non-default isSilent and
    // partialStart would reveal a column lost or swapped in the copy.
    for (int type = 1; type <= 4; ++type)
        ASSERT_TRUE(run({ "INSERT INTO sampleTracks (id, name, filePath, typeId, styleId, instrumentId, keyId, "
                          "sampleGenreId, sampleSourceId, mediaTypeId, isSilent, partialStart) VALUES ("
                          + juce::String(type * 10) + ", 't', '/t" + juce::String(type) + "', " + juce::String(type)
                          + ", 0, 0, 0, 0, 3, 1, 1, 0.25)" }));
    ASSERT_TRUE(run(SampleTrack::getUpgradeStatementsBefore(9)));
    // The column names are read after the first batch has run, so they describe the table as that
    // batch left it. Merging the two calls would pass on an outdated list.
    ASSERT_TRUE(run(SampleTrack::getUpgradeStatementsAfter(9, database->getColumnNames(SampleTrack::tableName))));
    EXPECT_TRUE(SampleTrack::getUpgradeStatementsAfter(10).isEmpty());
    EXPECT_EQ(SampleTrack::getUpgradeStatementsBefore(1).size(), 3); // audio: partial range and isUser only
    // The ids survive, and isUser is 1 for the row of type 3 and 0 for the others.
    EXPECT_EQ(queryAfterClosing("SELECT id, typeId, isUser, isSilent, partialStart FROM sampleTracks ORDER BY id"),
              "10|1|0|1|0.25\n20|2|0|1|0.25\n30|1|1|1|0.25\n40|4|0|1|0.25");
    EXPECT_EQ(runSqlite(file, ".schema sampleTracks"), SampleTrack::getCreateTableStatement());
    // The pads, whose keys point at the tracks, are rebuilt last, with their keys.
    EXPECT_EQ(runSqlite(file, ".schema samplePads"), SamplePad::getCreateTableStatement(true));
}

// 1000600 ms is 1000.6 s and must be stored as 1001, while 1000400 ms becomes 1000. Cutting off
// the fraction would give 1000 for both and fail the first case.
TEST_F(RecordTest, RecordingsSaveTheirTimeInRoundedSeconds)
{
    ASSERT_TRUE(run({ SessionRecording::getCreateTableStatement() }));
    juce::NamedValueSet row;
    row.set("name", "take");
    row.set("filePath", "/r/take.wav");
    const auto id = database->insertOrFail(SessionRecording::tableName, row);
    SessionRecording recording(database->getSessionRecording(id));
    for (const auto& [ms, seconds] : { std::pair<juce::int64, int> { 1000600, 1001 }, { 1000400, 1000 } })
    {
        recording.setDateAdded(juce::Time(ms), false);
        ASSERT_TRUE(recording.writeToDatabase());
        // The getter already gives the rounded time after the write, 1001000 and not the 1000600
        // that was set, so the record agrees with its row.
        EXPECT_EQ(recording.getDateAdded().toMilliseconds(), seconds * 1000LL);
    }
}
} // namespace samples::record_tests
