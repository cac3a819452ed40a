// The library's dialogs on a library file of the test's own: the new pack written in one piece
// (or, when the database refuses a row, not at all), the pack dialog's edits and sessions, and the
// recording dialog's layout, edits, preview and upload details. Windows on a display of the
// suite's own, typed into and clicked with xdotool.
#include "engine/libraryui/LibraryDialogMaker.h"
#include "engine/libraryui/PackDialogs.h"
#include "engine/libraryui/RecordDetails.h"
#include "engine/tests/LoadedPadTestSupport.h"
#include "media/tests/MediaTestSupport.h"
#include "media/transcode/MuxerQdVideo.h"
#include "platform/files/ExclusiveFiles.h"
#include "samples/import/LibraryControllable.h"
#include "samples/import/LibraryDialogs.h"
#include "settings/ProgramServices.h"
#include "sharing/RemoteMedia.h"
#include "sharing/tests/TestService.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

namespace tarvelion_engine
{
namespace
{
using tarvelion::test::pumpUntil;

// The tables drive the pack dialogs' text helpers directly, with no window or library, so a
// changed rule shows here before it shows as a wrong row or label in the dialog tests below.
TEST(LibraryDialogTexts, TempoFilterTimeTextAndQuantizeEntries)
{
    // The filter keeps digits and the decimal point and turns a comma into a point. "12,5x" thus
    // becomes "12.5", "a1b2" closes up to "12", the sign of "-3" is dropped and an empty text
    // stays empty instead of becoming 0.
    const std::pair<const char*, const char*> tempos[] = {
        { "120", "120" }, { "96.5", "96.5" }, { "12,5x", "12.5" }, { "a1b2", "12" }, { "", "" }, { "-3", "3" },
    };
    for (const auto& [typed, kept] : tempos)
        EXPECT_EQ(pack_dialogs::filterTempoText(typed), kept) << typed;

    // Minutes are padded to two digits once there is an hour before them: 192 s is 3 min 12 s,
    // "3:12", while 3675 s is 3600 + 60 + 15, "1:01:15".
    const std::pair<int, const char*> times[] = {
        { 0, "0:00" }, { 5, "0:05" }, { 59, "0:59" }, { 192, "3:12" }, { 3600, "1:00:00" }, { 3675, "1:01:15" },
    };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(pack_dialogs::timeText(seconds), text) << seconds;

    // These beat counts are zero or powers of two, which a double holds exactly, so both
    // directions of the mapping can be compared with plain equality.
    const std::pair<int, double> entries[] = { { 1, 0.0 }, { 2, 0.0625 }, { 4, 0.25 }, { 8, 4.0 }, { 12, 64.0 } };
    for (const auto& [id, beats] : entries)
    {
        EXPECT_EQ(pack_dialogs::quantizeOfEntry(id), beats) << id;
        EXPECT_EQ(pack_dialogs::entryOfQuantize(beats), id) << id;
    }
    // Three beats match no entry, and the answer is 0, the id a juce::ComboBox uses for "nothing
    // selected".
    EXPECT_EQ(pack_dialogs::entryOfQuantize(3.0), 0);
}

// The dialogs are driven from both sides: real X input and direct calls go in, and the result is
// read back with sql from the rows the dialog wrote. The fixture follows one dialog window at a
// time through the window pointer, which launch sets and closeDialog waits on.
class LibraryDialogsTest : public pad_test::LoadedPadTest
{
protected:
    // This runs once, before the suite's first test, so that no window is opened on another
    // display.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        LoadedPadTest::SetUp();
        startSession(false);
    }
    void TearDown() override
    {
        // The dialog goes before the base class tears down, because its content works on the
        // session and library set up there. Taking the maker out here also covers a test that a
        // failed ASSERT left early.
        closeDialog();
        installLibraryDialogs(false);
        LoadedPadTest::TearDown();
    }

    /** The content in a dialog window as the library controllable launches it. */
    template <typename Content>
    Content& launch(Content* content, const juce::String& title)
    {
        // setOwned hands the content to the window, and launchAsync makes a modal window that
        // deletes itself when dismissed. The returned reference is therefore valid only until the
        // dialog closes.
        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = title;
        options.content.setOwned(content);
        options.dialogBackgroundColour = juce::Colour(0xff1f1f1f);
        options.resizable = false;
        options.useNativeTitleBar = true;
        window = options.launchAsync();
        // Both conditions are needed: JUCE can call the window showing before the X server has
        // mapped it, and a click sent by xdotool in between would miss it. EXPECT is used because
        // gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(pumpUntil([&] {
            return window != nullptr && window->isShowing()
                   && tarvelion::test::xMapStateOf(tarvelion::test::xWindowOf(*window)).contains("IsViewable");
        }));
        return *content;
    }
    /** Closes the dialog and every box it left open. */
    void closeDialog()
    {
        // Leaving the modal state starts the window's own deletion; cancelling the remaining modal
        // components then takes the alert boxes that the dialog opened.
        if (window != nullptr)
            window->exitModalState(0);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        // The deletions are carried out by the message loop, so it is pumped until the safe
        // pointer is null and no modal component is left. Without this wait a box could reach into
        // the next step of a test.
        pumpUntil([&] {
            return window == nullptr && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
        });
    }
    /** The statement's rows through the library's own connection (it holds the file exclusively):
        columns joined by "|", rows by newlines; the error text when it fails. */
    juce::String sql(const juce::String& statement)
    {
        auto* handle = database().getConnection().getHandle();
        sqlite3_stmt* prepared = nullptr;
        // A statement that does not compile leaves the prepared pointer null, so this early return
        // has nothing to finalise.
        if (sqlite3_prepare_v2(handle, statement.toRawUTF8(), -1, &prepared, nullptr) != SQLITE_OK)
            return "Error: " + juce::String(sqlite3_errmsg(handle));
        juce::StringArray rows;
        int code = SQLITE_ROW;
        // The code that ends the loop is kept, since SQLITE_DONE and an error both stop it and are
        // told apart below.
        while ((code = sqlite3_step(prepared)) == SQLITE_ROW)
        {
            juce::StringArray columns;
            for (int c = 0; c < sqlite3_column_count(prepared); ++c)
            {
                // The text belongs to SQLite and lasts until the next step, so it is copied at
                // once. A NULL column becomes an empty string, which makes NULL and '' look alike;
                // a query that must tell them apart compares inside the SQL.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, c));
                columns.add(text != nullptr ? juce::String::fromUTF8(text) : juce::String());
            }
            rows.add(columns.joinIntoString("|"));
        }
        // The statement is finalised before the result is judged, so that a failed step leaves no
        // open statement on the connection shared with the library.
        sqlite3_finalize(prepared);
        if (code != SQLITE_DONE)
            return "Error: " + juce::String(sqlite3_errmsg(handle));
        // Two columns 4 and 2 in one row give "4|2". No row gives an empty string, which callers
        // check with isNotEmpty before they build the id into another statement.
        return rows.joinIntoString("\n");
    }

    /** The packet-copying muxer's own kind of video (VP8 with a Vorbis sound of 2 s) copied into
        the folder, with its recording row; the file is missing when ffmpeg could not make it. */
    struct VideoRecording
    {
        juce::File file;
        juce::String id;
    };
    VideoRecording makeVideoRecording(const juce::File& folder)
    {
        // Picture and sound both last 2 s. The replacement tests rely on that: a new sound of 1 s
        // halves the decoded sound, while the file as a whole stays about 2 s long.
        const auto video = media::test::makeLavfiFixture("take.webm", "testsrc=duration=2:size=160x120:rate=10",
                                                         { "-f", "lavfi", "-i", "sine=frequency=300:duration=2", "-c:v",
                                                           "libvpx", "-deadline", "realtime", "-c:a", "libvorbis" });
        // The tests rewrite the video in place, so they work on a copy and leave the fixture file
        // as it was made.
        const auto copy = folder.getChildFile("take.webm");
        if (!video.existsAsFile() || !video.copyFileTo(copy))
            return {};
        // The duration column is in milliseconds, hence 2000.0 for the 2 s fixture.
        const auto id =
            database().insertOrFail(samples::SessionRecording::tableName, samples::test::namedValues({
                                                                              { "name", "video take" },
                                                                              { "filePath", copy.getFullPathName() },
                                                                              { "duration", 2000.0 },
                                                                          }));
        return { copy, juce::String(id) };
    }

    // The click is a real pointer event at the component's centre on the screen, so it takes the
    // same way as a user's: it can move the focus, and it reaches whatever lies on top at that
    // point. Callers pump for its effect.
    static void click(juce::Component& component)
    {
        const auto centre = component.localPointToGlobal(component.getLocalBounds().getCentre());
        // With --sync xdotool waits until the pointer has arrived, otherwise the button could be
        // pressed at its former place.
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centre.x), juce::String(centre.y) });
        tarvelion::test::xdotool("click 1");
    }
    static void keepScreenshot(const char* name)
    {
        // Pictures are taken only when the environment variable names a folder; in other runs this
        // does nothing and needs no import program.
        if (const char* folder = std::getenv("TARVELION_SCREENSHOTS"))
            tarvelion::test::runAndRead(std::string("import -window root ") + folder + "/" + name + ".png");
    }

    // The pointer turns null when the window is deleted, and the tests read that as "the dialog
    // has closed". A test that gets its window from the library controllable assigns it here too,
    // so that TearDown closes it.
    juce::Component::SafePointer<juce::DialogWindow> window;
};

// One pack goes through the plain form from defaults to the OK button, and the rows are then
// followed from samplePacks to its session, columns and grids by the ids found on the way.
TEST_F(LibraryDialogsTest, ANewPackIsWrittenWholeWithItsSessionColumnsAndGridsAndLoaded)
{
    auto* content = new NewPackDetails(false);
    EXPECT_EQ(content->getWidth(), 700);
    auto& dialog = launch(content, "New Pack");
    EXPECT_EQ(dialog.getNameLabel().getText(), "New pack");
    EXPECT_EQ(dialog.getQuantizeSelector().getText(), "4");
    EXPECT_EQ(dialog.getTempoLabel().getText(), "120");

    // A second "New pack" takes the next free name as soon as it is typed.
    dialog.getNameLabel().setText("pad tests", juce::sendNotificationSync);
    EXPECT_EQ(dialog.getNameLabel().getText(), "pad tests (1)");

    // Typed into the tempo label: the filter keeps 12.5.
    click(dialog.getTempoLabel());
    // The keys go to whatever has the focus, so the typing waits until the label has opened its
    // editor.
    ASSERT_TRUE(pumpUntil([&] { return dialog.getTempoLabel().isBeingEdited(); }));
    // The label's editor starts with the old "120", which has to be cleared or the typed text
    // would be added to it.
    tarvelion::test::xdotool("key ctrl+a BackSpace");
    tarvelion::test::xdotool("type --delay 30 '12,5x'");
    tarvelion::test::xdotool("key Return");
    ASSERT_TRUE(pumpUntil([&] { return dialog.getTempoLabel().getText() == "12.5"; }))
        << dialog.getTempoLabel().getText();

    // The item ids are the counts themselves: ids 4 and 2 come back as columnCount 4 and rowCount
    // 2 below. The synchronous notification makes the dialog react before the call returns.
    dialog.getColumnSelector().setSelectedId(4, juce::sendNotificationSync);
    dialog.getRowSelector().setSelectedId(2, juce::sendNotificationSync);
    dialog.getKeySelector().setText("C#m", juce::sendNotificationSync);
    // A condition that is never true turns pumpUntil into a plain 300 ms run of the message loop,
    // enough for the window to repaint before the picture.
    pumpUntil([] { return false; }, 300);
    keepScreenshot("new-pack");
    click(dialog.getOkButton());
    // The window closing is the sign that the pack was written; a refused write leaves it open
    // with a message.
    ASSERT_TRUE(pumpUntil([&] { return window == nullptr; }));

    const auto packId = sql("select id from samplePacks where name = 'pad tests (1)'");
    ASSERT_TRUE(packId.isNotEmpty());
    // productId is compared inside the SQL because a NULL would otherwise read as empty as well:
    // the last column is 1 for an empty string, 0 for other text and empty for NULL.
    EXPECT_EQ(sql("select bpm, quantize, drumQuantize, isUser, version, productId = '' from samplePacks where id = "
                  + packId),
              "12.5|4.0|0.0|0|0.0|1");
    EXPECT_EQ(sql("select name from sampleKey where id = (select keyId from samplePacks where id = " + packId + ")"),
              "C#m");
    // This also guards the number of sessions. A second one would give two ids on two lines, and
    // the statements built from them would return an error text instead of the expected row.
    const auto sessionId = sql("select id from sampleSessions where samplePackId = " + packId);
    EXPECT_EQ(sql("select columnCount, rowCount, isDefault from sampleSessions where id = " + sessionId), "4|2|1");
    // The smallest and the largest effect name being equal proves that the four columns share one
    // effect, without listing them. Column numbers start at 0, and upper keeps the comparison free
    // of the name's case.
    EXPECT_EQ(sql("select group_concat(c.columnNo) || ' ' || upper(min(e.name)) || ' ' || upper(max(e.name)) from "
                  "samplePackColumns c"
                  " join effects e on e.id = c.effectId where c.sampleSessionId = "
                  + sessionId + " order by c.columnNo"),
              "0,1,2,3 INFINITE DELAY INFINITE DELAY");
    EXPECT_EQ(sql("select group_concat(gridType) from sampleGrids where sampleSessionId = " + sessionId), "0,1");
    // Loading the new pack goes on after the dialog has closed, so the session's pack id is waited
    // for before its quantise is read.
    EXPECT_TRUE(runUntil([&] { return session->getPackId() == packId.getLargeIntValue(); }));
    // Pads on the pack's quantise launch on the division the dialog showed: every fourth beat.
    EXPECT_EQ(session->getQuantize(), clocks::BeatClock::divisionIndexFromBeats(4.0));
}

// The dialogs are built but not shown: their layout is already done after construction, so the
// boxes can be measured without a window, in the plain and in the extended form.
TEST_F(LibraryDialogsTest, TheSizeBoxesShowTheirLargestCountWhole)
{
    // A box too narrow for its text shows "." or a squashed number in its place.
    for (const bool extended : { false, true })
    {
        NewPackDetails dialog(extended);
        for (auto* box : { &dialog.getColumnSelector(), &dialog.getRowSelector() })
        {
            // An empty box would make the index below -1, which selects nothing and leaves an
            // empty text that fits in every width.
            ASSERT_GT(box->getNumItems(), 0);
            box->setSelectedItemIndex(box->getNumItems() - 1, juce::dontSendNotification);
            // A ComboBox draws its text in a child label that it does not hand out, so the label
            // is looked for among the children.
            juce::Label* text = nullptr;
            for (auto* child : box->getChildren())
                if (auto* label = dynamic_cast<juce::Label*>(child))
                    text = label;
            ASSERT_NE(text, nullptr);
            // The room is the label's width without its borders: a label of 40 px with 5 px on
            // either side leaves 30 px for the text. The font's unsquashed width has to fit into
            // it.
            const auto room = text->getBorderSize().subtractedFrom(text->getLocalBounds()).getWidth();
            EXPECT_LE(text->getFont().getStringWidthFloat(text->getText()), static_cast<float>(room))
                << (extended ? "extended " : "") << text->getText() << " in " << box->getWidth() << " px";
        }
    }
}

// The grids are written after the pack, session and column rows have been started, so refusing
// them shows whether the earlier rows are taken back. The dialog must also survive, so that the
// user's input is not lost.
TEST_F(LibraryDialogsTest, ARefusedGridRowLeavesNoPartOfThePackAndTheDialogOpenWithItsMessage)
{
    const auto packsBefore = sql("select count(*) from samplePacks");
    const auto sessionsBefore = sql("select count(*) from sampleSessions");
    const auto columnsBefore = sql("select count(*) from samplePackColumns");
    // In SQLite raise(fail) stops the statement but neither undoes earlier changes nor ends the
    // transaction. The counts can therefore match below only if the dialog's own writing takes its
    // rows back.
    ASSERT_TRUE(database().getConnection().execute(
        "create trigger refuseGrids before insert on sampleGrids begin select raise(fail, 'refused'); end"));

    auto* content = new NewPackDetails(true);
    EXPECT_EQ(content->getWidth(), 1000);
    auto& dialog = launch(content, "New Pack");
    // The extended form's product id: nothing of the account's full name.
    const auto productId = dialog.getField(7).getText();
    // The id holds the name in URL form, so the space of "New pack" appears as %20.
    EXPECT_TRUE(productId.startsWith("user.New%20pack."));
    // The fifth field of the passwd entry is cut at its first comma, which leaves the account's
    // full name: "Name,Room,Phone" gives "Name".
    const auto gecos =
        juce::String(tarvelion::test::runAndRead("getent passwd \"$USER\" | cut -d: -f5 | cut -d, -f1")).trim();
    // Many accounts have no full name, and an empty text is contained in every string, so the
    // check would fail without this condition. The name is escaped in the same way as the id
    // before it is looked for.
    if (gecos.isNotEmpty())
    {
        EXPECT_FALSE(productId.containsIgnoreCase(juce::URL::addEscapeChars(gecos, false))) << productId;
    }
    EXPECT_EQ(dialog.getField(6).getText(), "1");
    EXPECT_TRUE(dialog.getUserToggle().getToggleState());

    // If the dialog closes instead of showing its message, its content is deleted. The safe
    // pointer lets the wait end in that case too, and the next check reports it without touching
    // the deleted component.
    juce::Component::SafePointer<NewPackDetails> open(&dialog);
    click(dialog.getOkButton());
    ASSERT_TRUE(pumpUntil([&] { return open == nullptr || open->getMessageLabel().isVisible(); }));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(window != nullptr && window->isShowing());
    keepScreenshot("new-pack-refused");
    EXPECT_EQ(sql("select count(*) from samplePacks"), packsBefore);
    EXPECT_EQ(sql("select count(*) from sampleSessions"), sessionsBefore);
    EXPECT_EQ(sql("select count(*) from samplePackColumns"), columnsBefore);
    // The drop going through also shows that the connection still takes statements after the
    // refused write.
    EXPECT_TRUE(database().getConnection().execute("drop trigger refuseGrids"));
}

// One pack is edited in the plain form, then in the extended one, and its sessions go through a
// chain in which a step builds on the one before: 10x10 is resized to 4x4, the 4x4 is duplicated
// to 10x10, then the copy and the original are deleted.
TEST_F(LibraryDialogsTest, PackDetailsWriteTheirEditsAndTheSessionsAreAddedResizedDuplicatedAndDeleted)
{
    const auto packId = juce::String(session->getPackId());
    // One pad of the 10 x 10 session holds a track that no other pad uses.
    auto& pad = loadLoop(0, 1.0);
    juce::ignoreUnused(pad);
    // A second pack whose name the first is renamed to.
    ASSERT_GT(session->createSamplePack(R"({"name":"other","columnCount":4,"rowCount":4})"), 0);
    ASSERT_TRUE(runUntil([&] { return !session->isGridAnimationRunning(); }));
    // The first pack is loaded again and waited for, so that the session has the edited pack open
    // and not the second one.
    session->loadSamplePack(packId.getLargeIntValue());
    ASSERT_TRUE(runUntil([&] { return session->getPackId() == packId.getLargeIntValue(); }));
    const auto defaultSession = sql("select id from sampleSessions where samplePackId = " + packId);
    // This is the precondition for the end of the test: with exactly one pad holding a track,
    // deleting the last session that uses it must lower the track count by one.
    ASSERT_EQ(sql("select count(*) from samplePads p join sampleGrids g on g.id = p.sampleGridId"
                  " where g.sampleSessionId = "
                  + defaultSession + " and p.sampleTrackId > 0"),
              "1");
    // The pad count of the untouched session is the measure for the resize and the duplicate
    // below.
    const auto pads = sql("select count(*) from samplePads p join sampleGrids g on g.id = p.sampleGridId"
                          " where g.sampleSessionId = "
                          + defaultSession);

    auto* content = new PackDetails(packId, false);
    EXPECT_EQ(content->getWidth(), 640);
    auto& dialog = launch(content, "Pack");
    dialog.getNameLabel().setText("other", juce::sendNotificationSync);
    // "other" is taken by the second pack, so the row gets the next free name. It is read straight
    // after the call because the synchronous notification has already written it.
    EXPECT_EQ(sql("select name from samplePacks where id = " + packId), "other (1)");
    dialog.getKeySelector().setText("C#m", juce::sendNotificationSync);
    dialog.getQuantizeSelector().setText("1/4", juce::sendNotificationSync);
    EXPECT_EQ(sql("select quantize from samplePacks where id = " + packId), "0.25");

    // "Copyright" goes to the row when its editor loses the focus.
    closeDialog();
    // A second dialog reads the pack afresh, so the C#m found in it came from the library and not
    // from the first dialog's state.
    auto* extendedContent = new PackDetails(packId, true);
    EXPECT_EQ(extendedContent->getWidth(), 960);
    auto& extended = launch(extendedContent, "Pack");
    EXPECT_EQ(extended.getKeySelector().getText(), "C#m");
    click(extended.getField(1));
    tarvelion::test::xdotool("type --delay 30 'Mine'");
    // While the editor has the focus the row keeps its old value; the click on another field below
    // is what hands the text over.
    EXPECT_EQ(sql("select copyright from samplePacks where id = " + packId), "");
    click(extended.getShortDescription());
    // The save of the edit can still be pending at this point, so it is flushed before the row is
    // read.
    extended.getPack()->flushPendingSave();
    EXPECT_EQ(sql("select copyright, keyId from samplePacks where id = " + packId), "Mine|14");

    // A 6 x 4 session, then the list shows it.
    EXPECT_GT(extended.addSession(6, 4), 0);
    // A size the pack already has is refused with -1, and the count below confirms that no second
    // row was written.
    EXPECT_EQ(extended.addSession(6, 4), -1);
    EXPECT_EQ(sql("select count(*) from sampleSessions where samplePackId = " + packId
                  + " and columnCount = 6 and rowCount = 4 and isDefault = 0"),
              "1");
    // The list builds its row components later than the data changes, so both the number of rows
    // and their presence on the screen are waited for before rows are looked up.
    ASSERT_TRUE(
        pumpUntil([&] { return extended.getSessionList().getNumRowsOnScreen() >= 2 && extended.getNumRows() == 2; }));
    keepScreenshot("pack-details");

    // The row is looked up anew for each step, since the list makes and reuses its components when
    // the sessions change and a kept pointer could show another session or be gone. A row without
    // a component on the screen gives null.
    auto rowOf = [&](const juce::String& text) -> PackDetailsSessionRow* {
        for (int r = 0; r < extended.getNumRows(); ++r)
            if (auto* row = dynamic_cast<PackDetailsSessionRow*>(extended.getSessionList().getComponentForRowNumber(r)))
                if (row->getGridSizeText() == text)
                    return row;
        return nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] { return rowOf("10x10") != nullptr; }));
    // Resizing keeps the pads; a duplicate copies them into a non-default session.
    ASSERT_TRUE(rowOf("10x10")->resizeTo(4, 4));
    // The session shrinks from 10 x 10 to 4 x 4 in its own row, under the same id. Its pads are
    // counted next, because those outside the new size must stay in the library.
    EXPECT_EQ(sql("select columnCount, rowCount from sampleSessions where id = " + defaultSession), "4|4");
    EXPECT_EQ(sql("select count(*) from samplePads p join sampleGrids g on g.id = p.sampleGridId"
                  " where g.sampleSessionId = "
                  + defaultSession),
              pads);
    ASSERT_TRUE(pumpUntil([&] { return rowOf("4x4") != nullptr; }));
    // The 4 x 4 session now grows into a 10 x 10 copy. The copy has the full number of pads, not
    // just those inside 4 x 4, and column rows for its own ten columns.
    const auto copy = rowOf("4x4")->duplicateTo(10, 10);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(sql("select isDefault, columnCount from sampleSessions where id = " + juce::String(copy)), "0|10");
    EXPECT_EQ(sql("select count(*) from samplePads p join sampleGrids g on g.id = p.sampleGridId"
                  " where g.sampleSessionId = "
                  + juce::String(copy)),
              pads);
    EXPECT_EQ(sql("select count(*) from samplePackColumns where sampleSessionId = " + juce::String(copy)), "10");

    // Deleting the copy with "Remove" leaves the tracks the original's pads still use; deleting
    // the original then removes the track that only its pads used.
    const auto tracks = sql("select count(*) from sampleTracks");
    ASSERT_TRUE(pumpUntil([&] { return rowOf("10x10") != nullptr; }));
    // The argument true stands for the "Remove" answer; this direct call asks nothing. The track
    // is still used by the original's pads, so the number of tracks must not change.
    rowOf("10x10")->deleteSession(true);
    EXPECT_EQ(sql("select count(*) from sampleTracks"), tracks);
    ASSERT_TRUE(pumpUntil([&] { return rowOf("10x10") == nullptr && rowOf("4x4") != nullptr; }));
    rowOf("4x4")->deleteSession(true);
    EXPECT_EQ(sql("select count(*) from sampleSessions where id = " + defaultSession), "0");
    // With the original gone the one loaded track has no user left, so exactly one row less
    // remains.
    EXPECT_EQ(sql("select count(*) from sampleTracks"), juce::String(tracks.getIntValue() - 1));
}

// The dialog is checked in the order of its life: bounds from the constructor, preview and edits
// in a window, the upload details made from the edited recording, then what closing leaves in the
// row and the preview pad.
TEST_F(LibraryDialogsTest, TheRecordingDialogLaysOutWritesBackPreviewsAndPreparesItsUploads)
{
    const auto file = makeLoop(3.4);
    const auto recordingId =
        database().insertOrFail(samples::SessionRecording::tableName, samples::test::namedValues({
                                                                          { "name", "take" },
                                                                          { "filePath", file.getFullPathName() },
                                                                          { "duration", 3400.0 },
                                                                          { "bpm", 120.0 },
                                                                          { "size", (juce::int64) file.getSize() },
                                                                          { "description", "first" },
                                                                      }));
    ASSERT_GT(recordingId, 0);
    auto* content = new RecordDetails(juce::String(recordingId));
    ASSERT_EQ(content->getBounds(), juce::Rectangle<int>(0, 0, 640, 480));
    // Three buttons with gaps of 20 share the width: (640 - 4 * 20) / 3 is 186.67, rounded to 187.
    // The next ones start at 20 + 187 + 20 = 227 and 227 + 187 + 20 = 434, and 410 + 50 leaves 20
    // below.
    EXPECT_EQ(content->getButton(RecordDetails::openButton).getBounds(), juce::Rectangle<int>(20, 410, 187, 50));
    EXPECT_EQ(content->getButton(RecordDetails::soundCloudButton).getBounds(), juce::Rectangle<int>(227, 410, 187, 50));
    EXPECT_EQ(content->getButton(RecordDetails::youtubeButton).getBounds(), juce::Rectangle<int>(434, 410, 187, 50));
    // The recording is a sound file, so there is no video whose sound could be replaced.
    EXPECT_FALSE(content->getButton(RecordDetails::replaceButton).isVisible());
    auto& dialog = launch(content, "Record");
    auto* preview = session->getPreviewPad();
    ASSERT_NE(preview, nullptr);
    // The dialog plays through the session's preview pad, not through a player of its own, so
    // opening it changes what that pad has loaded.
    EXPECT_EQ(preview->getMediaPath(), file.getFullPathName());
    pumpUntil([] { return false; }, 500);
    keepScreenshot("record-details");

    dialog.getNameLabel().setText("renamed", juce::sendNotificationSync);
    click(dialog.getDescriptionEditor());
    tarvelion::test::xdotool("key ctrl+a BackSpace");
    tarvelion::test::xdotool("type --delay 30 'second'");
    // Clicking the name label takes the focus from the description, which is what writes the text.
    // Escape then leaves the label's own editor with the name unchanged.
    click(dialog.getNameLabel());
    tarvelion::test::xdotool("key Escape");

    // The details of an upload: the signature, the tags, the track list, the file.
    auto& services = tarvelion_program::getTestProgramServices();
    juce::ignoreUnused(services);
    // The recording comes from the dialog, so the details must already carry the description typed
    // above and not the "first" of the inserted row.
    const auto youtube = makeUploadDetails(*dialog.getRecording(), "Youtube", "*.wav;");
    EXPECT_TRUE(youtube.description.startsWith("second\n")) << youtube.description;
    EXPECT_TRUE(youtube.description.endsWith("\n")) << youtube.description;
    EXPECT_TRUE(youtube.description.contains("Performed with ")) << youtube.description;
    EXPECT_EQ(youtube.extraTags.joinIntoString(","), "Brennock,Tarvelion");
    EXPECT_EQ(youtube.uploadFile, file.getFullPathName());
    juce::StringArray times;
    for (const auto& entry : youtube.trackList)
        times.add(juce::String(entry.startTime));
    // Two entries start at 0 and the others at 1000 and 2000; the recording of 3400 gets no entry
    // at 3000. Joining the times lets a failure print the whole list.
    EXPECT_EQ(times.joinIntoString(","), "0,0,1000,2000");
    // Upper-case extensions are the service's own: sent unchanged.
    EXPECT_EQ(makeUploadDetails(*dialog.getRecording(), "SoundCloud", "*.WAV;").uploadFile, file.getFullPathName());
    // The transcode manager writes no mp3: the next pattern it can write is the target.
    const auto mp3 = makeUploadDetails(*dialog.getRecording(), "SoundCloud", "*.mp3;*.flac;");
    const juce::File converted(mp3.uploadFile);
    // The new name keeps the recording's own as its ending, with the extension replaced: a
    // take.wav would end in "take.flac" after the ".temp_" start.
    EXPECT_TRUE(converted.getFileName().startsWith(".temp_"));
    EXPECT_TRUE(converted.getFileName().endsWith(file.getFileNameWithoutExtension() + ".flac")) << mp3.uploadFile;
    // A format nothing writes keeps the recording's own extension.
    EXPECT_TRUE(makeUploadDetails(*dialog.getRecording(), "SoundCloud", "*.xyz;").uploadFile.endsWith(".wav"));
    // Making the details only chooses the name; the conversion that writes the file belongs to the
    // upload itself.
    EXPECT_FALSE(converted.exists());
    // In the private folder, whose copies the upload task removes when it ends.
    EXPECT_TRUE(converted.isAChildOf(platform::getPrivateTemporaryFolder())) << mp3.uploadFile;
    EXPECT_TRUE(mp3.trackList.isEmpty());

    closeDialog();
    // Closing the dialog must unload the pad it shares with the session, otherwise the recording
    // would stay open in it.
    EXPECT_TRUE(runUntil([&] { return preview->getMediaPath().isEmpty(); })) << preview->getMediaPath();
    // Reading the row after the dialog is gone shows that both edits reached the library and did
    // not live only in the component.
    EXPECT_EQ(sql("select name, description from sessionRecordings where id = " + juce::String(recordingId)),
              "renamed|second");
}

TEST_F(LibraryDialogsTest, TheInstalledMakerGivesEachKindItsDialog)
{
    installLibraryDialogs(true);
    // No window takes these components, so the unique pointers own and delete them.
    std::unique_ptr<juce::Component> newPack(makeLibraryDialog(LibraryDialogKind::newPack, {}, false));
    std::unique_ptr<juce::Component> pack(
        makeLibraryDialog(LibraryDialogKind::pack, juce::String(session->getPackId()), false));
    // No recording has this id. The dialog is still made, with a null recording, which its methods
    // have to allow for.
    std::unique_ptr<juce::Component> recording(makeLibraryDialog(LibraryDialogKind::recording, "999", false));
    installLibraryDialogs(false);
    EXPECT_NE(dynamic_cast<NewPackDetails*>(newPack.get()), nullptr);
    EXPECT_NE(dynamic_cast<PackDetails*>(pack.get()), nullptr);
    ASSERT_NE(dynamic_cast<RecordDetails*>(recording.get()), nullptr);
    EXPECT_EQ(dynamic_cast<RecordDetails*>(recording.get())->getRecording(), nullptr);
    // Once the maker has been taken out the same call gives null, so the results above came from
    // the installed maker.
    EXPECT_EQ(makeLibraryDialog(LibraryDialogKind::newPack, {}, false), nullptr);
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
// The good replacement runs first and its result becomes the original for the failing one, so the
// second half also shows that a replaced video can be worked on again.
TEST_F(LibraryDialogsTest, ReplacingAVideosSoundKeepsItsPathAndTheAudioFileAndAFailureLeavesTheVideoAsItWas)
{
    const auto recording = makeVideoRecording(scratch.get());
    ASSERT_TRUE(recording.file.existsAsFile());
    const auto& copy = recording.file;
    const auto audio = makeLoop(1.0);
    auto& dialog = launch(new RecordDetails(recording.id), "Record");
    // ffprobe names the codec of the first sound stream. The text is empty when the file has no
    // sound or cannot be read, so a non-empty answer proves that a sound is there.
    const auto audioCodec = [&] {
        return juce::String(tarvelion::test::runAndRead(
                                "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 '"
                                + copy.getFullPathName().toStdString() + "'"))
            .trim();
    };
    ASSERT_EQ(audioCodec(), "vorbis");
    const auto soundBefore = media::test::decodeWithFfmpeg(copy).size();

    // The call shows its progress window and returns when the replacement has ended, so the file
    // can be examined at once.
    EXPECT_TRUE(dialog.replaceAudio(copy, audio));
    // The new sound (1 s) in the file of the same path, the chosen file still there.
    EXPECT_FALSE(audioCodec().isEmpty());
    const auto soundAfter = media::test::decodeWithFfmpeg(copy).size();
    // The length is judged by the ratio of the decoded sizes: 1 s in place of 2 s is about 0.5.
    // The tolerance leaves room for the padding that codecs add at the ends.
    EXPECT_NEAR(static_cast<double>(soundAfter) / static_cast<double>(soundBefore), 0.5, 0.1)
        << soundAfter << " " << soundBefore;
    EXPECT_TRUE(audio.existsAsFile());
    // The pad must have the video loaded again afterwards, under the unchanged path that the
    // recording's row also keeps.
    EXPECT_EQ(session->getPreviewPad()->getMediaPath(), copy.getFullPathName());
    EXPECT_EQ(dialog.getRecording()->getFilePath(), copy.getFullPathName());

    // A file no reader takes (the chooser offers MIDI files): the video stays byte for byte.
    juce::MemoryBlock original;
    ASSERT_TRUE(copy.loadFileAsData(original));
    const auto midi = scratch.getChildFile("notes.mid");
    // The text starts like a MIDI file but holds no valid one, so reading it as sound fails after
    // the user's choice has been accepted.
    ASSERT_TRUE(midi.replaceWithText("MThd not really"));
    EXPECT_FALSE(dialog.replaceAudio(copy, midi));
    juce::MemoryBlock now;
    ASSERT_TRUE(copy.loadFileAsData(now));
    EXPECT_TRUE(now == original);
    EXPECT_TRUE(midi.existsAsFile());
    // The alert is looked for by its title on the X server, since replaceAudio does not wait for
    // an answer to it. It is left open for TearDown, whose closeDialog cancels the remaining
    // boxes.
    EXPECT_TRUE(pumpUntil(
        [] {
            return !juce::String(tarvelion::test::runAndRead("xdotool search --name 'Replace Audio'")).trim().isEmpty();
        },
        30000));
    keepScreenshot("replace-audio-failed");
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
/** The top-level window of that title, or null. */
juce::DialogWindow* dialogTitled(const juce::String& title)
{
    // isShowing leaves out a window that is on its way out but still listed, so that a wait for a
    // new dialog is not satisfied by the old one.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (dialog->getName() == title && dialog->isShowing())
                return dialog;
    return nullptr;
}

// The two dialogs are opened as the program opens them, through the collection and the installed
// maker, and the second reads back from the library what the first wrote.
TEST_F(LibraryDialogsTest, TheLibraryControllableOpensTheNewPackDialogAndThePackDialogShowsWhatItWrote)
{
    installLibraryDialogs(true);
    auto* collection = session->getCollection();
    ASSERT_NE(collection, nullptr);
    collection->showNewPackDialog();
    ASSERT_TRUE(pumpUntil([] { return dialogTitled("New Pack") != nullptr; }, 30000));
    window = dialogTitled("New Pack");
    // JUCE listing the dialog is not enough for the click below; its window has to be found on the
    // X server as well. The anchors keep other titles that contain the words from matching.
    ASSERT_TRUE(pumpUntil(
        [] {
            return !juce::String(tarvelion::test::runAndRead("xdotool search --name '^New Pack$'")).trim().isEmpty();
        },
        30000));
    auto* dialog = dynamic_cast<NewPackDetails*>(window->getContentComponent());
    ASSERT_NE(dialog, nullptr);
    dialog->getColumnSelector().setSelectedId(4, juce::sendNotificationSync);
    dialog->getRowSelector().setSelectedId(2, juce::sendNotificationSync);
    // The name is read before the click on OK, because the dialog and its label are deleted when
    // the window closes.
    const auto name = dialog->getNameLabel().getText();
    click(dialog->getOkButton());
    ASSERT_TRUE(pumpUntil([&] { return window == nullptr; }, 30000));
    // The newest session has the highest id, so the descending order picks the one just written
    // without knowing the pack's id.
    EXPECT_EQ(sql("select columnCount, rowCount, isDefault from sampleSessions order by id desc limit 1"), "4|2|1");
    const auto packId = sql("select id from samplePacks where name = '" + name + "'");
    ASSERT_TRUE(packId.isNotEmpty());

    collection->showPackDetails(packId);
    ASSERT_TRUE(pumpUntil([] { return dialogTitled("Pack") != nullptr; }, 30000));
    window = dialogTitled("Pack");
    auto* details = dynamic_cast<PackDetails*>(window->getContentComponent());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->getNameLabel().getText(), name);
    ASSERT_TRUE(pumpUntil([&] { return details->getNumRows() == 1; }));
    // Closed at once when the program ends, before the library goes.
    closeLibraryDialogs();
    // There is deliberately no pumping between the call and these checks: the windows must be gone
    // when closeLibraryDialogs returns, since no message loop may run after it at the program's
    // end.
    EXPECT_TRUE(window == nullptr);
    EXPECT_EQ(dialogTitled("Pack"), nullptr);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    installLibraryDialogs(false);
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
// Script services stand in for the real ones, and the work function records the details that
// arrive with a task. The first upload must produce one record; the two that follow must leave the
// count at one.
TEST_F(LibraryDialogsTest, AnUploadHandsTheServiceItsDetailsAndAMissingRecordingStartsNothing)
{
    // The sharing tests' service under the recording dialog's names: it takes mp3 and m4a.
    auto make = [](const juce::String& name) {
        // The name is captured by value because the returned factory outlives this call and is run
        // later by the sharing code.
        return [name](const juce::StringPairArray& configuration) -> std::unique_ptr<remote_media::ServicePlugin> {
            return std::make_unique<sharing_test::TestPlugin>(configuration, name);
        };
    };
    // The script is one shared object, so it is cleared before use and again at the end, to keep
    // this test's work function from reaching another one.
    sharing_test::TestServiceScript::get().reset();
    // The list is filled by the service's task and read by the test, so each access to it takes
    // this lock.
    std::mutex lock;
    std::vector<remote_media::UploadDetails> sent;
    sharing_test::TestServiceScript::get().work = [&](remote_media::ServiceTask& task) {
        const std::lock_guard<std::mutex> held(lock);
        sent.push_back(task.getService()->getLastUploadDetails());
    };
    remote_media::initialise(
        sharing_test::makeConfiguration({ { "SOUNDCLOUD_ENABLED", "true" }, { "YOUTUBE_ENABLED", "true" } }),
        { { "SOUNDCLOUD", make("SoundCloud") }, { "YOUTUBE", make("Youtube") } });
    // Locals are destroyed in reverse order, so this one, declared after the mutex and the list,
    // shuts the services down while the objects their work refers to still exist. It does so on a
    // failed ASSERT too.
    struct Shutdown
    {
        ~Shutdown()
        {
            remote_media::shutdown();
            sharing_test::TestServiceScript::get().reset();
        }
    } shutdown;

    const auto file = makeLoop(3.4);
    const auto recordingId =
        database().insertOrFail(samples::SessionRecording::tableName, samples::test::namedValues({
                                                                          { "name", "take" },
                                                                          { "filePath", file.getFullPathName() },
                                                                          { "duration", 3400.0 },
                                                                          { "description", "live" },
                                                                      }));
    auto& dialog = launch(new RecordDetails(juce::String(recordingId)), "Record");
    const auto count = [&] {
        const std::lock_guard<std::mutex> held(lock);
        return sent.size();
    };
    dialog.uploadTo("SoundCloud");
    ASSERT_TRUE(pumpUntil([&] { return count() == 1; }, 30000));
    {
        const std::lock_guard<std::mutex> held(lock);
        const auto& details = sent[0];
        EXPECT_TRUE(details.description.startsWith("live\nPerformed with ")) << details.description;
        EXPECT_TRUE(details.description.endsWith("\n"));
        EXPECT_EQ(details.extraTags.joinIntoString(","), "Brennock,Tarvelion");
        EXPECT_TRUE(details.showResult);
        // The service does not take the recording's wav format, so the upload names a converted
        // file, while sourceFile still points at the recording itself.
        EXPECT_TRUE(juce::File(details.uploadFile).getFileName().startsWith(".temp_")) << details.uploadFile;
        EXPECT_EQ(details.sourceFile, file.getFullPathName());
    }
    closeDialog();

    // A recording whose file went starts no upload.
    ASSERT_TRUE(file.deleteFile());
    auto& again = launch(new RecordDetails(juce::String(recordingId)), "Record");
    again.uploadTo("Youtube");
    again.uploadTo("Dailymotion"); // no such service
    // There is no event to wait for when nothing should happen, so a wrongly started upload gets
    // half a second to show itself in the count.
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(count(), 1u);
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
/** The menu's entries as "text" lines (a disabled one in brackets, a sub-menu's name with ">",
    a section header with "#"), top level only. */
juce::StringArray entriesOf(const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    // The iterator does not descend into sub-menus unless told to, which keeps the indexes equal
    // to the entries' places on this level.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        auto text = item.text;
        // The order of these cases decides the text: an entry with a sub-menu is marked with " >"
        // even if it is disabled, so brackets stand for a disabled plain entry.
        if (item.isSectionHeader)
            text = "#" + text;
        else if (item.subMenu != nullptr)
            text << " >";
        else if (!item.isEnabled)
            text = "(" + text + ")";
        texts.add(text);
    }
    return texts;
}

/** The sub-menu of that text in the menu, or null. */
const juce::PopupMenu* subMenuOf(const juce::PopupMenu& menu, const juce::String& text)
{
    // An entry of that name without a sub-menu is passed over. The result belongs to the menu,
    // which must outlive its use.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == text && it.getItem().subMenu != nullptr)
            return it.getItem().subMenu.get();
    return nullptr;
}

/** Answers the modal alert boxes that open while it lives, one answer (a button's text) per box,
    in order, and keeps what each box said: "title. message" and its buttons' texts. */
class BoxAnswerer : private juce::Timer
{
public:
    // The boxes open inside calls that return only after they are answered, so the test itself
    // cannot act. The timer runs in the message loop that those calls keep going and looks for a
    // new box every 20 ms.
    explicit BoxAnswerer(juce::StringArray answersInOrder) : answers(std::move(answersInOrder)) { startTimer(20); }
    ~BoxAnswerer() override { stopTimer(); }

    // The two lists run in step: the same index in both belongs to the same box.
    juce::StringArray asked, buttons;

private:
    void timerCallback() override
    {
        // Index 0 is the front modal component. With the pack dialog in front the cast gives null,
        // so the dialog under the boxes is left alone.
        auto* box = dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
        // A box takes a moment to close after its click, and without the comparison with the last
        // one the next tick would spend a second answer on it. When the answers have run out,
        // further boxes stay unanswered.
        if (box == nullptr || box == answered.getComponent() || !box->isShowing() || answers.isEmpty())
            return;
        answered = box;
        asked.add(box->getDescription());
        juce::StringArray texts;
        juce::Button* chosen = nullptr;
        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child))
            {
                texts.add(button->getButtonText());
                if (button->getButtonText() == answers[0])
                    chosen = button;
            }
        buttons.add(texts.joinIntoString("/"));
        answers.remove(0);
        // A box without the expected button is closed with 0, so the waiting call returns and the
        // checks on the recorded texts can report the difference instead of the test hanging.
        if (chosen != nullptr)
            chosen->triggerClick();
        else
            box->exitModalState(0);
    }

    juce::StringArray answers;
    // As a safe pointer this turns null when the box is deleted, so a later box at the same
    // address is not taken for the answered one.
    juce::Component::SafePointer<juce::AlertWindow> answered;
};

TEST_F(LibraryDialogsTest, TheSessionMenusOfferTheirSizesAndADeleteAsksTwiceBeforeItRemovesTheTracks)
{
    const auto packId = juce::String(session->getPackId());
    loadLoop(0, 1.0);
    auto& dialog = launch(new PackDetails(packId, false), "Pack");

    // The add button's sizes, each disabled once the pack has it.
    const juce::StringArray sizes { "4 x 4", "8 x 8", "6 x 4 (phone app)", "8 x 6 (tablet app)", "Custom >" };
    EXPECT_EQ(entriesOf(dialog.createAddMenu()), sizes);
    ASSERT_GT(dialog.addSession(6, 4), 0);
    // Adding 6 x 4 disables its entry but leaves it in place, so it is still found at index 2.
    EXPECT_EQ(entriesOf(dialog.createAddMenu())[2], "(6 x 4 (phone app))");

    auto rowOf = [&](const juce::String& text) -> PackDetailsSessionRow* {
        for (int r = 0; r < dialog.getNumRows(); ++r)
            if (auto* row = dynamic_cast<PackDetailsSessionRow*>(dialog.getSessionList().getComponentForRowNumber(r)))
                if (row->getGridSizeText() == text)
                    return row;
        return nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] { return rowOf("10x10") != nullptr && rowOf("6x4") != nullptr; }));
    const auto menu = rowOf("10x10")->createMenu();
    EXPECT_EQ(entriesOf(menu), juce::StringArray({ "Delete", "Duplicate to >", "Resize to >" }));
    // The two sub-menus have the same shape and differ in the base added to the numbers in their
    // item ids, which tells a duplicate from a resize.
    for (const auto& [name, base] : { std::pair { "Duplicate to", 100 }, std::pair { "Resize to", 300 } })
    {
        const auto* sub = subMenuOf(menu, name);
        ASSERT_NE(sub, nullptr) << name;
        const auto columns = entriesOf(*sub);
        // A header and ten column counts make 11 entries, so the index of an entry equals its
        // column count; the row menus below are laid out in the same way.
        EXPECT_EQ(columns.size(), 11) << name;
        EXPECT_EQ(columns[0], "#Column count") << name;
        EXPECT_EQ(columns[1], "1 x >") << name;
        EXPECT_EQ(columns[10], "10 x >") << name;
        // The pack's own sizes are disabled: 6 x 4 under "6 x", 10 x 10 under "10 x".
        for (const auto& [column, row] : { std::pair { 6, 4 }, std::pair { 10, 10 } })
        {
            const auto* counts = subMenuOf(*sub, juce::String(column) + " x");
            ASSERT_NE(counts, nullptr) << name << " " << column;
            const auto rows = entriesOf(*counts);
            EXPECT_EQ(rows[0], "#Row count");
            EXPECT_EQ(rows[row], "(" + juce::String(row) + ")") << name << " " << column;
            EXPECT_EQ(rows[1], "1") << name << " " << column;
            // An item id packs both counts above and below 65536, each with the base added.
            // Duplicating to 6 x 4 is 106 * 65536 + 104 = 6946920, and resizing to 10 x 10 is 310
            // * 65536 + 310 = 20316470.
            for (juce::PopupMenu::MenuItemIterator it(*counts); it.next();)
                if (it.getItem().text == juce::String(row))
                    EXPECT_EQ(it.getItem().itemID, (column + base) * 65536 + base + row) << name;
        }
    }

    // The copy uses the original's track; the original's pads were its only users before.
    const auto copy = rowOf("10x10")->duplicateTo(4, 4);
    ASSERT_GT(copy, 0);
    ASSERT_TRUE(pumpUntil([&] { return rowOf("4x4") != nullptr; }));
    // The count is taken after the duplication, since the cases below compare with the library as
    // it is with both sessions in it.
    const int tracks = sql("select count(*) from sampleTracks").getIntValue();
    struct Case
    {
        const char* row;
        juce::StringArray answers;
        const char* sessionLeft; // the deleted row's session id still there: "1", gone: "0"
        int tracksLeft;
    };
    // The order matters. The copy is deleted before the original, so that in the last case the
    // track has no other user and "Remove" can take it.
    const Case cases[] = {
        { "10x10", { "Cancel" }, "1", tracks },           // the first box's Cancel deletes nothing
        { "4x4", { "OK", "Keep" }, "0", tracks },         // the copy goes, its tracks stay
        { "10x10", { "OK", "Remove" }, "0", tracks - 1 }, // the track only its pads used goes with it
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(pumpUntil([&] { return rowOf(c.row) != nullptr; })) << c.row;
        auto* row = rowOf(c.row);
        // The id is read before the menu result is carried out, because the row's session may be
        // gone afterwards.
        const auto id = juce::String(row->getSession()->getId());
        // The answerer has to exist before the call below, which blocks on the boxes, and it ends
        // with this round so that its timer cannot answer the next one.
        BoxAnswerer answerer(c.answers);
        row->performMenuResult(1);
        // Equal counts show that "Cancel" in the first box stops the deletion before the question
        // about the tracks, while "OK" leads on to it.
        EXPECT_EQ(answerer.asked.size(), c.answers.size()) << c.row;
        EXPECT_EQ(answerer.asked[0],
                  "Delete session ?. Are you sure you want to delete the " + juce::String(c.row) + " session?")
            << c.row;
        EXPECT_EQ(answerer.buttons[0], "OK/Cancel") << c.row;
        if (c.answers.size() > 1)
        {
            EXPECT_EQ(answerer.asked[1], "Remove tracks. Remove tracks from database ?") << c.row;
            EXPECT_EQ(answerer.buttons[1], "Remove/Keep") << c.row;
        }
        EXPECT_EQ(sql("select count(*) from sampleSessions where id = " + id), c.sessionLeft) << c.row;
        EXPECT_EQ(sql("select count(*) from sampleTracks").getIntValue(), c.tracksLeft) << c.row;
    }
}

// The dialog is opened twice through the collection, first plainly and then with Alt held on the
// display, and cancelled both times. No pack is written in between, so "New pack (1)" is the next
// free name in both rounds.
TEST_F(LibraryDialogsTest, TheOpenerGivesTheNextFreeDefaultNameAndWithAltHeldTheExtendedFormWithoutTheAccountsName)
{
    installLibraryDialogs(true);
    ASSERT_GT(session->createSamplePack(R"({"name":"New pack","columnCount":4,"rowCount":4})"), 0);
    ASSERT_TRUE(runUntil([&] { return !session->isGridAnimationRunning(); }));
    const auto gecos =
        juce::String(tarvelion::test::runAndRead("getent passwd \"$USER\" | cut -d: -f5 | cut -d, -f1")).trim();
    // A window of the test's own takes the key: the framework keeps the modifier keys' state from
    // the key events its windows receive.
    struct KeyWindow : juce::Component
    {
        KeyWindow()
        {
            setSize(200, 100);
            // Without this flag the grab below would not give the component the focus, and the key
            // event would not arrive at a window of this program.
            setWantsKeyboardFocus(true);
            addToDesktop(juce::ComponentPeer::windowHasTitleBar);
            setVisible(true);
        }
        ~KeyWindow() override { removeFromDesktop(); }
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::grey); }
    } keys;
    ASSERT_TRUE(pumpUntil(
        [&] { return tarvelion::test::xMapStateOf(tarvelion::test::xWindowOf(keys)).contains("IsViewable"); }));
    for (const bool alt : { false, true })
    {
        if (alt)
        {
            click(keys);
            keys.grabKeyboardFocus();
            ASSERT_TRUE(pumpUntil([&] { return keys.hasKeyboardFocus(false); }));
        }
        // The key held on the display, as the opener reads the keyboard's state of now.
        struct HeldAlt
        {
            explicit HeldAlt(bool held) : held(held)
            {
                if (held)
                    tarvelion::test::xdotool("keydown alt");
            }
            // The destructor releases the key at the end of the round and also when an ASSERT
            // leaves the test, since a key left down would change the input of whatever follows on
            // this display.
            ~HeldAlt()
            {
                if (held)
                    tarvelion::test::xdotool("keyup alt");
            }
            bool held;
        } holding(alt);
        if (alt)
        {
            // The key travels through the X server, so the dialog is not asked for until the state
            // that the opener reads shows Alt as down.
            ASSERT_TRUE(pumpUntil([] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown(); }));
        }
        session->getCollection()->showNewPackDialog();
        ASSERT_TRUE(pumpUntil([] { return dialogTitled("New Pack") != nullptr; }, 30000)) << alt;
        window = dialogTitled("New Pack");
        auto* dialog = dynamic_cast<NewPackDetails*>(window->getContentComponent());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getNameLabel().getText(), "New pack (1)") << alt;
        // Field 7 exists in both forms; whether it is showing tells the extended form from the
        // plain one.
        EXPECT_EQ(dialog->getField(7).isShowing(), alt);
        if (alt)
        {
            const auto productId = dialog->getField(7).getText();
            EXPECT_TRUE(productId.startsWith("user.New%20pack%20(1).")) << productId;
            EXPECT_TRUE(gecos.isEmpty() || !productId.containsIgnoreCase(juce::URL::addEscapeChars(gecos, false)))
                << productId << " " << gecos;
            // The words of the full name are looked for one by one as well, so that a first or
            // last name alone in the id is found. An empty name gives no words, and the loop does
            // nothing.
            for (const auto& part : juce::StringArray::fromTokens(gecos, " ", ""))
                EXPECT_FALSE(productId.containsIgnoreCase(part)) << productId << " holds " << part;
        }
        closeDialog();
    }
    installLibraryDialogs(false);
}

// A hook that runs between the finished muxing and the exchange of the files makes both moments
// repeatable: it first refuses the exchange, then holds the muxer until the cancel has arrived.
TEST_F(LibraryDialogsTest, AReplacementFailingAtItsLastStepOrCancelledWhileItMuxesLeavesAWholeVideo)
{
    // The video gets a folder to itself, so a count of one file later proves that no half-finished
    // file stayed beside it.
    const auto folder = scratch.getChildFile("replaced");
    ASSERT_TRUE(folder.createDirectory());
    const auto recording = makeVideoRecording(folder);
    ASSERT_TRUE(recording.file.existsAsFile());
    const auto& copy = recording.file;
    const auto audio = makeLoop(1.0);
    auto& dialog = launch(new RecordDetails(recording.id), "Record");
    // The hook is static state and its functions refer to locals of this test, so it is cleared
    // however the test ends.
    struct NoHook
    {
        ~NoHook() { transcode::MuxerQdVideo::setReplacementHookForTests({}); }
    } noHook;
    // Error output is merged into the answer, so a damaged file shows ffprobe's message in the
    // failed comparison instead of an empty text.
    const auto probe = [&](const char* entries) {
        return juce::String(tarvelion::test::runAndRead("ffprobe -v error -show_entries " + std::string(entries)
                                                        + " -of csv=p=0 '" + copy.getFullPathName().toStdString()
                                                        + "' 2>&1"))
            .trim();
    };
    const auto alertShows = [] {
        return !juce::String(tarvelion::test::runAndRead("xdotool search --name '^Replace Audio$'")).trim().isEmpty();
    };

    // The new file written whole, then refused just before it takes the video's place.
    juce::MemoryBlock original;
    ASSERT_TRUE(copy.loadFileAsData(original));
    // The hook may be called on the thread that muxes, so what it notes for the test is atomic.
    std::atomic<bool> reachedTheLastStep { false };
    // The size check shows that the muxed file was already written when the hook refused it;
    // returning false makes the replacement fail at that point.
    transcode::MuxerQdVideo::setReplacementHookForTests([&](const juce::String& muxed) {
        reachedTheLastStep = juce::File(muxed).getSize() > 0;
        return false;
    });
    EXPECT_FALSE(dialog.replaceAudio(copy, audio));
    EXPECT_TRUE(reachedTheLastStep);
    juce::MemoryBlock now;
    ASSERT_TRUE(copy.loadFileAsData(now));
    EXPECT_TRUE(now == original);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1) << "the muxed file stays beside the video";
    EXPECT_TRUE(audio.existsAsFile());
    EXPECT_TRUE(pumpUntil(alertShows, 30000));
    keepScreenshot("replace-audio-refused");
    // The alert alone goes (the dialog under it is modal too).
    if (auto* alert =
            dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0)))
        alert->exitModalState(0);
    // The first alert has to be off the display, or the check at the end could not tell that the
    // second replacement raised none.
    ASSERT_TRUE(pumpUntil([&] { return !alertShows(); }, 30000));

    // "Cancel" in the progress window while the muxer works: the window waits for it, and the
    // muxer, never cut short, puts the whole new file in place.
    std::atomic<bool> cancelSeen { false };
    transcode::MuxerQdVideo::setReplacementHookForTests([&](const juce::String&) {
        // The limit of 60 s keeps the test from hanging if the cancel does not reach the thread.
        const auto until = juce::Time::getMillisecondCounter() + 60000;
        while (!juce::Thread::currentThreadShouldExit() && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep(5);
        // The flag is read again after the loop, so that running into the time limit is not taken
        // for a cancel.
        cancelSeen = juce::Thread::currentThreadShouldExit();
        // Returning true lets the exchange go ahead although the thread has been asked to exit.
        return true;
    });
    {
        BoxAnswerer answerer({ "Cancel" });
        // True despite the cancel: the result tells whether the video was replaced, not which
        // button was pressed.
        EXPECT_TRUE(dialog.replaceAudio(copy, audio));
        EXPECT_EQ(answerer.asked.size(), 1);
    }
    EXPECT_TRUE(cancelSeen);
    EXPECT_EQ(probe("stream=codec_type"), "video\naudio");
    // The picture still lasts 2 s, so the file's length stays near 2 although the new sound is 1 s
    // long; a file cut short by the cancel would fall below that.
    EXPECT_NEAR(probe("format=duration").getDoubleValue(), 2.0, 0.3) << probe("format=duration");
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);
    EXPECT_TRUE(audio.existsAsFile());
    EXPECT_FALSE(alertShows());
}
} // namespace
} // namespace tarvelion_engine
