/*
 * Drives a Session against a library file: rows are inserted or packs created, and the outcome is
 * read from the session's getters, its posted control values, the rendered audio and the tables.
 * Rows that a session should find are written before it opens, and sql() follows the last use of a
 * session because it closes it. Media loads, the reload of the last pack and calls from other
 * threads finish on the message loop, so the tests pump it before checking them. Tests that render
 * attach the session's processor before starting the offline device and detach it after stopping.
 */
#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/OfflineAudioDevice.h"
#include "engine/tests/SessionControlsTestSupport.h"
#include "media/recorder/Recorder.h"
#include "media/recorder/RecordingFileName.h"
#include "samples/Collection.h"
#include "samples/tests/PackFixtures.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tarvelion_engine
{
namespace
{
// Pairs column names with values for an insert or a lookup. A name given twice keeps its last
// value, as NamedValueSet::set() replaces an existing entry.
juce::NamedValueSet packTestValues(std::initializer_list<juce::NamedValueSet::NamedValue> values)
{
    juce::NamedValueSet set;
    for (const auto& value : values)
        set.set(value.name, value.value);
    return set;
}

/** A session on a library of the test's own, posting to the test's control centre; sql() closes the
    session and the library first, as the program leaves the file. */
class SessionPacksTest : public session_test::SessionControlsTest
{
protected:
    /** A pack row with a default session of that size and a main grid; the pack's id. */
    juce::int64 insertPack(const juce::String& name, int columns, int rows)
    {
        auto& db = database();
        // The product id is built from the name, "Wide" giving "product.Wide", so a test can load
        // the pack by product id without reading the row back.
        const auto packId = db.insertOrFail(
            "samplePacks", packTestValues({ { "name", name }, { "isUser", 1 }, { "productId", "product." + name } }));
        const auto sessionId =
            db.insertOrFail("sampleSessions", packTestValues({ { "samplePackId", (juce::int64) packId },
                                                               { "isDefault", 1 },
                                                               { "rowCount", rows },
                                                               { "columnCount", columns } }));
        db.insertOrFail("sampleGrids",
                        packTestValues({ { "sampleSessionId", (juce::int64) sessionId }, { "gridType", 0 } }));
        return packId;
    }
    /** A track of the file in the cell of the first pack's main grid. */
    void insertCell(const juce::File& file, int column, int row)
    {
        auto& db = database();
        // The lookup goes by grid type alone, so a test that wants cells in a certain pack has to
        // insert that pack first.
        const auto gridId = db.selectId("sampleGrids", packTestValues({ { "gridType", 0 } }));
        // The ASSERT macros return from the enclosing function, which therefore has to be void.
        // They end this helper, not the test that called it.
        ASSERT_NE(gridId, -1);
        const auto trackId = db.insertOrFail(
            "sampleTracks",
            packTestValues({ { "name", file.getFileNameWithoutExtension() }, { "filePath", file.getFullPathName() } }));
        ASSERT_NE(trackId, -1);
        ASSERT_NE(db.insertOrFail("samplePads", packTestValues({ { "sampleTrackId", (juce::int64) trackId },
                                                                 { "sampleGridId", (juce::int64) gridId },
                                                                 { "columnNo", column },
                                                                 { "rowNo", row },
                                                                 { "playModeId", 0 } })),
                  -1);
    }
};

TEST_F(SessionPacksTest, NewPacksAreMadeWholeUnderUniqueNamesAsTypedAndLoaded)
{
    // Both passes make the same five packs, and the expected rows differ in the drum grid alone.
    // The sql() call of the first pass closes its session, which lets the second pass delete the
    // file and open a new one.
    for (const bool drumming : { false, true })
    {
        const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, drumming) };
        // A new library: the collection's name caches go with the old one.
        samples::Collection::deleteInstance();
        libraryFile().deleteFile();
        auto& s = openSession();
        EXPECT_EQ(s.getRecordMode(), 2);
        EXPECT_EQ(s.getRecordLength(), 16);
        EXPECT_TRUE(s.getOverdub());

        // The first by the NewSamplePack control, as a skin or the remote app sends it.
        EXPECT_TRUE(centre.performCommand(
            control::ControlCommand(
                control::ControlAddress(Session::familyCode, Session::deviceCode, Session::newSamplePackId),
                control::ControlAction(control::ControlAction::setStringKind,
                                       control::ControlValue::string(R"({"name":"A","columnCount":4,"rowCount":4})"))),
            control::Modifiers()));
        EXPECT_EQ(s.getPackName(), "A");
        EXPECT_EQ(s.getColumnCount(), 4);
        EXPECT_EQ(s.getRowCount(), 4);
        EXPECT_EQ(s.getStringOutput(Session::samplePackNameId), "A");
        // The grid size holds the columns in the upper 16 bits and the rows in the lower: 4 by 4
        // is 4 * 65536 + 4 = 262148.
        EXPECT_TRUE(posted(Session::gridSizeId, control::ControlValue::integer(4 << 16 | 4)));
        EXPECT_TRUE(posted(Session::samplePackIdId, control::ControlValue::integer((int) s.getPackId())));
        EXPECT_NE(s.getGridId(), -1);
        EXPECT_EQ(s.getDrumGridId() != -1, drumming);

        // These names test the search for a free name and the SQL around it. The quote and the
        // semicolon have to be stored as text, and "%" and "_", which are wildcards in LIKE, have
        // to stand for themselves. The first "50%_x" therefore keeps its name and the repeat
        // becomes "50%_x (1)".
        for (const char* name : { "A", "A'); DROP TABLE samplePacks;--", "50%_x", "50%_x" })
            EXPECT_NE(s.createSamplePack(juce::String(R"({"columnCount":2,"rowCount":3,"name":)")
                                         + juce::JSON::toString(name) + "}"),
                      -1)
                << name;
        // Kept in a variable because the id is compared again after sql() has closed the session
        // that s refers to.
        const auto lastId = s.getPackId();
        EXPECT_EQ(s.getPackName(), "50%_x (1)");
        // Text that is no JSON object makes nothing and leaves the pack loaded.
        for (const char* text : { "", "not json", "[1,2]", "\"A\"" })
            EXPECT_EQ(s.createSamplePack(text), -1) << text;
        EXPECT_EQ(s.getPackId(), lastId);

        // The row "A|1|1.0|4x4|1|4|0,1|1" reads: a user pack of version 1.0, its default session
        // of 4 by 4, four column rows that use the infinite delay effect, grids of type 0 and 1,
        // and a product id that begins with "user.".
        EXPECT_EQ(sql("SELECT p.name, p.isUser, p.version, s.columnCount || 'x' || s.rowCount, s.isDefault,"
                      " (SELECT count(*) FROM samplePackColumns c JOIN effects e ON e.id = c.effectId"
                      "  WHERE c.sampleSessionId = s.id AND lower(e.name) = 'infinite delay'),"
                      " (SELECT group_concat(gridType) FROM sampleGrids g WHERE g.sampleSessionId = s.id),"
                      " p.productId LIKE 'user.%' FROM samplePacks p JOIN sampleSessions s ON s.samplePackId = p.id"
                      " ORDER BY p.id;"),
                  drumming ? "A|1|1.0|4x4|1|4|0,1|1\n"
                             "A (1)|1|1.0|2x3|1|2|0,1|1\n"
                             "A'); DROP TABLE samplePacks;--|1|1.0|2x3|1|2|0,1|1\n"
                             "50%_x|1|1.0|2x3|1|2|0,1|1\n"
                             "50%_x (1)|1|1.0|2x3|1|2|0,1|1"
                           : "A|1|1.0|4x4|1|4|0|1\n"
                             "A (1)|1|1.0|2x3|1|2|0|1\n"
                             "A'); DROP TABLE samplePacks;--|1|1.0|2x3|1|2|0|1\n"
                             "50%_x|1|1.0|2x3|1|2|0|1\n"
                             "50%_x (1)|1|1.0|2x3|1|2|0|1")
            << (drumming ? "drumming" : "audio only");
        EXPECT_EQ(samples::test::runSqlite(libraryFile(), "SELECT lastLoadedPackId FROM DBInfo;"),
                  juce::String(lastId));
        // One distinct author over five packs: they share a row of authors instead of adding one
        // per pack. The WHERE clause drops packs whose author does not exist, so the 5 also shows
        // that no pack points to a missing one.
        EXPECT_EQ(samples::test::runSqlite(libraryFile(), "SELECT count(DISTINCT authorId), count(*) FROM samplePacks"
                                                          " WHERE authorId IN (SELECT id FROM authors);"),
                  "1|5");
    }
}

TEST_F(SessionPacksTest, AFailingGridInsertLeavesNoRowOfTheNewPack)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, true) };
    openNewLibrary();
    // The trigger is added from outside the collection, so the collection lets go of the file
    // first. A trigger is stored in the database file and is still in force when the session opens
    // it.
    samples::Collection::getInstance().closeDatabase();
    // In SQLite, FAIL stops the statement but, unlike ROLLBACK, keeps what the transaction has
    // already changed. Any pack, session or column rows written by then therefore disappear only
    // if createSamplePack() undoes them.
    EXPECT_EQ(samples::test::runSqlite(libraryFile(), "CREATE TRIGGER refuseGrids BEFORE INSERT ON sampleGrids"
                                                      " BEGIN SELECT RAISE(FAIL, 'no grids'); END;"),
              "");
    auto& s = openSession();
    EXPECT_EQ(s.createSamplePack(R"({"name":"A","columnCount":4,"rowCount":4})"), -1);
    EXPECT_EQ(s.getPackId(), -1);
    EXPECT_EQ(s.getStringOutput(Session::samplePackNameId), "BROWSE PACKS");
    EXPECT_EQ(sql("SELECT (SELECT count(*) FROM samplePacks), (SELECT count(*) FROM sampleSessions),"
                  " (SELECT count(*) FROM samplePackColumns), (SELECT lastLoadedPackId FROM DBInfo);"),
              "0|0|0|-1");
}

TEST_F(SessionPacksTest, AWideSessionIsClampedAndSwitchingPacksStopsPlayingPadsAtOnce)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    openNewLibrary();
    const auto loop = samples::test::makeSineWav(scratch.getChildFile("loops/loop.wav"), 2.0);
    const auto wide = insertPack("Wide", 12, 3);
    insertCell(loop, 0, 0);
    insertCell(scratch.getChildFile("loops/missing.wav"), 11, 0); // beyond the grid: skipped
    const auto other = insertPack("Other", 2, 2);

    auto& s = openSession();
    test::OfflineAudioDevice device(48000.0, 256);
    s.getDriver().setProcessor(&s.getAudioProcessor());
    device.start(&s.getDriver());
    auto render = [&](int blocks) { device.renderWithMessages(blocks); };

    s.loadSamplePack(wide);
    // The row asks for 12 columns but the grid has ten. The session reports and posts the clamped
    // number, also inside the grid size: 10 * 65536 + 3 = 655363.
    EXPECT_EQ(s.getColumnCount(), 10);
    EXPECT_EQ(s.getRowCount(), 3);
    EXPECT_TRUE(posted(Session::gridSizeId, control::ControlValue::integer(655363)));
    EXPECT_TRUE(posted(Session::columnCountId, control::ControlValue::integer(10)));
    EXPECT_TRUE(posted(Session::rowCountId, control::ControlValue::integer(3)));
    EXPECT_EQ(s.getStringOutput(Session::samplePackNameId), "Wide");

    // The reference is used across the reload and the switch to the other pack: loading a pack
    // refills the pad at a position and does not replace the object.
    auto& pad = *s.getGridPad(0, 0, 0);
    EXPECT_EQ(pad.getMediaPath(), loop.getFullPathName());
    // That a pad is no longer loading does not by itself mean it has media, so the source is
    // waited for as well.
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] { return !pad.isMediaLoading() && pad.getAudioProcessor()->getMediaSource() != nullptr; }));
    pad.setPlayModeId(Pad::loopPlayMode);
    // Without a quantise the pad does not wait for a beat. The 20 blocks rendered next are 5120
    // frames, about 0.11 s at 48 kHz, while a beat at 120 BPM takes 0.5 s.
    pad.setQuantizeValue(0.0);
    pad.play(true);
    render(20);
    ASSERT_TRUE(pad.isPlaying());

    // The pack already loaded, with its default session: nothing stops, nothing reloads.
    s.loadSamplePack(wide);
    EXPECT_TRUE(pad.isPlaying());

    // The library resets the pack: the next change of its row reloads the grid and takes the new
    // tempo. The same pack stops no pad: the playing pad's cell loads again and it plays on from
    // the reloaded media by itself.
    engine.requestPackReload();
    s.getSamplePack()->setBpm(100.0, false);
    s.getSamplePack()->saveNow();
    EXPECT_EQ(s.getPackBpm(), 100.0);
    EXPECT_NEAR(s.getBeatClock().getBpm(0), 100.0, 1e-9);
    EXPECT_EQ(pad.getMediaPath(), loop.getFullPathName());
    // The path is back as soon as the row is saved, but the media is loaded anew, so the wait is
    // repeated before the pad is expected to play.
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] { return !pad.isMediaLoading() && pad.getAudioProcessor()->getMediaSource() != nullptr; }));
    render(20);
    ASSERT_TRUE(pad.isPlaying()) << "restarted with the reloaded cell";
    EXPECT_EQ(pad.getPlayModeId(), Pad::loopPlayMode); // the cell row's

    s.loadSamplePack(other);
    EXPECT_FALSE(pad.isPlaying()) << "stopped before the new pack's pads load";
    EXPECT_EQ(s.getColumnCount(), 2);
    EXPECT_TRUE(posted(Session::gridSizeId, control::ControlValue::integer(2 << 16 | 2)));
    EXPECT_TRUE(posted(Session::samplePackIdId, control::ControlValue::integer((int) other)));
    // No block was rendered between loading the pack and the check above, so the stop does not
    // depend on the audio callback. These 40 blocks then let the output run out, and the last 256
    // samples have to be exact zeros.
    render(40);
    const auto& left = device.rendered.at(0);
    EXPECT_TRUE(std::all_of(left.end() - 256, left.end(), [](float v) { return v == 0.0f; }));

    // A pack id without a row changes nothing; a product id from another thread switches on the
    // message thread.
    s.loadSamplePack(9999);
    s.loadSamplePackByProductId("product.none");
    EXPECT_EQ(s.getPackId(), other);
    // join() makes sure that the call has returned, so the unchanged pack id below shows that the
    // switch was merely queued. It takes place once this thread pumps its messages.
    std::thread([&] { s.loadSamplePackByProductId("product.Wide"); }).join();
    EXPECT_EQ(s.getPackId(), other);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return s.getPackId() == wide; }));
    EXPECT_EQ(s.getStringOutput(Session::samplePackInappId), "product.Wide");
    device.stop();
    s.getDriver().setProcessor(nullptr);
}

TEST_F(SessionPacksTest, TheNextSessionReloadsTheLastPackAndFollowsItsRows)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    const auto packId = openSession().createSamplePack(R"({"name":"Again","columnCount":3,"rowCount":2})");
    ASSERT_NE(packId, -1);
    closeSession();

    auto& s = openSession();
    // The pack stored as last loaded may arrive by a message after openSession() has returned,
    // hence the wait.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return s.getPackId() == packId; }));
    EXPECT_EQ(s.getPackName(), "Again");
    EXPECT_EQ(s.getColumnCount(), 3);
    // The JSON text gave no tempo, so 120 BPM is the default of a new pack.
    EXPECT_EQ(engine.getPackBpm(), 120.0);

    // A change of the pack's row is published; the session row's new size reaches the grid; the
    // pack's deletion empties it.
    s.getSamplePack()->setName("Renamed", false);
    s.getSamplePack()->saveNow();
    EXPECT_EQ(s.getStringOutput(Session::samplePackNameId), "Renamed");
    EXPECT_EQ(s.getPackName(), "Renamed");
    auto* record = s.getSampleSession();
    ASSERT_NE(record, nullptr);
    // The size belongs to the session's row, not to the pack's. Saving it is enough to resize the
    // grid, and the value posted for three columns and four rows is 3 * 65536 + 4 = 196612.
    record->setRowCount(4, false);
    record->saveNow();
    EXPECT_EQ(s.getRowCount(), 4);
    EXPECT_TRUE(posted(Session::gridSizeId, control::ControlValue::integer(3 << 16 | 4)));
    s.getSamplePack()->removeFromDatabase();
    EXPECT_EQ(s.getPackId(), -1);
    EXPECT_EQ(s.getColumnCount(), 0);
    EXPECT_EQ(s.getStringOutput(Session::samplePackNameId), "BROWSE PACKS");
    EXPECT_TRUE(posted(Session::gridSizeId, control::ControlValue::integer(0)));
    // The quantise getters still answer when no pack is loaded: 4.0 for the main grid and 0.125
    // for the drums.
    EXPECT_EQ(s.getPackQuantize(), 4.0);
    EXPECT_EQ(s.getPackDrumQuantize(), 0.125);
}

TEST_F(SessionPacksTest, TheRecordLengthAndOverdubFollowTheirSettingsAndTheLengthIsWrittenAtOnce)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    settings::SettingsManager manager;
    TarvelionSettingsProvider provider;
    manager.addProvider(provider);
    manager.setValue(settingIds::recOverdub, false);
    // Installed before the session opens, so that the session finds overdub off from the start.
    // The record length has not been set yet and still reads 16.
    tarvelion_program::getTestProgramServices().setSettings(&manager);
    auto& s = openSession();
    EXPECT_FALSE(s.getOverdub());
    EXPECT_EQ(s.getRecordLength(), 16);
    manager.setValue(settingIds::recOverdub, true);
    manager.setValue(settingIds::recLengthInBeats, 32);
    EXPECT_TRUE(s.getOverdub());
    EXPECT_EQ(s.getRecordLength(), 32);
    // The new length is in the manager as soon as the call returns, without pumping messages or
    // closing the session.
    s.setRecordLength(8);
    EXPECT_EQ(manager.getValue(settingIds::recLengthInBeats).getIntValue(), 8);
    // The manager is local to this test, but the fixture's session would outlive it. The session
    // is therefore closed and the pointer in the program services cleared before the manager is
    // destroyed.
    closeSession();
    tarvelion_program::getTestProgramServices().setSettings(nullptr);
}

TEST_F(SessionPacksTest, RecordingsAreNamedInsideTheFolderAndFiledOneRowAFile)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    auto& s = openSession();
    ASSERT_NE(s.createSamplePack(R"({"name":"../../x %Y","columnCount":1,"rowCount":1})"), -1);
    ASSERT_EQ(s.getPackName(), "../../x %Y");

    // The recorder cannot record without a device here: the template it is given is what counts.
    ASSERT_TRUE(s.startRecording());
    auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
    ASSERT_NE(recorder, nullptr);
    const auto pattern = recorder->getFilenamePattern();
    EXPECT_FALSE(recorder->isRecording());
    // The pattern has been copied by now, and the file name below is built from that copy, so the
    // recorder is no longer needed.
    qorv::Recorder::deleteInstance();
    // The slashes are dropped and the "%" is doubled, which turns "../../x %Y" into "....x %%Y".
    // Without its slashes the name cannot lead out of the recordings folder. The leading tokens
    // give the date.
    EXPECT_EQ(pattern, "%Y %m %D - ....x %%Y - ");
    const auto recordings = scratch.getChildFile("Recordings");
    // juce::Time counts months from 0, so 11 is December.
    const juce::Time time(2026, 11, 16, 21, 0);
    const auto file = rec::RecordingFileName(recordings, pattern).makeFile(time, {});
    EXPECT_EQ(file.getParentDirectory(), recordings);
    // The doubled "%" keeps a "%" of the name, but the date tokens are expanded before "%%" is.
    EXPECT_EQ(file.getFileName(), "2026 December 16 - ....x %2026 - .tmp");

    // A finished recording of two files (and one that is gone) gives a row for each file.
    const auto a = samples::test::makeSineWav(recordings.getChildFile("a.wav"), 0.5);
    const auto b = samples::test::makeSineWav(recordings.getChildFile("b.wav"), 0.5);
    // The paths come as one string separated by semicolons. The duration is stored as passed,
    // 1500.0 for both files although each lasts 0.5 s, while the size is that of the file itself.
    // The rows carry the pack's name as typed, slashes included, and the second gets " (1)" to
    // stay unique.
    s.addSessionRecording(a.getFullPathName() + ";" + recordings.getChildFile("gone.wav").getFullPathName() + ";"
                              + b.getFullPathName(),
                          1500.0);
    // An empty list of files adds no row, as the two rows expected below show.
    s.addSessionRecording({}, 10.0);
    EXPECT_EQ(sql("SELECT name, bpm, duration, size, filePath FROM sessionRecordings ORDER BY id;"),
              "../../x %Y|120.0|1500.0|" + juce::String(a.getSize()) + "|" + a.getFullPathName() + "\n"
                  + "../../x %Y (1)|120.0|1500.0|" + juce::String(b.getSize()) + "|" + b.getFullPathName());
}

TEST(SessionRecordingNames, ThePackIsReadBackFromTheNamesTheRecorderGivesAndFromNoOther)
{
    const juce::File folder("/recordings");
    const juce::Time time(2026, 11, 16, 21, 0);
    // Names are built with the session's own prefix and the recorder's file name class, so reading
    // is tested against what is written. The prefix ends in " - " and the suffix begins with a
    // space, which explains the two spaces before "Channel A" in the literal name below.
    const auto named = [&](const juce::String& pack, const juce::String& suffix, const juce::String& extension) {
        rec::RecordingFileName name(folder, Session::makeRecordingPrefix(pack));
        name.setSuffix(suffix);
        name.setExtension(extension);
        return name.makeFile(time, {}).getFileName();
    };
    // 150 characters, more than a file name has room for. Of the 128, ".wav" takes 4 and "2026
    // December 16 - " takes 19, which leaves the first 105 characters of the pack's name and
    // nothing of the suffix.
    const juce::String longName = juce::String::repeatedString("long ", 30);
    // Each file name is paired with the pack name expected from it. "A - B" contains the separator
    // itself and still has to come back whole, while "a/b?" comes back as "ab" because the dropped
    // characters are not in the file name.
    const std::pair<juce::String, juce::String> recorded[] = {
        { named("Cut Short", " Tarvelion Recording", ".aiff"), "Cut Short" },
        { named("A - B", " Channel B", ".wav"), "A - B" },
        { named("", " Master Mix", ".flac"), "" },
        { named("50% off", " Aux Input", ".ogg"), "50% off" },
        { named("a/b?", " Channel A", ".m4a"), "ab" },
        // The recorder's " (2)" when the name is taken; a name cut to 128 characters keeps its
        // extension and the beginning of the pack's name.
        { "2026 December 16 - Pack -  Channel A (2).wav", "Pack" },
        { named(longName, " Channel A", ".wav"), longName.substring(0, 128 - 4 - 19) },
    };
    for (const auto& [fileName, pack] : recorded)
    {
        SCOPED_TRACE(fileName);
        const auto read = Session::getPackNameOfRecording(fileName);
        // A pack without a name reads back as an empty string, which has to stay distinct from the
        // empty optional given for a foreign file.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, pack);
    }
    // Besides a plain "loop.wav" these are near misses, among them a .txt extension, a year of two
    // digits, a day of one digit, a missing dash and a missing month.
    for (const char* other : { "loop.wav", "2026 December 16 - Pack -  Channel A.txt", "2026 December 16 - Pack.WAV",
                               "26 December 16 - Pack.wav", "2026 December 6 - Pack.wav", "2026 December 16 Pack.wav",
                               "2026  16 - Pack.wav", "2026 December 16 -.wav" })
        EXPECT_FALSE(Session::getPackNameOfRecording(other).has_value()) << other;
}

// The first pad pressed starts the stopped clock and sounds at once; one pressed 0.7 s later
// waits for the next beat of that clock (the pack's quantise of a beat at 120 BPM).
TEST_F(SessionPacksTest, ASecondPadPressedWhileTheFirstPlaysStartsOnTheNextBeatOfItsClock)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    openNewLibrary();
    const auto pack = insertPack("Loops", 2, 2);
    insertCell(samples::test::makeSineWav(scratch.getChildFile("loops/a.wav"), 2.0), 0, 0);
    insertCell(samples::test::makeSineWav(scratch.getChildFile("loops/b.wav"), 2.0), 1, 0);
    // Four beats at 120 BPM last 2 s, the length of both files. Setting the mixer channel to the
    // column puts the two pads on different channels, 0 and 1.
    ASSERT_TRUE(database().executeAll(juce::StringArray { "UPDATE samplePacks SET bpm = 120, quantize = 1;",
                                                          "UPDATE sampleTracks SET bpm = 120, beats = 4;",
                                                          "UPDATE samplePads SET mixerChannel = columnNo;" }));
    auto& s = openSession();
    // A beat at 120 BPM is 0.5 s, which is 24000 frames at 48 kHz.
    constexpr int block = 256, beat = 24000;
    test::OfflineAudioDevice device(48000.0, block);
    s.getDriver().setProcessor(&s.getAudioProcessor());
    device.start(&s.getDriver());
    s.loadSamplePack(pack);
    Pad* pads[] = { s.getGridPad(0, 0, 0), s.getGridPad(0, 1, 0) };
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        return std::all_of(std::begin(pads), std::end(pads), [](Pad* pad) {
            return !pad->isMediaLoading() && pad->getAudioProcessor()->getMediaSource() != nullptr;
        });
    }));
    device.renderWithMessages(20);

    // As the pad's button sends it: State on, then off.
    const auto press = [&](Pad& pad) {
        juce::uint8 family = 0, deviceCode = 0;
        juce::String name;
        pad.getFamily(family, deviceCode, name);
        for (const bool down : { true, false })
            centre.performCommand(
                control::ControlCommand(ControlAddress(family, deviceCode, 0, Pad::stateId),
                                        ControlAction(ControlAction::setLogicKind, ControlValue::logic(down))),
                control::Modifiers());
    };
    // The frame (from the first press) of the block in which each pad's processor first played.
    const auto pressed = (long) device.rendered.at(0).size();
    long started[2] = { -1, -1 };
    const auto renderBlocks = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            // Taken before rendering, so it is the first frame of the block. Rendering one block
            // at a time keeps the error of a start below one block, and the test for a negative
            // value keeps the first start found.
            const long frame = (long) device.rendered.at(0).size() - pressed;
            device.renderWithMessages(1);
            for (int p = 0; p < 2; ++p)
                if (started[p] < 0 && pads[p]->getAudioProcessor()->isPlaying())
                    started[p] = frame;
        }
    };
    press(*pads[0]);
    // 33600 / 256 rounds down to 131 blocks, or 33536 frames. Beat 1 at about 24000 has then
    // passed, and the next one is beat 2 at about 48000.
    renderBlocks(beat * 7 / 5 / block); // 0.7 s
    ASSERT_GE(started[0], 0);
    EXPECT_LE(started[0], 2 * block) << "the first pad sounds at once";
    EXPECT_EQ(started[1], -1);
    press(*pads[1]);
    // 187 more blocks bring the total to 81408 frames, well past beat 2 but short of the 96000
    // frames of the first file, so both pads should be sounding in the last block.
    renderBlocks(2 * beat / block);
    ASSERT_GE(started[1], 0);
    // The clock started a block before the first pad; the second starts on its beat 2 (1 s).
    EXPECT_LE(std::labs(started[1] - (started[0] - block + 2 * beat)), block) << started[0] << " " << started[1];
    const auto& left = device.rendered.at(0);
    const float loudest = juce::FloatVectorOperations::findMaximum(&*(left.end() - block), block);
    EXPECT_GT(loudest, 0.7f) << "both pads sound (one alone peaks below 0.5)";
    // The device stops calling the driver before the processor is taken away from it.
    device.stop();
    s.getDriver().setProcessor(nullptr);
}
} // namespace
} // namespace tarvelion_engine
