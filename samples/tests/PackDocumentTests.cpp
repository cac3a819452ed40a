/*
 * Checks how pack, session and track documents in JSON become rows of the sample library and files
 * in the artworks folder. A test builds a pack in the scratch folder, runs the importer on it with
 * an ImportContext, then compares the tables, as the sqlite3 program prints them, and the
 * context's lists with literal text. The context carries state between calls: what was imported,
 * what failed and whether to overwrite, so sharing one or making a new one is part of a test's
 * meaning. A query closes the library, so a test that goes on to use the database must call
 * reopen() first.
 */
#include "samples/Collection.h"
#include "samples/SamplePack.h"
#include "samples/TrackFiles.h"
#include "samples/import/LibraryControllable.h"
#include "samples/packs/PackObjects.h"
#include "samples/packs/TrackDocuments.h"

#include "PackFixtures.h"
#include "SamplesTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace samples::pack_document_tests
{
using samples::test::importDocument;
using samples::test::LibraryFolderTest;
using samples::test::runSqlite;
using tarvelion_engine::ImportContext;

namespace
{
// Gives a test a new, open library. Rows are read by an outside program and not through the
// importer's own connection, so a query sees what really reached the file.
class PackDocumentTest : public LibraryFolderTest
{
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        // Keeps only the address of the database; the fixture does not own it.
        database = &openNewLibrary();
    }

    /** The sqlite3 program's answer; the library is closed first (it holds its file exclusively). */
    juce::String sql(const juce::String& statement)
    {
        // Nothing opens the library again here, so the member pointer must not be used after a
        // query until reopen() has fetched it anew. Closing twice in a row is normal: two queries
        // often follow each other, and one may sit inside the expected value of another.
        samples::Collection::getInstance().closeDatabase();
        return runSqlite(libraryFile(), statement);
    }
    void reopen()
    {
        // The pointer is fetched again after open(), since the one held before belongs to the
        // connection that sql() closed.
        samples::Collection::getInstance().open();
        database = samples::Collection::getInstance().getDatabase();
    }
    // The default condition "1" is true for each row in SQLite, so without a condition the whole
    // table is counted. This goes through sql() and closes the library too.
    int count(const juce::String& table, const juce::String& where = "1")
    {
        // getIntValue() reads a leading number and gives 0 for text that has none.
        return sql("SELECT count(*) FROM " + table + " WHERE " + where + ";").getIntValue();
    }

    // Null until SetUp() has run; after a query it is valid again only once reopen() has been
    // called.
    samples::Database* database = nullptr;
};

/** The texts joined by line feeds, as the sqlite3 program prints rows. */
juce::String lines(std::initializer_list<juce::String> texts)
{
    // Puts no line feed after the last text, so a single text comes back unchanged and an empty
    // list gives an empty string.
    juce::StringArray result;
    for (const auto& text : texts)
        result.add(text);
    return result.joinIntoString("\n");
}

// Compares ends only, because failed entries are full paths that start with the scratch folder. A
// tail that begins with "/" matches whole path parts: "/Link.wav" does not match an entry ending
// in "MyLink.wav".
bool listsEntryEndingIn(const ImportContext& context, const juce::String& tail)
{
    for (const auto& entry : context.failedFiles)
        if (entry.endsWith(tail))
            return true;
    return false;
}
} // namespace

// One document names both sessions here, so a single importDocument() call must create the pack,
// its sessions, grids, pads, columns and tracks.
TEST_F(PackDocumentTest, ASessionDocumentPackGivesItsRowsWithTracksInsideItsFolder)
{
    const auto folder = scratch.getChildFile("Beats");
    const auto document = samples::test::makeVersion2Pack(folder);
    ImportContext context;
    const auto packId = importDocument(context, document);
    // ASSERT ends the test here on failure, as the checks below would only repeat that nothing
    // came in.
    ASSERT_NE(packId, -1);
    EXPECT_EQ(context.importedPackId, packId);
    EXPECT_EQ(context.importedPacks, juce::StringArray(document.getFullPathName()));

    EXPECT_EQ(sql("SELECT name, resetFile, bpm, productId FROM samplePacks;"),
              "Beats|" + document.getFullPathName() + "|126.0|com.test.beats");
    // Ordering by id gives the sessions in the order they were inserted. The last one, 2x2,
    // carries the default flag, and each session's resetFile is its own document and not the
    // pack's.
    EXPECT_EQ(sql("SELECT columnCount, rowCount, isDefault, effectLockParam, resetFile "
                  "FROM sampleSessions ORDER BY id;"),
              lines({ "4|8|0|1|" + folder.getChildFile("4x8.json").getFullPathName(),
                      "2|2|1|0|" + folder.getChildFile("2x2.json").getFullPathName() }));
    EXPECT_EQ(count("sampleGrids"), 3);
    EXPECT_EQ(count("samplePads"), 4);
    EXPECT_EQ(count("samplePackColumns"), 3);

    // Kick: its document's names, "releas" and the type "user"; Loop.1: the name up to its last point,
    // and, without envelope keys, the table's envelope (the whole file, full sustain), not NULLs.
    const auto samplesFolder = folder.getChildFile("samples");
    // The column name end is quoted because END is an SQL keyword. The type id of Loop.1 is looked
    // up by the name 'User' instead of being written as a number, while Kick's is the 1 its
    // document gives.
    EXPECT_EQ(sql("SELECT name, filePath, start, \"end\", decay, sustain, release, typeId, isUser, sampleSourceId "
                  "FROM sampleTracks ORDER BY id;"),
              lines({ "Kick|" + samplesFolder.getChildFile("Kick.wav").getFullPathName() + "|0.0|1.0|0.5|1.0|0.3|1|1|4",
                      "Loop.1|" + samplesFolder.getChildFile("Loop.1.wav").getFullPathName() + "|0.0|1.0|0.5|1.0|0.0|"
                          + sql("SELECT id FROM sampleType WHERE name = 'User';").trim() + "|0|4" }));
    // The artwork id is the base name of two files: the picture as id.png and its small version as
    // id_thumb.png.
    const auto artworkId = sql("SELECT artworkId FROM sampleTracks WHERE name='Kick';");
    EXPECT_TRUE(samples::trackfiles::getTrackArtworksFolder().getChildFile(artworkId + ".png").existsAsFile());
    EXPECT_TRUE(samples::trackfiles::getTrackArtworksFolder().getChildFile(artworkId + "_thumb.png").existsAsFile());

    // Filter 0.2 in single precision, the default of a column without one; repeat 3 beats as 0.6.
    EXPECT_EQ(sql("SELECT printf('%.10f', filter) FROM samplePackColumns ORDER BY id;"),
              lines({ "0.6000000238", "0.5000000000", "0.5000000000" }));
    // The stored value is a float widened to double, so 0.6 prints as 0.60000002 at eight places.
    // LIMIT 1 takes the pad inserted first.
    EXPECT_EQ(sql("SELECT printf('%.8f', repeat), mixerChannel, start FROM samplePads ORDER BY id LIMIT 1;"),
              "0.60000002|0|-1.0");
}

// Here each session has a document of its own, and the documents must gather into one pack. The
// second run repeats the import on the filled library and must add no rows.
TEST_F(PackDocumentTest, OneDocumentPerSessionGivesTheSameRowsAndAgainChangesNothing)
{
    const auto documents = samples::test::makeVersion1Pack(scratch.getChildFile("Beats"));
    for (int run = 0; run < 2; ++run)
    {
        // The queries of the previous run left the library closed.
        reopen();
        // A new context per run makes the second run a separate import; within one context a
        // document already taken is skipped and gives -1.
        ImportContext context;
        for (const auto& path : documents)
            ASSERT_NE(importDocument(context, juce::File(path)), -1) << path;

        EXPECT_EQ(sql("SELECT name, productId FROM samplePacks;"), "Beats|com.test.beats");
        // The pack's resetFile holds the paths of its session documents, one per line. The second
        // run must not append them again, so the expected text is the same for both runs.
        EXPECT_EQ(sql("SELECT resetFile FROM samplePacks;"), documents.joinIntoString("\n")) << run;
        EXPECT_EQ(sql("SELECT columnCount, rowCount FROM sampleSessions ORDER BY id;"), lines({ "4|8", "2|2" }));
        EXPECT_EQ(count("samplePads", "sampleGridId IN (SELECT id FROM sampleGrids WHERE gridType=0)"), 3);
        // The total equals the count for grids of type 0 above, which shows that no pad went into
        // a grid of another type.
        EXPECT_EQ(count("samplePads"), 3);
        EXPECT_EQ(count("sampleGrids", "gridType=1"), 2); // drum grids stay empty
        EXPECT_EQ(count("sampleTracks"), 2);
        // Columns take the colours of the first row's pads, in order; 0 past them.
        EXPECT_EQ(sql("SELECT colorId FROM samplePackColumns ORDER BY id;"), lines({ "5", "-1", "0" }));
    }
}

// Table of session lists and the rows they must give. The default is the last session that could
// be read, not the last name listed: for 2x2.json followed by gone.json it is 2x2.json.
TEST_F(PackDocumentTest, EachReadableSessionDocumentBecomesASessionAndTheLastOfThemTheDefault)
{
    const auto folder = scratch.getChildFile("Sessions");
    samples::test::makePackSamples(folder);
    samples::test::writeText(
        folder.getChildFile("2x2.json"),
        R"({"column_number":2,"row_number":2,"tracks":[{"col":0}],)"
        R"("grids":[{"grid_type":0,"pads":[{"sampleName":"Kick.wav","col":0,"line":1,"playMode":0}]}]})");
    samples::test::writeText(
        folder.getChildFile("2x2 again.json"),
        R"({"column_number":2,"row_number":2,"tracks":[{"col":1}],)"
        R"("grids":[{"grid_type":0,"pads":[{"sampleName":"Loop.1.wav","col":1,"line":0,"playMode":0}]}]})");
    // Has no grids, so its expected pad count is 0, yet it still counts as a readable session.
    samples::test::writeText(folder.getChildFile("4x8.json"), R"({"column_number":4,"row_number":8})");
    // Cut off after a comma, so it is not valid JSON.
    samples::test::writeText(folder.getChildFile("broken.json"), R"({"column_number":3,)");
    // A million open brackets, none of them closed: a reader that calls itself once per level
    // would use up its stack, so this must end as a failed document and not as a crash.
    samples::test::writeText(folder.getChildFile("deep.json"),
                             R"({"column_number":3,"grids":)" + juce::String::repeatedString("[", 1000000));
    const struct
    {
        // The names in the order the document lists them; that order decides the row order and the
        // default.
        juce::StringArray sessions;
        /** Per session in row order: columns, rows, default, pads. */
        juce::String rows;
        // File names in the order they are reported; the comparison below joins them, so order
        // counts.
        juce::StringArray failed;
    } cases[] = {
        { { "2x2.json", "gone.json" }, "2|2|1|1", { "gone.json" } },
        { { "gone.json", "broken.json", "4x8.json" }, "4|8|1|0", { "gone.json", "broken.json" } },
        { { "4x8.json", "broken.json" }, "4|8|1|0", { "broken.json" } },
        { { "deep.json", "2x2.json" }, "2|2|1|1", { "deep.json" } },
        { { "2x2.json", "2x2 again.json" }, lines({ "2|2|0|1", "2|2|1|1" }), {} },
        // A name listed again gives a session again, a missing one is listed once.
        { { "2x2.json", "gone.json", "2x2.json", "gone.json" }, lines({ "2|2|0|1", "2|2|1|1" }), { "gone.json" } },
        { { "4x8.json", "2x2.json", "2x2 again.json", "gone.json" },
          lines({ "4|8|0|0", "2|2|0|1", "2|2|1|1" }),
          { "gone.json" } },
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.sessions.joinIntoString(","));
        juce::StringArray quoted;
        for (const auto& name : c.sessions)
            quoted.add("\"" + name + "\"");
        // The cases share one library. A name and product id per case, such as Case0 with
        // com.test.Case0, keep a case from being merged into an earlier case's pack.
        const juce::String name = "Case" + juce::String(i);
        const auto document =
            samples::test::writeText(folder.getChildFile(name + ".json"),
                                     R"({"name":")" + name + R"(","productId":"com.test.)" + name
                                         + R"(","drumQuantize":0.5,"sessions":[)" + quoted.joinIntoString(",") + "]}");
        // The queries of the case before closed the library.
        reopen();
        ImportContext context;
        const auto packId = importDocument(context, document);
        ASSERT_NE(packId, -1);
        const auto pack = juce::String(packId);
        // Pads are counted in a subquery and not by an outer join on the sessions, so a session
        // without pads still gives a row, with 0. The filter on samplePackId leaves out the rows
        // of earlier cases.
        EXPECT_EQ(sql("SELECT columnCount, rowCount, isDefault, (SELECT count(*) FROM samplePads p JOIN sampleGrids g "
                      "ON p.sampleGridId = g.id WHERE g.sampleSessionId = s.id) FROM sampleSessions s "
                      "WHERE samplePackId = "
                      + pack + " ORDER BY id;"),
                  c.rows);
        EXPECT_EQ(sql("SELECT drumQuantize FROM samplePacks WHERE id = " + pack + ";"), "0.5");
        // Only entries directly inside the pack's folder are compared; those from deeper folders,
        // such as samples, are not session documents.
        juce::StringArray failedDocuments;
        for (const auto& entry : context.failedFiles)
            if (juce::File(entry).getParentDirectory() == folder)
                failedDocuments.add(juce::File(entry).getFileName());
        EXPECT_EQ(failedDocuments.joinIntoString(","), c.failed.joinIntoString(","));
    }
}

// The limit applies to names listed and not to different files, so one small document listed again
// and again is enough to pass it.
TEST_F(PackDocumentTest, ADocumentListingMoreSessionsThanAPackMayHaveIsRefusedWhole)
{
    const auto folder = scratch.getChildFile("Endless");
    samples::test::writeText(folder.getChildFile("1x1.json"), R"({"column_number":1,"row_number":1})");
    juce::StringArray names;
    // The condition is <= on purpose: with a limit of 128 it gives 129 names, the smallest list
    // that must be refused.
    for (int i = 0; i <= tarvelion_engine::maxPackDocumentSessions; ++i)
        names.add(R"("1x1.json")");
    const auto document = samples::test::writeText(
        folder.getChildFile("Endless.json"), R"({"name":"Endless","sessions":[)" + names.joinIntoString(",") + "]}");

    ImportContext context;
    EXPECT_EQ(importDocument(context, document), -1);
    EXPECT_EQ(context.failedFiles, juce::StringArray(document.getFullPathName()));
    EXPECT_EQ(context.failureReasons[document.getFullPathName()],
              "It lists 129 sessions, more than the 128 a pack may have");
    // Both tables must be empty: a refused document leaves neither a pack nor its first 128
    // sessions behind.
    EXPECT_EQ(count("samplePacks") + count("sampleSessions"), 0);
}

// Tries a parent path, an absolute path, an artwork id, a track document's name, a symbolic link
// and a session name. The pack itself must still import, with only the part that stays inside.
TEST_F(PackDocumentTest, NamesReachingOutsideThePackImportNothingAndAreListedAsFailed)
{
    // Files planted beside the pack that its documents try to reach.
    const auto folder = scratch.getChildFile("Hostile");
    // The targets really exist, with matching track documents, so that a refusal comes from where
    // the path leads and not from a missing file.
    const auto outside = scratch.getChildFile("outside");
    samples::test::makeSineWav(outside.getChildFile("x.wav"), 0.1);
    samples::test::writeText(outside.getChildFile("x.json"), R"({"name":"x.wav","mediaTypeId":1})");
    samples::test::makeSineWav(folder.getChildFile("x.wav"), 0.1);
    samples::test::writeText(folder.getChildFile("x.json"), R"({"name":"x.wav","mediaTypeId":1})");
    samples::test::makePng(scratch.getChildFile("a.png"));
    samples::test::writeText(outside.getChildFile("s.json"), R"({"column_number":3,"row_number":3})");
    samples::test::makePackSamples(folder);
    const auto samplesFolder = folder.getChildFile("samples");
    // Must come after makePackSamples(), which puts its own Kick.json here. The artwork id climbs
    // two levels from a folder inside Hostile, which ends at scratch/a.png.
    samples::test::writeText(samplesFolder.getChildFile("Kick.json"),
                             R"({"name":"Kick.wav","mediaTypeId":1,"artworkId":"../../a"})");
    samples::test::writeText(samplesFolder.getChildFile("Far.json"),
                             R"({"name":"../../outside/x.wav","mediaTypeId":1})");
    samples::test::writeText(samplesFolder.getChildFile("Link.json"), R"({"name":"Link.wav","mediaTypeId":1})");
    // By its name the link lies inside samples; only its target is outside, so looking at the text
    // of the path is not enough to refuse it. ASSERT stops the test if the link cannot be made.
    ASSERT_TRUE(outside.getChildFile("x.wav").createSymbolicLink(samplesFolder.getChildFile("Link.wav"), true));

    const auto absolute = outside.getChildFile("x.wav").getFullPathName();
    const juce::String pads =
        R"([{"sampleName":"../x.wav","col":0,"line":0},{"sampleName":")" + absolute
        + R"(","col":1,"line":0,"playMode":0},{"sampleName":"Kick.wav","col":2,"line":0,"playMode":0},)"
          R"({"sampleName":"Far.wav","col":3,"line":0,"playMode":0},)"
          R"({"sampleName":"Link.wav","col":0,"line":1,"playMode":0}])";
    samples::test::writeText(folder.getChildFile("1x1.json"),
                             R"({"column_number":1,"row_number":1,"grids":[{"grid_type":0,"pads":)" + pads + "}]}");
    const auto document = samples::test::writeText(folder.getChildFile("Hostile.json"),
                                                   R"({"name":"Hostile","sessions":["../outside/s.json","1x1.json"]})");

    ImportContext context;
    // Names that are refused do not fail the document: the import still returns a pack id.
    ASSERT_NE(importDocument(context, document), -1);

    for (const juce::String& entry :
         { juce::String("/../x.wav"), absolute, juce::String("/../../a.png"), juce::String("/../../outside/x.wav"),
           juce::String("/Link.wav"), juce::String("/../outside/s.json") })
        EXPECT_TRUE(listsEntryEndingIn(context, entry)) << entry << " in " << context.failedFiles.joinIntoString(";");
    // Only Kick came in, without the planted artwork; the planted session did not either.
    EXPECT_EQ(sql("SELECT filePath, artworkId FROM sampleTracks;"),
              lines({ samplesFolder.getChildFile("Kick.wav").getFullPathName() + "|" }));
    EXPECT_EQ(count("samplePads"), 1);
    EXPECT_EQ(sql("SELECT columnCount FROM sampleSessions;"), "1");
    // Counts files in the artworks folder itself, which proves that a.png was not copied under
    // some other name either.
    EXPECT_EQ(samples::trackfiles::getTrackArtworksFolder().getNumberOfChildFiles(juce::File::findFiles), 0);
}

// Packs are told apart by product id before name: the same name with another product id gets a
// number added, as in "Beats (1)", and must not take over the first pack's sessions.
TEST_F(PackDocumentTest, ANameTakenByAnotherProductBecomesAPackOfItsOwn)
{
    const auto first = samples::test::makeVersion2Pack(scratch.getChildFile("One"), "Beats", "com.test.one");
    const auto second = samples::test::makeVersion2Pack(scratch.getChildFile("Two"), "Beats", "com.test.two");
    ImportContext context;
    const auto firstId = importDocument(context, first);
    // Taken before the second import, to compare afterwards that the first pack kept the very same
    // session rows.
    const auto sessionsBefore = sql("SELECT id FROM sampleSessions ORDER BY id;");
    // The query above closed the library, and the next import writes to it.
    reopen();
    const auto secondId = importDocument(context, second);

    ASSERT_NE(secondId, -1);
    EXPECT_NE(secondId, firstId);
    EXPECT_EQ(context.conflictingPacks, juce::StringArray(second.getFullPathName()));
    EXPECT_EQ(sql("SELECT name, productId FROM samplePacks ORDER BY id;"),
              lines({ "Beats|com.test.one", "Beats (1)|com.test.two" }));
    EXPECT_EQ(sql("SELECT id FROM sampleSessions WHERE samplePackId=" + juce::String(firstId) + " ORDER BY id;"),
              sessionsBefore);
    EXPECT_EQ(count("sampleSessions", "samplePackId=" + juce::String(secondId)), 2);
    // The same document again in the same import is skipped.
    EXPECT_EQ(importDocument(context, second), -1);
}

// Without a product id the name decides, so the second document, though in another folder, must
// give the id of the first pack.
TEST_F(PackDocumentTest, APackWithoutProductIdGetsANewOneAndIsFoundByName)
{
    // The number -1 and the text "-1" stand for no product id.
    const auto first = samples::test::writeText(scratch.getChildFile("A/Solo.json"),
                                                R"({"name":"Solo","productId":-1,"sessions":[]})");
    const auto second = samples::test::writeText(scratch.getChildFile("B/Solo.json"),
                                                 R"({"name":"Solo","productId":"-1","sessions":[]})");
    ImportContext context;
    const auto id = importDocument(context, first);
    ASSERT_NE(id, -1);
    EXPECT_EQ(importDocument(context, second), id);
    const auto productId = sql("SELECT productId FROM samplePacks;");
    EXPECT_TRUE(productId.startsWith(tarvelion_engine::getUserPackProductIdPrefix() + "Solo.")) << productId;
    // Only the length of the part after the prefix and name is checked, 36 characters, not its
    // text.
    EXPECT_EQ(productId.length(), (tarvelion_engine::getUserPackProductIdPrefix() + "Solo.").length() + 36);
}

// Calls the functions for single pads and columns directly, on a pack, session and grid inserted
// by hand, so that no pack document is needed.
TEST_F(PackDocumentTest, PadAndColumnObjectsTakeTheirDefaultsAndConversions)
{
    // Beats and the value stored for them. From 0.0625 (0.1) to 16 (0.9) there are eight doublings
    // and eight steps of 0.1; 3 beats gives 0.6, the place of 2 beats on that scale. Values below
    // the range give 0 and values above it stay at 0.9.
    const struct
    {
        float beats;
        float stored;
    } repeats[] = { { -1.0f, 0.0f }, { 0.05f, 0.0f }, { 0.0625f, 0.1f },
                    { 3.0f, 0.6f },  { 16.0f, 0.9f }, { 32.0f, 0.9f } };
    for (const auto& repeat : repeats)
        EXPECT_EQ(tarvelion_engine::repeatBeatsToStored(repeat.beats), repeat.stored) << repeat.beats;

    const auto folder = scratch.getChildFile("Objects");
    samples::test::makeSineWav(folder.getChildFile("samples/Kick"), 0.1);
    // The sample's name has no extension, and its track document is called Kickjson, without a
    // point, where Kick.wav has Kick.json.
    samples::test::writeText(folder.getChildFile("samples/Kickjson"), R"({"name":"Kick","mediaTypeId":1})");
    const auto packId = database->insertOrFail("samplePacks", samples::test::namedValues({ { "name", "P" } }));
    const auto sessionId = database->insertOrFail(
        "sampleSessions",
        samples::test::namedValues(
            { { "samplePackId", static_cast<juce::int64>(packId) }, { "columnCount", 4 }, { "rowCount", 4 } }));
    const auto gridId = database->insertOrFail(
        "sampleGrids", samples::test::namedValues({ { "sampleSessionId", static_cast<juce::int64>(sessionId) } }));

    ImportContext context;
    const auto samplesFolder = folder.getChildFile("samples");
    const auto pad = juce::JSON::parse(R"({"sampleName":"Kick","col":2,"line":1,"playMode":1})");
    const auto louder = juce::JSON::parse(R"({"sampleName":"Kick","col":2,"line":1,"playMode":1,"gain":0.25})");
    const auto padId = tarvelion_engine::importPad(context, pad, gridId, samplesFolder);
    ASSERT_NE(padId, -1);
    // The cell is taken: the pad there keeps its values unless overwrite is on.
    EXPECT_EQ(tarvelion_engine::importPad(context, louder, gridId, samplesFolder), padId);
    // A pad whose sample is not there gives -1 and leaves no row: the query on samplePads below
    // expects a single one.
    EXPECT_EQ(tarvelion_engine::importPad(context, juce::JSON::parse(R"({"sampleName":"None.wav","col":0})"), gridId,
                                          samplesFolder),
              -1);
    for (const char* column :
         { R"({"col":0,"filter":1.0})", R"({"col":1,"filter":-1.0})", R"({"col":2,"filter":0.0})", R"({"col":3})" })
        EXPECT_NE(tarvelion_engine::importPackColumn(context, juce::JSON::parse(column), sessionId), -1) << column;
    // Keys a document leaves out keep the tables' defaults: full gain, centred, full level.
    EXPECT_EQ(sql("SELECT mixerChannel, start, gain, pan, timeStretch, speedFactor FROM samplePads;"),
              "2|-1.0|1.0|0.5|1|1.0");
    // The filter goes from -1..1 to 0..1 as (filter + 1) / 2: 1.0 gives 1.0, -1.0 gives 0.0 and
    // 0.0 gives 0.5, which is also the value for a column without the key.
    EXPECT_EQ(sql("SELECT filter, level FROM samplePackColumns ORDER BY columnNo;"),
              lines({ "1.0|1.0", "0.0|1.0", "0.5|1.0", "0.5|1.0" }));

    reopen();
    // The same call that left the pad alone before must now write the gain of 0.25, in place: the
    // pad keeps its id.
    context.overwrite = true;
    EXPECT_EQ(tarvelion_engine::importPad(context, louder, gridId, samplesFolder), padId);
    EXPECT_EQ(sql("SELECT gain FROM samplePads;"), "0.25");
    // Kick was named by three importPad() calls, which must share one track row.
    EXPECT_EQ(count("sampleTracks"), 1);
}

TEST_F(PackDocumentTest, ATrackDocumentIsWrittenOncePerImportAndArtworksAreOnlyAdded)
{
    const auto folder = scratch.getChildFile("Tracks");
    samples::test::makePackSamples(folder);
    const auto document = folder.getChildFile("samples/Kick.json");
    ImportContext context;
    const auto id = tarvelion_engine::importTrackDocument(context, samples::test::readJson(document), document, 4);
    ASSERT_NE(id, -1);
    EXPECT_EQ(tarvelion_engine::importTrackDocument(context, samples::test::readJson(document), document, 4), id);
    EXPECT_EQ(count("sampleTracks"), 1);
    // The document is listed here although both calls returned the track's id, so an entry in
    // failedFiles does not mean that no row exists.
    EXPECT_TRUE(context.failedFiles.contains(document.getFullPathName()));

    // The same picture for the same path again: under the next free name.
    const auto picture = folder.getChildFile("artworks/kickart.png");
    // No file exists at /x/a.wav, so the call must manage with the path alone.
    const auto firstArtwork = tarvelion_engine::copyTrackArtwork(picture, "/x/a.wav", juce::File());
    EXPECT_EQ(tarvelion_engine::copyTrackArtwork(picture, "/x/a.wav", juce::File()), firstArtwork + "(2)");
    const auto thumbnail = juce::ImageFileFormat::loadFrom(
        samples::trackfiles::getTrackArtworksFolder().getChildFile(firstArtwork + "_thumb.png"));
    EXPECT_EQ(thumbnail.getWidth(), 200);
    EXPECT_EQ(thumbnail.getHeight(), 100);

    // A pack's image: decoded up to the first character outside the alphabet, again under "(2)".
    juce::MemoryBlock png;
    picture.loadFileAsData(png);
    const auto base64 = juce::Base64::toBase64(png.getData(), png.getSize());
    // The letters after "!" belong to the Base64 alphabet. A decoder that skipped the "!" and went
    // on would add bytes to the picture, and the last comparison would fail.
    const auto packArtwork = tarvelion_engine::importPackArtwork(base64 + "!garbage");
    EXPECT_EQ(tarvelion_engine::importPackArtwork(base64 + "!garbage"), packArtwork + "(2)");
    juce::MemoryBlock written;
    samples::trackfiles::getTrackArtworksFolder().getChildFile(packArtwork + ".png").loadFileAsData(written);
    // Compares size and bytes, so the picture must be stored exactly as decoded, not encoded anew.
    EXPECT_EQ(written, png);
}
TEST_F(PackDocumentTest, NumbersPastTheirRangeReadAsTheNearestEndOfIt)
{
    // Converted by a plain cast, a number past the range of its type was undefined behaviour (the
    // sanitizer build stopped at the first); found by the pack document fuzzer.
    using tarvelion_engine::packfiles::asFloat;
    using tarvelion_engine::packfiles::asInteger;
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    EXPECT_EQ(asInteger(1e308), largest);
    EXPECT_EQ(asInteger(-1e308), std::numeric_limits<juce::int64>::min());
    // Just past the limit: the largest int64 is about 9.22e18.
    EXPECT_EQ(asInteger(9.3e18), largest);
    // The fraction is cut towards zero; rounding down would give -3.
    EXPECT_EQ(asInteger(-2.5), -2);
    EXPECT_EQ(asFloat(1e308), std::numeric_limits<float>::max());
    // The lower end is the negated max(), because min() of a floating-point type is its smallest
    // positive normal value.
    EXPECT_EQ(asFloat(-1e308), -std::numeric_limits<float>::max());
    EXPECT_EQ(asFloat(0.25), 0.25f);

    const auto folder = scratch.getChildFile("Huge");
    samples::test::makePackSamples(folder);
    // The same limits reached through a whole import. The document has no sessions list; its size,
    // pads and tracks stand directly in it.
    const auto document = samples::test::writeText(
        folder.getChildFile("Huge.json"),
        R"({"name":"Huge","column_number":4,"row_number":-1e308,"productId":"com.test.huge",)"
        R"("pads":[{"sampleName":"Kick.wav","col":0,"line":0,"playMode":0,"repeat":1e308,"colorId":1e300}],)"
        R"("tracks":[{"col":0,"filter":1e308,"eq_bass":-1e308}]})");
    ImportContext context;
    EXPECT_NE(importDocument(context, document), -1) << context.failedFiles.joinIntoString(", ");
    // A repeat of 1e308 becomes the largest float and then the top stored value, 0.9. Rounding is
    // needed because 0.9 as a float widens to about 0.89999998.
    EXPECT_EQ(sql("SELECT round(repeat, 3) FROM samplePads;"), "0.9"); // the most beats stored
}
} // namespace samples::pack_document_tests
