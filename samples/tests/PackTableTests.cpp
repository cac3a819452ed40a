/*
 * Puts rows straight into a new library, wraps them in the pack, session, grid, pad, column and
 * track classes, and calls their methods. The results are read back both from the objects and by
 * plain SQL on the same connection, so a change that stays in memory can be told from one that
 * reached the tables. The tests of lookup names and colours need no library. Much of the rest is
 * about removal and duplication: which rows follow their owner, which files may be deleted, and
 * when a copy is refused with -1.
 */
#include "samples/Collection.h"
#include "samples/LookupTables.h"
#include "samples/SamplePack.h"
#include "samples/SamplePad.h"
#include "samples/SampleSession.h"
#include "samples/SampleTrack.h"

#include "SamplesTestSupport.h"

#include <gtest/gtest.h>

namespace samples::pack_tests
{
using samples::test::LibraryFolderTest;
using samples::test::namedValues;
using samples::test::runSqlite;
using samples::test::sqliteLines;

namespace
{
/** A new library with rows inserted by the tests. */
class PackTableTest : public LibraryFolderTest
{
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        // Borrowed from the library that the base class manages; it is set anew for each test,
        // after the base class has done its own setup.
        database = &openNewLibrary();
    }

    std::int64_t insert(const juce::String& table, std::initializer_list<juce::NamedValueSet::NamedValue> values)
    {
        // A failed insert gives -1. It is reported here without ending the test, so later failures
        // may only be its consequence.
        const auto id = database->insertOrFail(table, namedValues(values));
        EXPECT_NE(id, -1) << table;
        return id;
    }

    // Columns come before rows, as in the names of the grid sizes: 4, 8 is the 4x8 session.
    std::int64_t insertSession(std::int64_t packId, int columns, int rows)
    {
        return insert(
            SampleSession::tableName,
            { { "samplePackId", static_cast<juce::int64>(packId) }, { "columnCount", columns }, { "rowCount", rows } });
    }

    // The path is only stored, so it need not lead to a file unless the test is about deleting it.
    std::int64_t insertTrack(const juce::String& path)
    {
        return insert(SampleTrack::tableName, { { "name", "t" }, { "filePath", path } });
    }

    // Column comes before row. A substitute is a second track that the pad uses besides its own;
    // -1 means none.
    std::int64_t insertPad(std::int64_t gridId, std::int64_t trackId, int column, int row, std::int64_t substitute = -1)
    {
        return insert(SamplePad::tableName,
                      { { "sampleTrackId", static_cast<juce::int64>(trackId) },
                        { "sampleGridId", static_cast<juce::int64>(gridId) },
                        { "columnNo", column },
                        { "rowNo", row },
                        { "playModeId", 1 },
                        { "mixerChannel", -1 },
                        { "audioSubstituteSampleTrackId", static_cast<juce::int64>(substitute) } });
    }

    juce::String query(const juce::String& sql)
    {
        juce::StringArray rows;
        // The caller gives what follows SELECT, as one text expression. The leading 0 fills the
        // column that readText passes over, so the caller's value is the one read.
        sqlite_wrapper::Statement statement(database->getConnection(), "SELECT 0, " + sql);
        // An SQL error comes back as text in angle brackets, so it shows up in the failed
        // comparison instead of passing for an empty result.
        if (!database->getConnection().prepare(statement))
            return "<" + database->getConnection().getLastErrorMessage() + ">";
        while (statement.step() && statement.hasRow())
            rows.add(statement.readText());
        return rows.joinIntoString("\n");
    }

    Database* database = nullptr;
};
} // namespace

TEST(LookupNames, LegacyEffectNamesAndKeyNames)
{
    // Old names are matched without regard to case, and names the library already uses, such as
    // Crush, pass unchanged. An empty name becomes Delay, while an unknown one gives an empty
    // string, so the two cases can be told apart.
    const std::vector<std::pair<const char*, const char*>> imported = {
        { "flanger", "Flangus" },
        { "Whoosh", "Bliss" },
        { "Ping Pong Delay", "Infinite Delay" },
        { "Reverb", "Infinite Delay" },
        { "Crush", "Crush" },
        { "", "Delay" },
        { "Wobble", "" },
    };
    for (const auto& [legacy, library] : imported)
        EXPECT_EQ(Effect::translateLegacyName(legacy), library) << legacy;
    // The way back loses detail: Reverb is imported as Infinite Delay, which is exported as Delay.
    // A name without an old counterpart also becomes Delay, so the result here is never empty for
    // these inputs.
    const std::vector<std::pair<const char*, const char*>> exported = {
        { "Infinite Delay", "Delay" }, { "BLISS", "Whoosh" }, { "Flangus", "Flanger" },
        { "Low Phaser", "Delay" },     { "Wobble", "Delay" }, { "", "Delay" },
    };
    for (const auto& [library, legacy] : exported)
        EXPECT_EQ(Effect::toLegacyName(library), legacy) << library;

    // Indices 0 to 11 are the major keys and 12 to 23 the minor ones, so Cm is 0 + 12. An index
    // outside gives "-", and the search by name respects case.
    EXPECT_EQ(SampleKey::getKeyName(0), "C");
    EXPECT_EQ(SampleKey::getKeyName(23), "Bm");
    EXPECT_EQ(SampleKey::getKeyName(24), "-");
    EXPECT_EQ(SampleKey::getKeyName(-1), "-");
    EXPECT_EQ(SampleKey::getKeyIndex("Cm"), 12);
    EXPECT_EQ(SampleKey::getKeyIndex("cm"), -1);
}

TEST(LookupNames, GridSizeSuffixesAreRemovedFromTheEnd)
{
    // The results are those of one pass that tries 2x2 before 4x8. "Tech 4x8 2x2" loses both, but
    // "Tech 2x2 4x8" keeps its 2x2, which reaches the end too late. Once a size is found at the
    // end, its earlier occurrences go as well, as in "Set 2x2 Mix 2x2". Sizes outside the known
    // ones and a capital X are left alone.
    const std::vector<std::pair<const char*, const char*>> names = {
        { "Deep House 4x8", "Deep House" },
        { "Set 2x2 Mix 2x2", "Set Mix" },
        { "Tech 4x8 2x2", "Tech" },
        { "Tech 2x2 4x8", "Tech 2x2" },
        { "Kit 12x8", "Kit 12x8" },
        { "Kit 4X8", "Kit 4X8" },
        { "Big 10x10", "Big" },
    };
    for (const auto& [name, base] : names)
        EXPECT_EQ(SamplePack::removeGridSizeSuffix(name), base) << name;
}

TEST(LookupNames, ColumnColoursAndTheirDefaults)
{
    const std::vector<std::pair<int, juce::uint32>> colours = {
        { 0, 0xFF3286EA }, { 7, 0xFFDD56FF }, { 8, 0xFFE8281E }, { 14, 0xFFFFDF6F }, { 15, 0xFFF1E300 },
    };
    for (const auto& [id, argb] : colours)
        EXPECT_EQ(SamplePackColumn::getColour(id).getARGB(), argb) << id;
    // The default depends on the column's index: column 2 gets colour 14. Indices beyond the
    // table, here 10 and -1, fall back to colour 0.
    const std::vector<std::pair<int, int>> defaults = { { 0, 9 }, { 2, 14 }, { 9, 7 }, { 10, 0 }, { -1, 0 } };
    for (const auto& [index, colorId] : defaults)
        EXPECT_EQ(SamplePackColumn::getDefaultColorId(index), colorId) << index;
}

TEST_F(PackTableTest, TheLargestSessionBecomesTheDefaultAndARemovedSessionLeavesTheList)
{
    const auto packId = insert(SamplePack::tableName, { { "name", "Deep House" } });
    // None of the sessions is flagged as the default. The sizes are chosen for a tie: 16 cells,
    // then 32 and 32.
    const auto small = insertSession(packId, 4, 4);
    const auto wide = insertSession(packId, 8, 4);
    const auto tall = insertSession(packId, 4, 8);
    {
        SamplePack pack(database->getSamplePack(packId));
        // The insert sets the date itself; two seconds allow for the time between the insert and
        // this check. The values below are likewise defaults, as the row was given just a name.
        EXPECT_NEAR(static_cast<double>(pack.getDateAdded().toMilliseconds()),
                    static_cast<double>(juce::Time::currentTimeMillis()), 2000.0);
        EXPECT_EQ(pack.getAuthorId(), 0);
        EXPECT_EQ(pack.getBpm(), 120.0);
        EXPECT_EQ(pack.getQuantize(), 4.0);
        ASSERT_EQ(pack.getNumSessions(), 3);
        EXPECT_FALSE(pack.hasDefaultSession());
        EXPECT_EQ(pack.getDefaultSessionId(), small); // the first, flagged with a delayed save
        EXPECT_EQ(pack.getDefaultSessionId(), small);

        // Loading with true chooses the default again by size. The 8x4 and 4x8 sessions both have
        // 32 cells, and the first of them wins.
        pack.loadSessions(true);
        EXPECT_EQ(pack.getDefaultSessionId(), wide);
        // Reads the table to show that the flag was saved and that the earlier choice lost it,
        // leaving a single default.
        EXPECT_EQ(query("group_concat(id || ':' || isDefault) FROM sampleSessions"),
                  juce::String(small) + ":0," + juce::String(wide) + ":1," + juce::String(tall) + ":0");

        // A size that no session has gives false and removes nothing.
        EXPECT_FALSE(pack.removeSessionWithGridSize(2, 2, true, true));
        EXPECT_TRUE(pack.removeSessionWithGridSize(8, 4, true, true));
        ASSERT_EQ(pack.getNumSessions(), 2);
        EXPECT_EQ(pack.getSession(0)->getId(), small);
        // The list in the object closes the gap at once, so the tall session moves from index 2 to
        // 1 and index 2 now gives null.
        EXPECT_EQ(pack.getSession(1)->getId(), tall);
        EXPECT_EQ(pack.getSessionIdWithGridSize(4, 8), tall);
        EXPECT_EQ(pack.getSession(2), nullptr);
    }
    EXPECT_EQ(query("count(*) FROM sampleSessions"), "2");
}

TEST_F(PackTableTest, DeletingASessionOfOnePackLeavesAnotherPacksChosenDefault)
{
    const auto a = insert(SamplePack::tableName, { { "name", "A" } });
    const auto b = insert(SamplePack::tableName, { { "name", "B" } });
    insertSession(a, 4, 4);
    insertSession(a, 8, 8);
    const auto chosen = insertSession(b, 4, 4);
    insertSession(b, 8, 8);
    SamplePack packA(database->getSamplePack(a));
    SamplePack packB(database->getSamplePack(b));
    // The smaller session is chosen on purpose. If the removal in pack A made pack B choose again
    // by size, the 8x8 session would take over and the checks below would fail.
    packB.setDefaultSession(packB.getSession(0));
    ASSERT_EQ(packB.getDefaultSessionId(), chosen);

    EXPECT_TRUE(packA.removeSessionWithGridSize(8, 8, false, false));
    EXPECT_EQ(packB.getDefaultSessionId(), chosen);
    EXPECT_EQ(query("isDefault FROM sampleSessions WHERE id = " + juce::String(chosen)), "1");
    // Counts the flags of pack B as well, because a second default beside the chosen one would not
    // show in the check before.
    EXPECT_EQ(query("count(*) FROM sampleSessions WHERE isDefault = 1 AND samplePackId = " + juce::String(b)), "1");
}

TEST_F(PackTableTest, ResetFilesSplitOutsideQuotesAndOnlyThoseInsideSamplesAreDeleted)
{
    const auto samples = scratch.getChildFile("Samples");
    const auto inside = samples.getChildFile("Pack/reset.xml");
    const auto outside = scratch.getChildFile("Elsewhere/reset.xml");
    for (const auto& file : { inside, outside })
        ASSERT_TRUE(file.create().wasOk());
    // A link inside Samples to the file outside: the resolved path counts.
    const auto link = samples.getChildFile("link.xml");
    // The file is the target and the argument is the link to create; true replaces a link that is
    // already there.
    ASSERT_TRUE(outside.createSymbolicLink(link, true));

    // The column holds several paths separated by line breaks. The session gets the outside path
    // too, so its own removal is tested along with the pack's.
    const auto packId =
        insert(SamplePack::tableName, { { "name", "P" },
                                        { "resetFile", inside.getFullPathName() + "\n" + link.getFullPathName() + "\n"
                                                           + outside.getFullPathName() } });
    const auto sessionId = insertSession(packId, 4, 4);
    ASSERT_TRUE(database->update(SampleSession::tableName, namedValues({ { "resetFile", outside.getFullPathName() } }),
                                 namedValues({ { "id", static_cast<juce::int64>(sessionId) } })));
    {
        SamplePack quoted(database->getSamplePack(packId));
        // With false the new text stays in this object. The removal below depends on that, as it
        // reads the stored paths from the row again.
        quoted.setResetFile("a\nb\n", false);
        // A line break at the end gives an empty last entry, while an empty text gives no entries
        // at all.
        EXPECT_EQ(quoted.getResetFiles(), juce::StringArray({ "a", "b", "" }));
        quoted.setResetFile("\"x\ny\"\nz", false);
        // A line break between quotes does not split, and the quotes remain part of the entry.
        EXPECT_EQ(quoted.getResetFiles(), juce::StringArray({ "\"x\ny\"", "z" }));
        quoted.setResetFile({}, false);
        EXPECT_TRUE(quoted.getResetFiles().isEmpty());
    }
    SamplePack(database->getSamplePack(packId)).remove(true, true);
    EXPECT_FALSE(inside.exists());
    EXPECT_FALSE(inside.getParentDirectory().exists()); // left empty
    // The outside file is named directly, through the link and by the session, and must survive
    // all three.
    EXPECT_TRUE(outside.existsAsFile());
    // Two counts of zero joined as text.
    EXPECT_EQ(query("count(*) FROM samplePacks") + query("count(*) FROM sampleSessions"), "00");
}

TEST_F(PackTableTest, PadsExportTheirRepeatInBeatsAndCopyOnlyIntoAFreeCell)
{
    const auto packId = insert(SamplePack::tableName, { { "name", "P" } });
    const auto sessionId = insertSession(packId, 4, 4);
    const auto gridId = insert(SampleGrid::tableName, { { "sampleSessionId", static_cast<juce::int64>(sessionId) } });
    const auto trackId = insertTrack("/l/a.wav");
    SamplePad pad(database->getSamplePad(insertPad(gridId, trackId, 0, 0)));
    // Values the insert left out: colour 0, a start of -1 and choke group 0.
    EXPECT_EQ(pad.getColorId(), 0);
    EXPECT_EQ(pad.getStart(), -1.0);
    EXPECT_EQ(pad.getChokeGroup(), 0);
    // The stored repeat is a position between 0 and 1, and the document gives beats. The tested
    // positions above 0 lie on 2 to the power of 10r - 5: 0.3 gives 2 to the power of -2, which is
    // 0.25, and 0.9 gives 16. Position 0 is a case of its own and gives -1.
    for (const auto& [repeat, beats] : std::vector<std::pair<float, double>> {
             { 0.3f, 0.25 }, { 0.0f, -1.0 }, { 0.1f, 0.0625 }, { 0.5f, 1.0 }, { 0.9f, 16.0 } })
    {
        pad.setRepeat(repeat, false);
        EXPECT_EQ(static_cast<double>(pad.toJson()["repeat"]), beats) << repeat;
    }
    EXPECT_EQ(pad.toJson().getName(0).toString(), "col");

    // A copy takes the pad's values except those passed in. With nothing passed it aims at the
    // pad's own cell, which is occupied.
    EXPECT_EQ(pad.insertCopy({}), -1); // the same cell
    const auto copy = pad.insertCopy(namedValues({ { "columnNo", 1 }, { "mixerChannel", 3 } }));
    EXPECT_NE(copy, -1);
    // The copy just made now occupies column 1, so the same request fails the second time.
    EXPECT_EQ(pad.insertCopy(namedValues({ { "columnNo", 1 } })), -1);
    EXPECT_EQ(pad.duplicate({}), -1);
    // A pad without a row has nothing to copy and gives -1 as well.
    EXPECT_EQ(SamplePad(nullptr).insertCopy({}), -1);
    // The refused copies left no rows behind, and the changed mixer channel went into the copy and
    // not into the original.
    EXPECT_EQ(query("group_concat(columnNo || ':' || mixerChannel) FROM samplePads"), "0:-1,1:3");
}

TEST_F(PackTableTest, ASessionDuplicateCopiesItsGridsPadsAndColumns)
{
    const auto packId = insert(SamplePack::tableName, { { "name", "P" } });
    const auto sessionId = insertSession(packId, 4, 4);
    const auto session = static_cast<juce::int64>(sessionId);
    const auto trackId = insertTrack("/l/a.wav");
    // The pads of each grid stand in the column numbered like the grid's type, so a pad that was
    // copied into the wrong grid would show in the joined text below.
    for (int type = 0; type < 2; ++type)
    {
        const auto gridId = insert(SampleGrid::tableName, { { "sampleSessionId", session }, { "gridType", type } });
        insertPad(gridId, trackId, type, 0);
        insertPad(gridId, trackId, type, 1);
    }
    insert(SamplePackColumn::tableName,
           { { "sampleSessionId", session }, { "columnNo", 0 }, { "filter", 0.5 }, { "eqBass", 0.75 } });
    // Column 1 is left out, so the copy must keep the column numbers and not count them afresh.
    insert(SamplePackColumn::tableName, { { "sampleSessionId", session }, { "columnNo", 2 } });

    // The passed value replaces the row count, while the column count of 4 is taken over; the
    // check reads 8:4.
    const auto copy = SampleSession(database->selectRowById(SampleSession::tableName, sessionId))
                          .duplicate(namedValues({ { "rowCount", 8 } }));
    ASSERT_NE(copy, -1);
    const auto copied = juce::String(copy);
    EXPECT_EQ(query("rowCount || ':' || columnCount || ':' || effectId FROM sampleSessions WHERE id = " + copied),
              "8:4:0");
    EXPECT_EQ(query("group_concat(g.gridType || '/' || p.columnNo || '/' || p.rowNo) FROM samplePads p JOIN "
                    "sampleGrids g ON g.id = p.sampleGridId WHERE g.sampleSessionId = "
                    + copied),
              "0/0/0,0/0/1,1/1/0,1/1/1");
    EXPECT_EQ(query("group_concat(columnNo) FROM samplePackColumns WHERE sampleSessionId = " + copied), "0,2");
    // Two grids of the original and two of the copy: the original keeps its own.
    EXPECT_EQ(query("count(*) FROM sampleGrids"), "4");

    SamplePackColumn column(database->getColumnsOfSession(copy)[0]);
    const auto json = column.toJson();
    // The stored values run from 0 to 1 and the document centres them on zero. Both results fit 2v
    // - 1: 0.5 becomes 0, and 0.75 becomes 0.5.
    EXPECT_EQ(static_cast<double>(json["filter"]), 0.0);
    EXPECT_EQ(static_cast<double>(json["eq_bass"]), 0.5);
    EXPECT_EQ(json["effect_name"].toString(), "Delay");
    // This is column number 2, second in the list. No colour was stored, so it shows its default,
    // colour 14.
    EXPECT_EQ(SamplePackColumn(database->getColumnsOfSession(copy)[1]).getDisplayColour().getARGB(), 0xFFFFDF6F);
}

TEST_F(PackTableTest, TheLastPadOfATrackTakesTheTrackAndItsFileInsideSamplesOnly)
{
    const auto samples = scratch.getChildFile("Samples");
    const auto insideFile = samples.getChildFile("Pack/a.wav");
    const auto outsideFile = scratch.getChildFile("Music/b.wav");
    for (const auto& file : { insideFile, outsideFile })
        ASSERT_TRUE(file.create().wasOk());
    const auto packId = insert(SamplePack::tableName, { { "name", "P" } });
    const auto gridId =
        insert(SampleGrid::tableName, { { "sampleSessionId", static_cast<juce::int64>(insertSession(packId, 4, 4)) } });
    const auto inside = insertTrack(insideFile.getFullPathName());
    const auto outside = insertTrack(outsideFile.getFullPathName());
    const auto shared = insertTrack("/l/shared.wav");
    const auto first = insertPad(gridId, inside, 0, 0);
    const auto second = insertPad(gridId, outside, 1, 0);
    const auto third = insertPad(gridId, shared, 2, 0);
    // This pad keeps two tracks in use at once: the outside one as its own and the shared one as
    // its substitute.
    insertPad(gridId, outside, 3, 0, shared); // uses the shared track as its substitute

    // The inner query fixes the order of the ids before they are joined. The lambda runs the query
    // at each call, so it sees the current rows.
    const auto tracks = [&] { return query("group_concat(id) FROM (SELECT id FROM sampleTracks ORDER BY id)"); };
    // The shared track loses the only pad that plays it directly but stays, because a substitute
    // counts as a use.
    SamplePad(database->getSamplePad(third)).remove(true, true);
    EXPECT_EQ(tracks(), juce::String(inside) + "," + juce::String(outside) + "," + juce::String(shared));
    // The outside track stays too, as the pad in column 3 still plays it.
    SamplePad(database->getSamplePad(second)).remove(true, true);
    EXPECT_EQ(tracks(), juce::String(inside) + "," + juce::String(outside) + "," + juce::String(shared));
    // With false as the first flag the track is kept even though this was its last pad.
    SamplePad(database->getSamplePad(first)).remove(false, true);
    EXPECT_EQ(tracks(), juce::String(inside) + "," + juce::String(outside) + "," + juce::String(shared));

    // A grid's removal passes its flags to each pad: the last users go, and their tracks.
    insertPad(gridId, inside, 0, 0);
    // The inside track's new pad and the pad in column 3 are the last ones. Removing them frees
    // all three tracks, the shared one included, since its substitute use ends here.
    SampleGrid(database->selectRowById(SampleGrid::tableName, gridId)).remove(true, true);
    EXPECT_EQ(tracks(), "");
    EXPECT_FALSE(insideFile.exists());
    // The track's row is gone, but its file lies outside Samples and is left in place.
    EXPECT_TRUE(outsideFile.existsAsFile());
    EXPECT_EQ(query("count(*) FROM samplePads"), "0");
}
TEST_F(PackTableTest, PackDocumentObjectsNameTheIdsTheyStore)
{
    auto& collection = Collection::getInstance();
    const auto author = collection.getAuthorId("Ann");
    // The row stores ids and the document gives names. Key ids are one above the key index: id 1
    // is index 0, which is C.
    const auto packId = insert(
        SamplePack::tableName,
        { { "name", "P" }, { "version", 1.5 }, { "keyId", 1 }, { "authorId", static_cast<juce::int64>(author) } });
    SamplePack pack(database->getSamplePack(packId));
    auto json = pack.toJson();
    EXPECT_EQ(json["author"].toString(), "Ann");
    EXPECT_EQ(json["key"].toString(), "C");
    EXPECT_EQ(json["version"].toString(), "1.5");
    EXPECT_EQ(json["image"].toString(), ""); // no artwork, no default picture either
    // A whole version number is written without decimals, so 1.0 becomes "1" while 1.5 keeps its
    // fraction.
    pack.setVersion(1.0, false);
    EXPECT_EQ(pack.toJson()["version"].toString(), "1");

    const auto trackId = insert(SampleTrack::tableName, { { "name", "Loop" },
                                                          { "filePath", "/l/Loop One.wav" },
                                                          { "typeId", 2 },
                                                          { "keyId", 13 },
                                                          { "release", 0.25 } });
    SampleTrack track(database->getSampleTrack(trackId));
    json = track.toJson();
    // In the document "name" is the file name with its extension, which is how pads refer to a
    // sample; the track's own name goes into "displayName".
    EXPECT_EQ(json["name"].toString(), "Loop One.wav");
    EXPECT_EQ(json["displayName"].toString(), "Loop");
    EXPECT_EQ(json["type"].toString(), "fx");
    EXPECT_EQ(json["style"].toString(), "None");
    // Id 13 is index 12, the first minor key.
    EXPECT_EQ(json["key"].toString(), "Cm");
    // The document spells this key "releas", although the column is named release. Correcting the
    // spelling would break the exchange of documents.
    EXPECT_EQ(static_cast<double>(json["releas"]), 0.25);
    EXPECT_FALSE(json.contains("videoWidth"));
    EXPECT_EQ(track.getKeyName(), "Cm");
    EXPECT_EQ(track.getInstrumentName(), "None");
}
TEST_F(PackTableTest, APackDuplicateTakesANewNameAndCopiesItsSessions)
{
    const auto packId = insert(SamplePack::tableName, { { "name", "P" }, { "bpm", 96.0 } });
    const auto sessionId = insertSession(packId, 4, 4);
    const auto gridId = insert(SampleGrid::tableName, { { "sampleSessionId", static_cast<juce::int64>(sessionId) } });
    insertPad(gridId, insertTrack("/l/a.wav"), 0, 0);
    insert(SamplePackColumn::tableName,
           { { "sampleSessionId", static_cast<juce::int64>(sessionId) }, { "columnNo", 0 } });
    SamplePack pack(database->getSamplePack(packId));
    // Pack names must be unique, so a copy with nothing changed is refused with -1.
    EXPECT_EQ(pack.duplicate({}), -1); // the name is taken
    const auto copy = pack.duplicate(namedValues({ { "name", "P copy" } }));
    ASSERT_NE(copy, -1);
    const auto copied = juce::String(copy);
    // A value that was not passed, here the tempo, comes from the original.
    EXPECT_EQ(query("name || ':' || bpm FROM samplePacks WHERE id = " + copied), "P copy:96.0");
    EXPECT_EQ(query("count(*) FROM sampleSessions WHERE samplePackId = " + copied), "1");
    // The joins lead from the pad through its grid and session to the new pack, so the count is 1
    // only if the whole chain was copied and linked to the copy's own rows.
    EXPECT_EQ(query("count(*) FROM samplePads p JOIN sampleGrids g ON g.id = p.sampleGridId JOIN sampleSessions s ON "
                    "s.id = g.sampleSessionId WHERE s.samplePackId = "
                    + copied),
              "1");
    // One column belongs to the original session and one to its copy.
    EXPECT_EQ(query("count(*) FROM samplePackColumns"), "2");
}
} // namespace samples::pack_tests
