/*
 * Builds libraries of several schema versions on disk, lets the production code create or upgrade
 * them, and reads the result back with the sqlite3 tool. Old libraries come either from the full
 * version 9 script or from a current library that a second script takes back to version 12. Tests
 * that go through Collection open it, check isReady, and call deleteInstance before they look at
 * the file; one test calls upgradeIfOld on its own Database to trace the statements. Failure tests
 * compare a dump taken before the open with one taken after it.
 */
#include "samples/Collection.h"
#include "samples/LookupTables.h"
#include "samples/SamplePad.h"

#include "SamplesTestSupport.h"

#include <gtest/gtest.h>

namespace samples::schema_tests
{
using samples::test::LibraryFolderTest;
using samples::test::runSqlite;
using samples::test::ScopedProductFeatures;
using samples::test::sqliteLines;
using samples::test::StatementTrace;

namespace
{
/** A library as version 9 left it: one pack per grid size, colours on the pads, pack columns by
    pack, the old type names and play modes, tracks without isUser. */
const char* const schemaVersionNineLibrary = R"sql(
CREATE TABLE authors (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE,url text);
CREATE TABLE DBInfo (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,appVersion text NOT NULL,schemaVersion integer NOT NULL,creationTime integer NOT NULL,lastLoadedPackId integer);
CREATE TABLE effects (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE);
CREATE TABLE sampleGenre (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE);
CREATE TABLE sampleInstrument (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE);
CREATE TABLE sampleKey (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE);
CREATE TABLE samplePackColumns (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,samplePackId integer NOT NULL,columnNo integer NOT NULL,level double DEFAULT(1.0),effectXParam double DEFAULT(0.5),effectYParam double DEFAULT(0.5),effectId integer DEFAULT(0),effectLockParam integer DEFAULT(0),filter double DEFAULT(0.5),eqBass double DEFAULT(0.5),eqMid double DEFAULT(0.5),eqTreb double DEFAULT(0.5),isMute integer DEFAULT(0),isSolo integer DEFAULT(0),UNIQUE(samplePackId,columnNo));
CREATE TABLE samplePads (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,sampleTrackId integer NOT NULL,samplePackId integer NOT NULL,columnNo integer,rowNo integer,gain double NOT NULL DEFAULT(1),playModeId int NOT NULL,quantize double DEFAULT(-1),repeat double,reverse integer,pan double DEFAULT(0.5),pitch double,timeStretch integer DEFAULT(1) NOT NULL,tempoFollow integer DEFAULT(1) NOT NULL,speedFactor double DEFAULT(1) NOT NULL,muteAudio integer DEFAULT(0) NOT NULL,audioSubstituteSampleTrackId integer DEFAULT(-1),colorId integer,UNIQUE(samplePackId,columnNo,rowNo));
CREATE TABLE samplePacks (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE,dateAdded integer(4) not null default (strftime('%s','now')),shortDescription text,longDescription text,authorId integer DEFAULT(0),copyright text,aboutUrl text,authorUrl text,videoPreviewUrl text,audioPreviewUrl text,version double,keyId integer DEFAULT(0),bpm double DEFAULT(120),quantize double DEFAULT(4),isUser integer,artworkId text,productId text,resetFile text,rowCount integer,columnCount integer,effectId integer DEFAULT(0),effectXParam double,effectYParam double,effectLockParam integer,FOREIGN KEY (authorId) REFERENCES authors (id),FOREIGN KEY (keyId) REFERENCES sampleKey (id));
CREATE TABLE samplePlayMode (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE);
CREATE TABLE sampleSource (id integer PRIMARY KEY NOT NULL,name text NOT NULL);
CREATE TABLE sampleStyle (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE);
CREATE TABLE sampleTracks (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL,filePath text NOT NULL UNIQUE,dateAdded integer(4) not null default (strftime('%s','now')),duration double,bpm double,typeId int DEFAULT(1),beats int,styleId int DEFAULT(0),instrumentId int DEFAULT(0),keyId int DEFAULT(0),start double DEFAULT(0),"end" double DEFAULT(1.0),attack double DEFAULT(0),decay double DEFAULT(0.5),sustain double DEFAULT(1.0),"release" double DEFAULT(0),sampleGenreId int DEFAULT(0),sampleSourceId int DEFAULT(3),resetFile text,artworkId text,mediaTypeId int DEFAULT(1),isSilent int DEFAULT(0),partialStart double DEFAULT(0.0) NOT NULL,partialLength double DEFAULT(1.0) NOT NULL);
CREATE TABLE sampleTracksUserTags (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,sampleId integer,tagId integer,UNIQUE(sampleId,tagId));
CREATE TABLE sampleType (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE);
CREATE TABLE sampleUserTags (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE);
CREATE TABLE sessionRecordings (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL,artworkId text,description text,dateAdded integer(4) not null default (strftime('%s','now')),bpm double,duration double,size int,filePath text NOT NULL UNIQUE);
INSERT INTO DBInfo VALUES (1, '1.9.0 (64bits)', 9, 1400000000000, -1);
INSERT INTO authors (id, name) VALUES (0, '');
INSERT INTO effects VALUES (0, ''), (1, 'Delay'), (2, 'Flangus');
INSERT INTO sampleGenre VALUES (0, '');
INSERT INTO sampleInstrument VALUES (0, 'None'), (1, 'Drums'), (14, 'Guitar');
INSERT INTO sampleKey VALUES (0, ''), (1, 'C');
INSERT INTO samplePlayMode VALUES (-1, 'invalid'), (0, 'loop'), (1, 'oneshot'), (2, 'holdloop');
INSERT INTO sampleSource VALUES (1, 'built-in'), (3, 'filesystem');
INSERT INTO sampleStyle VALUES (0, 'None');
INSERT INTO sampleType VALUES (1, 'Loops'), (2, 'One shots'), (3, 'Drums'), (5, 'Chops');
INSERT INTO samplePacks (id, name, productId, rowCount, columnCount, effectId, effectXParam, effectYParam, effectLockParam)
  VALUES (1, 'Deep House 8x6', 'com.example.deephouse', 6, 8, 2, 0.25, 0.75, 1),
         (2, 'Deep House 4x4', 'com.example.deephouse', 4, 4, 1, 0.5, 0.5, 0);
INSERT INTO samplePackColumns (samplePackId, columnNo, level) VALUES (1, 0, 0.9), (1, 1, 0.8), (2, 0, 0.7), (2, 1, 0.6);
INSERT INTO sampleTracks (id, name, filePath, typeId) VALUES (1, 'a', '/l/a.wav', 1), (2, 'b', '/l/b.wav', 2), (3, 'c', '/l/c.wav', 3), (4, 'd', '/l/d.wav', 5);
INSERT INTO samplePads (sampleTrackId, samplePackId, columnNo, rowNo, playModeId, colorId)
  VALUES (1, 1, 0, 0, 0, 5), (2, 1, 1, 0, 1, 7), (3, 1, 0, 1, 0, 3), (1, 2, 0, 0, 0, 11), (3, 2, 1, 0, 1, 12);
)sql";

/** The pad table as versions 10 to 12 had it: no generator, range, envelope or groups, no keys. */
const char* const schemaVersionTwelvePads =
    "DROP TABLE samplePads; CREATE TABLE samplePads (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,sampleTrackId "
    "integer NOT NULL,sampleGridId integer NOT NULL,columnNo integer,rowNo integer,gain double NOT NULL DEFAULT(1),"
    "playModeId int NOT NULL,quantize double DEFAULT(-1),repeat double,reverse integer,pan double DEFAULT(0.5),pitch "
    "double,timeStretch integer DEFAULT(1) NOT NULL,tempoFollow integer DEFAULT(1) NOT NULL,speedFactor double "
    "DEFAULT(1),muteAudio integer DEFAULT(0) NOT NULL,audioSubstituteSampleTrackId integer DEFAULT(-1),mixerChannel "
    "integer, replaySequenceQuantize double DEFAULT(-1),UNIQUE(sampleGridId,columnNo,rowNo)); "
    "DELETE FROM sampleInstrument WHERE id >= 15; UPDATE DBInfo SET schemaVersion = 12; "
    "INSERT INTO samplePacks (id, name) VALUES (1, 'Tech'); "
    "INSERT INTO sampleSessions (id, samplePackId, rowCount, columnCount) VALUES (1, 1, 4, 8); "
    "INSERT INTO sampleGrids VALUES (1, 1, 0); INSERT INTO sampleTracks (id, name, filePath) VALUES (1, 't', "
    "'/t.wav'); "
    "INSERT INTO samplePads (sampleTrackId, sampleGridId, columnNo, rowNo, gain, playModeId) VALUES (1, 1, 2, 3, 0.5, "
    "1);";

// Holds no state of its own: the library path, the scratch folder and the effect list come from
// LibraryFolderTest, so every test starts from whatever that base sets up.
class LibrarySchemaTest : public LibraryFolderTest
{
protected:
    /** A current library written by the database itself, closed again. */
    void writeCurrentLibrary()
    {
        // The Database is local to this function so that it is gone before the test edits the same
        // file with the sqlite3 tool. An ASSERT in a helper ends only the helper, not the test
        // that called it.
        Database database(libraryFile());
        ASSERT_TRUE(database.createTables());
    }

    /** The statements that change the file, from a trace. */
    static juce::StringArray writesOf(const juce::StringArray& statements)
    {
        juce::StringArray writes;
        for (const auto& statement : statements)
            for (const char* verb : { "insert", "update", "delete", "alter", "create", "drop" })
                if (statement.startsWithIgnoreCase(verb))
                    writes.add(statement);
        return writes;
    }
};
} // namespace

// Runs the same checks for both editions, which differ here in file name and in one table. Every
// library is created from nothing, so this also pins down the seed rows that the upgrade tests
// measure against.
TEST_F(LibrarySchemaTest, ANewLibraryHasEveryTableWithItsSeedRowsInEitherEdition)
{
    // Each edition gets a documents folder of its own, so the second pass cannot find the file
    // that the first one made.
    for (const bool video : { false, true })
    {
        SCOPED_TRACE(video ? "video edition" : "audio edition");
        const auto documents = scratch.getChildFile(video ? "video" : "audio");
        // Must come before getInstance and open, since these decide where the library goes from
        // the features in force. It stays alive until the end of the pass.
        ScopedProductFeatures edition(samples::test::featuresWithDocuments(documents, video));
        auto& collection = Collection::getInstance();
        collection.open();
        ASSERT_NE(collection.getDatabase(), nullptr);
        EXPECT_TRUE(collection.getDatabase()->isReady());
        // The local reference is dead from here on. The checks below therefore work on the file
        // alone.
        Collection::deleteInstance();

        const auto file = documents.getChildFile(video ? "sorrelcast.tarveliondb" : "tarvelion.tarveliondb");
        ASSERT_TRUE(file.existsAsFile());
        juce::StringArray tables;
        // The .tables command pads its names into columns, so splitting at spaces and newlines
        // yields empty tokens between them. Without removing these the count below would be too
        // high. The command leaves out SQLite's own sqlite_ tables.
        tables.addTokens(runSqlite(file, ".tables"), " \n", "");
        tables.removeEmptyStrings();
        // The one table more in the video edition is sampleVideoCategory, as the next check
        // confirms.
        EXPECT_EQ(tables.size(), video ? 20 : 19) << tables.joinIntoString(",");
        EXPECT_EQ(tables.contains("sampleVideoCategory"), video);
        EXPECT_EQ(runSqlite(file, "select id,schemaVersion,lastLoadedPackId from DBInfo"), "1|17|-1");
        // The three names probe the ends of the list and the place where the minor keys start:
        // twelve major keys from id 1, twelve minor ones from id 13 to 24, and one further row
        // make 25.
        EXPECT_EQ(runSqlite(file,
                            "select count(*), (select name from sampleKey where id = 1), (select name from "
                            "sampleKey where id = 13), (select name from sampleKey where id = 24) from sampleKey"),
                  "25|C|Cm|Bm");
        // Ids are unique, so 56 rows between 0 and 55 leave no gap; the sum agrees, as 55 * 56 / 2
        // = 1540.
        EXPECT_EQ(runSqlite(file, "select count(*), min(id), max(id), sum(id) from sampleInstrument"), "56|0|55|1540");
        EXPECT_EQ(runSqlite(file, "select group_concat(id || ':' || name) from effects"),
                  "0:,1:Delay,2:Flangus,3:Bliss,4:Crush");
        // The foreign key check prints a row for each broken reference and nothing when all hold,
        // so a single "ok" from the integrity check is the whole expected output.
        EXPECT_EQ(runSqlite(file, "PRAGMA integrity_check; PRAGMA foreign_key_check;"), "ok");
        const auto pads = runSqlite(file, ".schema samplePads");
        EXPECT_TRUE(pads.contains("UNIQUE(sampleGridId,columnNo,rowNo)"));
        // Counts the keys by length: "FOREIGN KEY" has 11 characters, and taking out three of them
        // shortens the text by 33.
        EXPECT_EQ(pads.length() - pads.replace("FOREIGN KEY", "").length(), 3 * 11);
        // Compares the stored text of the table, not just its columns. The upgrade tests make the
        // same comparison, so a table rebuilt by an upgrade has to end up identical to a new one.
        EXPECT_EQ(pads, SamplePad::getCreateTableStatement(true));
    }
}

// Covers the longest upgrade path in these tests, from 9 to 17. The expected rows below can all be
// worked out from the inserts at the end of the version 9 script.
TEST_F(LibrarySchemaTest, AVersionNineLibraryMergesItsPacksIntoSessionsAndKeepsEveryTrack)
{
    // The script contains no query, so any output at all means that it did not go through as
    // intended.
    ASSERT_EQ(runSqlite(libraryFile(), schemaVersionNineLibrary), "");
    // Taken on both sides of the open so that the stamp in the copy's name can be bounded. The
    // format has the day of the year (%j) after the month: noon on 1 March 2024 gives
    // 202403061120000.
    const auto before = juce::Time::getCurrentTime().formatted("%Y%m%j%H%M%S");
    Collection::getInstance().open();
    const auto after = juce::Time::getCurrentTime().formatted("%Y%m%j%H%M%S");
    EXPECT_TRUE(Collection::getInstance().getDatabase()->isReady());
    Collection::deleteInstance();
    // One save is expected from this upgrade, against none from the one that fails half way.
    EXPECT_EQ(tarvelion_program::getTestProgramServices().getNumSaves(), 1);

    const auto& file = libraryFile();
    EXPECT_EQ(runSqlite(file, "PRAGMA integrity_check; PRAGMA foreign_key_check;"), "ok");
    EXPECT_EQ(runSqlite(file, "select schemaVersion from DBInfo"), "17");
    // 'Deep House 8x6' and 'Deep House 4x4' share a product id. They become one pack, which takes
    // the first one's id and loses the grid size from its name.
    EXPECT_EQ(runSqlite(file, "select id, name from samplePacks"), "1|Deep House");
    // Each old pack turns into a session that carries its size and effect settings. Pack 1 had
    // rowCount 6 and columnCount 8, and the query asks for columns first, hence 8|6. The first
    // session is the default one, the second is not.
    EXPECT_EQ(sqliteLines(file, "select samplePackId, columnCount, rowCount, isDefault, effectId, effectXParam, "
                                "effectLockParam from sampleSessions order by id"),
              juce::StringArray({ "1|8|6|1|2|0.25|1", "1|4|4|0|1|0.5|0" }));
    // Each session's columns keep the colours of its old pack's first-row pads.
    EXPECT_EQ(sqliteLines(file, "select s.columnCount, c.columnNo, c.level, c.colorId from samplePackColumns c "
                                "join sampleSessions s on s.id = c.sampleSessionId order by c.id"),
              juce::StringArray({ "8|0|0.9|5", "8|1|0.8|7", "4|0|0.7|11", "4|1|0.6|12" }));
    // Pads now reach their session through a grid. All five keep column, row and track. The pad of
    // pack 1 at column 0, row 1 had colour 3, which is absent from the column colours above:
    // column 0 took 5 from the pad in row 0.
    EXPECT_EQ(sqliteLines(file, "select s.columnCount, p.columnNo, p.rowNo, p.sampleTrackId from samplePads p join "
                                "sampleGrids g on g.id = p.sampleGridId join sampleSessions s on s.id = "
                                "g.sampleSessionId where g.gridType = 0 order by p.id"),
              juce::StringArray({ "8|0|0|1", "8|1|0|2", "8|0|1|3", "4|0|0|1", "4|1|0|3" }));
    // Version 9 had no grids, so the upgrade has to make these as well: two of type 1, one for
    // each of the two sessions, beside the type 0 grids that hold the pads.
    EXPECT_EQ(runSqlite(file, "select count(*) from sampleGrids where gridType = 1"), "2");
    // Track 3 is the only one whose type changes: it had type 3, 'Drums', and comes out as type 1
    // with isUser set. The type 5 track keeps its number.
    EXPECT_EQ(sqliteLines(file, "select id, typeId, isUser from sampleTracks order by id"),
              juce::StringArray({ "1|1|0", "2|2|0", "3|1|1", "4|5|0" }));
    // Ids 1 to 3 get new names, id 4 is added, and 'Chops' at id 5 stays as it was, since a track
    // still refers to it.
    EXPECT_EQ(runSqlite(file, "select group_concat(id || ':' || name) from sampleType"),
              "1:loop,2:fx,3:drum,4:note,5:Chops");
    EXPECT_EQ(runSqlite(file, ".schema samplePads"), SamplePad::getCreateTableStatement(true));
    // The old library had three instruments: 0, 1 and 14. The upgrade adds ids 15 to 55, which are
    // 41 rows, and 3 + 41 = 44. The gap between 1 and 14 is not filled, so the count stays below
    // the 56 of a new library.
    EXPECT_EQ(runSqlite(file, "select count(*), max(id) from sampleInstrument"), "44|55");

    // Exactly one safety copy, stamped with the time of the upgrade, holding the old library.
    const auto copies =
        scratch.get().findChildFiles(juce::File::findFiles, false, "*.bak", juce::File::FollowSymlinks::no);
    // An ASSERT rather than an EXPECT, because the lines below index the first element.
    ASSERT_EQ(copies.size(), 1);
    const auto name = copies[0].getFileName();
    ASSERT_TRUE(name.startsWith("tarvelion.") && name.endsWith(".tarveliondb.bak")) << name;
    // The name has the form tarvelion.STAMP.tarveliondb.bak, so the stamp is what stands between
    // the first dot and the second.
    const auto stamp = name.fromFirstOccurrenceOf(".", false, false).upToFirstOccurrenceOf(".", false, false);
    // Four digits of year, two of month, three for the day of the year and six of time make 15.
    EXPECT_EQ(stamp.length(), 15);
    // With a fixed width and the larger units first, comparing the strings compares the times.
    EXPECT_TRUE(stamp >= before && stamp <= after) << stamp;
    // The old version number and both unmerged packs show that the copy was taken before the
    // upgrade changed anything.
    EXPECT_EQ(runSqlite(copies[0], "select schemaVersion from DBInfo; select count(*) from samplePacks"), "9\n2");
}

// In WAL mode a committed row can sit in the -wal file and not yet in the main one. Copying only
// the main file would lose it, so this test puts a row there and looks for it in the copy.
TEST_F(LibrarySchemaTest, TheSafetyCopyHoldsWhatTheLogOfAKilledWriterHeld)
{
    ASSERT_EQ(runSqlite(libraryFile(), schemaVersionNineLibrary), "");
    // A track that only the write-ahead log holds, as a writer killed before a checkpoint leaves it.
    juce::ChildProcess writer;
    // The .dbconfig setting is passed with -cmd so that it applies before the SQL runs. It turns
    // off the checkpoint that SQLite otherwise makes when the last connection closes, which would
    // move the row into the main file and remove the log.
    ASSERT_TRUE(writer.start(juce::StringArray { "sqlite3", "-batch", "-cmd", ".dbconfig no_ckpt_on_close on",
                                                 libraryFile().getFullPathName(),
                                                 "PRAGMA journal_mode = WAL; INSERT INTO sampleTracks (id, name, "
                                                 "filePath) VALUES (5, 'e', '/l/e.wav');" }));
    writer.waitForProcessToFinish(10000);
    // Guards the premise: with no log left over, the row would already be in the main file and the
    // checks below would pass without proving anything.
    ASSERT_GT(juce::File(libraryFile().getFullPathName() + "-wal").getSize(), 0);

    Collection::getInstance().open();
    EXPECT_TRUE(Collection::getInstance().getDatabase()->isReady());
    Collection::deleteInstance();
    const auto copies =
        scratch.get().findChildFiles(juce::File::findFiles, false, "*.bak", juce::File::FollowSymlinks::no);
    ASSERT_EQ(copies.size(), 1);
    // The copy alone, without a log beside it.
    EXPECT_FALSE(juce::File(copies[0].getFullPathName() + "-wal").exists());
    // Four tracks from the script plus the one from the log make 5; the main file by itself would
    // have given 4. The version is still 9, so the log went into the copy ahead of the upgrade.
    EXPECT_EQ(runSqlite(copies[0], "select schemaVersion from DBInfo; select count(*) from sampleTracks"), "9\n5");
    // The upgraded library must keep that row too, not only its copy.
    EXPECT_EQ(runSqlite(libraryFile(), "select count(*) from sampleTracks"), "5");
}

TEST_F(LibrarySchemaTest, AVersionTwelveLibraryGainsThePadColumnsAndKeys)
{
    writeCurrentLibrary();
    // Takes the fresh library back in place: the old pad table without keys, instruments only up
    // to id 14, and version 12. The other tables keep their current form.
    ASSERT_EQ(runSqlite(libraryFile(), schemaVersionTwelvePads), "");
    Collection::getInstance().open();
    Collection::deleteInstance();
    const auto& file = libraryFile();
    EXPECT_EQ(runSqlite(file, "select schemaVersion from DBInfo"), "17");
    EXPECT_EQ(runSqlite(file, ".schema samplePads"), SamplePad::getCreateTableStatement(true));
    // The pad's own values survive the rebuild and the added columns get their defaults. quote()
    // prints NULL as a word, where a plain select would print nothing and could be mistaken for
    // empty text. RELEASE is an SQL keyword, hence the quotes around that column.
    EXPECT_EQ(runSqlite(file, "select columnNo, rowNo, gain, quote(generatorState), start, \"release\", chokeGroup "
                              "from samplePads"),
              "2|3|0.5|NULL|-1.0|-1.0|0");
    // The script left ids 0 to 14, which are 15 rows, and the upgrade adds 41 more.
    EXPECT_EQ(runSqlite(file, "select count(*) from sampleInstrument"), "56");
    EXPECT_EQ(runSqlite(file, "PRAGMA integrity_check; PRAGMA foreign_key_check;"), "ok");
    // Unlike the upgrade from version 9, this one is expected to leave no copy behind.
    EXPECT_FALSE(scratch.get().findChildFiles(juce::File::findFiles, false, "*.bak").size() > 0);
}

TEST_F(LibrarySchemaTest, VersionSixteenGainsOnlyTheLastInstrumentsAndVersionSeventeenRunsNothing)
{
    writeCurrentLibrary();
    // Leaves ids 0 to 32, so exactly the 23 instruments from 33 to 55 are missing.
    ASSERT_EQ(runSqlite(libraryFile(), "DELETE FROM sampleInstrument WHERE id >= 33; "
                                       "UPDATE DBInfo SET schemaVersion = 16;"),
              "");
    {
        // The block closes this connection before the sqlite3 tool reads the file. The trace is
        // declared after the database whose handle it uses, and so is destroyed before it.
        Database database(libraryFile());
        StatementTrace trace(database.getConnection().getHandle());
        ASSERT_TRUE(Collection::upgradeIfOld(database));
        const auto writes = writesOf(trace.get());
        // One version update and 23 inserts. The size has to be asserted before the elements are
        // read, since index 23 is the last one. Anything beyond the 24 would mean that an earlier
        // upgrade step had run again.
        ASSERT_EQ(writes.size(), 24) << writes.joinIntoString("\n");
        // The version is written ahead of the rows. A failure in between must therefore undo both,
        // which the tests of failing upgrades check on the file.
        EXPECT_EQ(writes[0], "UPDATE DBInfo SET schemaVersion = 17 WHERE id=1");
        EXPECT_EQ(writes[1], "insert into sampleInstrument (id,name) VALUES (33, 'Cowbell');");
        EXPECT_EQ(writes[23], "insert into sampleInstrument (id,name) VALUES (55, 'Vocoder');");

        // Starts the trace afresh, so that the second call is judged alone. Having nothing to
        // upgrade counts as success, not as failure.
        trace.clear();
        ASSERT_TRUE(Collection::upgradeIfOld(database));
        EXPECT_TRUE(writesOf(trace.get()).isEmpty()) << trace.get().joinIntoString("\n");
    }
    EXPECT_EQ(runSqlite(libraryFile(), "select schemaVersion, (select count(*) from sampleInstrument) from DBInfo"),
              "17|56");
}

TEST_F(LibrarySchemaTest, AnUpgradeThatFailsHalfWayLeavesTheFileAsItWas)
{
    writeCurrentLibrary();
    // A generator column already there: the upgrade's ALTER that adds it fails.
    ASSERT_EQ(runSqlite(libraryFile(),
                        juce::String(schemaVersionTwelvePads) + " ALTER TABLE samplePads ADD generatorState text;"),
              "");
    // The dump holds the schema as well as the rows, so the later comparison also catches a table
    // that was changed and not put back.
    const auto dump = runSqlite(libraryFile(), ".dump");
    Collection::getInstance().open();
    // A failed upgrade still leaves the library ready in its old version, unlike a failed seed of
    // a new file, after which it is not ready.
    EXPECT_TRUE(Collection::getInstance().getDatabase()->isReady());
    Collection::deleteInstance();
    EXPECT_EQ(runSqlite(libraryFile(), ".dump"), dump);
    // Equal dumps alone would also be met by two empty ones; reading the version shows that the
    // library is really there.
    EXPECT_EQ(runSqlite(libraryFile(), "select schemaVersion from DBInfo"), "12");
    EXPECT_EQ(tarvelion_program::getTestProgramServices().getNumSaves(), 0);
}

TEST_F(LibrarySchemaTest, ARowThatBreaksAKeyFailsTheUpgrade)
{
    // The version 12 pad table declares no foreign keys, so the update to track 99 is accepted
    // although only track 1 exists. The broken reference comes to light only once the upgrade
    // gives the table its keys.
    writeCurrentLibrary();
    // A pad of a track that does not exist: the rebuilt table's key would not hold.
    ASSERT_EQ(
        runSqlite(libraryFile(), juce::String(schemaVersionTwelvePads) + " UPDATE samplePads SET sampleTrackId = 99;"),
        "");
    const auto dump = runSqlite(libraryFile(), ".dump");
    Collection::getInstance().open();
    Collection::deleteInstance();
    // The whole upgrade is undone, not just the offending row: the old table and the pad of track
    // 99 are both still there.
    EXPECT_EQ(runSqlite(libraryFile(), ".dump"), dump);
}
TEST_F(LibrarySchemaTest, ASeedThatFailsLeavesTheNewFileEmptyAndTheLibraryNotReady)
{
    juce::PropertySet twice;
    // 'Delay' is already among the built-in effects, so adding it again makes the insert break the
    // UNIQUE rule on the name. It has to be in the list before open, which is when the seed rows
    // are written.
    twice.setValue("default", "Delay"); // effect names are unique
    effectNames.addItem(twice, false);
    auto& collection = Collection::getInstance();
    collection.open();
    EXPECT_FALSE(collection.getDatabase()->isReady());
    Collection::deleteInstance();
    // No table may remain, not even those created before the failing insert. A file with half of
    // its seed rows would otherwise look like a finished library at the next start.
    EXPECT_EQ(runSqlite(libraryFile(), ".tables"), "");
}
} // namespace samples::schema_tests
