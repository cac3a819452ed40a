// A process of its own (OWN_PROCESS). Run in one process after the package's other suites, these
// suites' script class changes stopped taking effect (both builds); on their own they hold. The
// pack row's right click uses the real pointer, on a display of the process's own.
#include "app/tests/skin/DefaultSkinFixture.h"
#include "control/ControlAction.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableEditComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/components/StylableProgressComponent.h"
#include "ormolay/touchbar/TouchbarItems.h"
#include "ormolay/touchbar/TouchbarManager.h"
#include "samples/Collection.h"
#include "samples/Database.h"
#include "samples/browser/DatabaseColumnNavigationComponent.h"
#include "samples/browser/DatabaseViewListBoxComponent.h"
#include "samples/browser/FilesColumnNavigationComponent.h"
#include "samples/browser/FilesView.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <unistd.h>

// Named, not anonymous: the test classes derive from the fixture.
namespace default_skin_panes_tests
{
// Built from the source path compiled into the test, so the tests load the skin folder of the
// source tree and need that tree at run time.
const juce::File skinFolder = juce::File(TARVELION_SOURCE_DIR).getChildFile("app/skin");

using tarvelion::test::consoleLinesAtOrAbove;
using tarvelion::test::ScopedEdition;

/** The package loaded from its folder into a desktop window of the main window's size (so that
    the touch bar pages are built), on the program's control centre with every control the
    package names, the library browsers' tags and the program's skin keywords. */
class DefaultSkinPanes : public tarvelion::test::DefaultSkinFixture
{
protected:
    // Google Test calls this once per suite before the suite's first fixture object exists, so the
    // display is chosen before a window can open. The parameterised suite below inherits it and
    // runs it again for itself.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1280, 800); }

    // Only the surroundings are prepared here. The package is read in load(), which leaves a test
    // room to set the edition and open a library first.
    DefaultSkinPanes() : DefaultSkinFixture(skinFolder)
    {
        attachCentre();
        startLayout();
    }
    // The order matters: the take-down closes the library, and only then may its folder go. In a
    // test that opened no library the folder is an empty File and there is nothing to delete.
    ~DefaultSkinPanes() override
    {
        takeDown();
        libraryFolder.deleteRecursively(false);
    }

    /** Loads the package and waits for the body's load handler and the stored page's return. */
    bool load() { return loadAndSettle(); }

    /** The page components as "sampler mixer fx edit sampleCollection" with 1 for shown, 0 for hidden. */
    juce::String pages()
    {
        // A page the edition does not have gives "-" instead of a script error, and the other
        // flags keep their places: "1 0 - 0 0" means the grids are shown and there is no effects
        // page.
        return run("['sampler', 'mixer', 'fx', 'edit', 'sampleCollection'].map(function (p) {"
                   " var c = getComponent(p); return c === undefined ? '-' : (c.visible ? '1' : '0'); }).join(' ')");
    }

    /** The pane selector's buttons, active 1 or 0, in the order of the pages. */
    juce::String buttons()
    {
        // The button ids come from the script's own paneSelectorButtons, keyed by page name, so
        // the flags line up with those of pages() and the two strings can be compared place by
        // place.
        return run(
            "['sampler', 'mixer', 'fx', 'edit', 'sampleCollection'].map(function (p) {"
            " var c = getComponent(paneSelectorButtons[p]); return c === undefined ? '-' : (c.active ? '1' : '0');"
            " }).join(' ')");
    }

    /** A library of the edition's own tables and the statements' rows, written by the sqlite3
        program and opened as the program's library before the skin loads (the take-down closes it). */
    bool openLibrary(const juce::String& rows)
    {
        // The process id keeps parallel runs apart, and a folder left behind by an earlier process
        // of the same id makes JUCE pick another name, so the library starts from an empty folder.
        libraryFolder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("tarvelion-panes-library-" + juce::String(::getpid()), {}, false);
        libraryFolder.createDirectory();
        const auto file = libraryFolder.getChildFile("fixture.tarveliondb");
        juce::StringArray statements;
        {
            // A scratch database supplies the create statements, so the fixture's tables follow
            // the program's own schema and need no copy here. The block ends its life before the
            // script is written.
            samples::Database schema(libraryFolder.getChildFile("schema.tarveliondb"));
            statements = schema.collectCreateStatements();
        }
        juce::String sql;
        // Trimming first gives each statement one closing semicolon, whether or not it came with
        // its own.
        for (const auto& statement : statements)
            sql << statement.trimCharactersAtEnd(";") << ";\n";
        // The rows of id 0 go in ahead of the caller's statements, so these may refer to them and
        // need not insert them.
        sql << "INSERT INTO authors (id, name) VALUES (0, '');\nINSERT INTO sampleKey (id, name) VALUES (0, '');\n"
            << rows;
        const auto script = libraryFolder.getChildFile("fixture.sql");
        script.replaceWithText(sql);
        juce::ChildProcess sqlite;
        // The shell is there for the input redirection. The single quotes let the paths contain
        // spaces, and both output streams are captured so that an error message from sqlite3
        // reaches the check below.
        sqlite.start(juce::StringArray { "sh", "-c",
                                         "sqlite3 -batch '" + file.getFullPathName() + "' < '"
                                             + script.getFullPathName() + "'" },
                     juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        // Reading comes before waiting: a child that fills its output pipe would block, and the
        // wait would then run to its time limit. A script that succeeds prints nothing, so any
        // text counts as a failure.
        const auto output = sqlite.readAllProcessOutput().trim();
        EXPECT_TRUE(sqlite.waitForProcessToFinish(30000));
        EXPECT_EQ(output, "");
        auto& collection = samples::Collection::getInstance();
        if (!collection.openDatabase(file, false))
            return false;
        // Opening alone is followed by an explicit ready mark, which this helper sets itself
        // before the skin is loaded.
        collection.getDatabase()->setReady();
        // The expectations above do not stop a test, so the outcome is returned as well. Callers
        // wrap the call in ASSERT_TRUE and end there if a statement failed.
        return output.isEmpty();
    }

    /** The browser of the id, once its step has rows. */
    samples::DatabaseColumnNavigationComponent* browser(const juce::String& id) const
    {
        // An unknown id and a component of another kind both give null, so one check is enough for
        // the caller. There is no waiting for rows here; shownRows does that.
        auto* holder = component(id);
        return holder != nullptr
                   ? dynamic_cast<samples::DatabaseColumnNavigationComponent*>(holder->getStylableComponent())
                   : nullptr;
    }

    /** The rows a browser's step shows, by the row id, once each has its component. */
    static std::map<int, ormolay::LayoutComponent*> shownRows(samples::DatabaseColumnNavigationComponent& from,
                                                              int step, int count)
    {
        // The map holds plain pointers to components the list box owns. They are good only as long
        // as the list keeps its rows, so take them after the last change of the list.
        std::map<int, ormolay::LayoutComponent*> rows;
        EXPECT_TRUE(tarvelion::test::pumpUntil(
            [&] {
                // Each poll starts afresh, because a component found in an earlier round may have
                // been replaced since.
                rows.clear();
                auto& list = *from.getStep(step)->listBox;
                if (list.getView().getNumRows() != count)
                    return false;
                // JUCE gives no component for a row that is out of view, so all the expected rows
                // must fit into the visible list. A width of zero means the row has not been laid
                // out yet.
                for (int row = 0; row < count; ++row)
                    if (auto* made =
                            dynamic_cast<ormolay::LayoutComponent*>(list.getListBox().getComponentForRowNumber(row));
                        made != nullptr && made->getWidth() > 0)
                        rows[list.getView().getRowId(row)] = made;
                // Rows are keyed by id, so two rows with the same id would count once and the wait
                // would fail instead of hiding one of them.
                return static_cast<int>(rows.size()) == count;
            },
            30000))
            << from.getStep(step)->listBox->getView().getNumRows() << " rows";
        // After a timeout the map may be short or empty. The expectation has recorded the failure
        // by then, and callers assert the size before they use at().
        return rows;
    }

    /** The packs list shown in the window, and its rows once there are that many. */
    std::map<int, ormolay::LayoutComponent*> showPackRows(int count)
    {
        // The window comes first, since list rows get components only once the list has a place on
        // the screen. If the page does not appear, the empty map makes the caller's size check
        // fail.
        showWindow();
        run("showList('packs')");
        if (!waitFor("getComponent('listsPage').visible === true"))
            return {};
        auto* packs = browser("listsPacksBrowser");
        EXPECT_NE(packs, nullptr);
        return packs != nullptr ? shownRows(*packs, 0, count) : std::map<int, ormolay::LayoutComponent*>();
    }

    // Stays empty until openLibrary fills it; the destructor deletes whatever it then names.
    juce::File libraryFolder;

    // There is no null check: the layout manager and its touch bar manager must exist, so use this
    // only between the constructor and the take-down.
    ormolay::TouchbarManager& touchbars() const { return *manager->getTouchbarManager(); }

    // The whole name must match. Null means there is no such page, which the caller has to assert
    // before using it.
    ormolay::Touchbar* touchbarNamed(const juce::String& name) const
    {
        for (auto* touchbar : touchbars().getTouchbars())
            if (touchbar->getName() == name)
                return touchbar;
        return nullptr;
    }
};

// The parameter is true for the video edition and false for the audio edition. Tests that behave
// alike in both, or concern one edition only, use the plain fixture.
class DefaultSkinPanesEdition : public DefaultSkinPanes, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DefaultSkinPanesEdition, ThePanesLoadWithoutWarningsAndTheirScriptsHoldTheirStartingState)
{
    const bool video = GetParam();
    // The edition is set before load() and holds until the test body ends, so the skin's scripts
    // see the same edition from their first line on.
    ScopedEdition edition(video);
    // Level 0 prints the whole console if the load fails, whereas the check below starts at level
    // 3 and so passes over the lower levels.
    ASSERT_TRUE(load()) << consoleLinesAtOrAbove(0).joinIntoString("\n");
    // Messages that arrive just after the load get time to reach the console before it is checked.
    tarvelion::test::pump(100);
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
    EXPECT_EQ(run("paneSelectorMode"), "sampler");
    // The "-" in the video edition's string says that the effects page does not exist there, which
    // is different from being hidden.
    EXPECT_EQ(pages(), video ? "1 0 - 0 0" : "1 0 0 0 0");
    EXPECT_EQ(buttons(), video ? "1 0 - 0 0" : "1 0 0 0 0");
    // The focused pad is empty: the audio edition's editor waits on its "Record" tool.
    EXPECT_EQ(run("currentToolloop + ' ' + currentBrowsePage"), video ? "Basic Packs" : "Record Packs");
    EXPECT_EQ(run("[newGridEditorColumnCount, newGridEditorRowCount].join('x')"), "8x8");
    EXPECT_EQ(run("String(getComponent('fullScreenDialog').visible)"), "false");
    EXPECT_EQ(run("String(getComponent('listsPage').visible)"), "false");
}

TEST_F(DefaultSkinPanes, ThePaneSelectorShowsOnePageSideBySideWithTheCopyKeyAndBringsTheStoredPageBack)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    // Both the script's variable and the component's visibility are waited for, since one may
    // change before the other and the strings compared afterwards need both settled.
    const auto show = [&](const juce::String& call, const juce::String& page) {
        run(call);
        return waitFor("getComponent('" + page + "').visible === true && paneSelectorMode === '" + page + "'");
    };
    ASSERT_TRUE(show("showMixer()", "mixer"));
    EXPECT_EQ(pages(), "0 1 0 0 0");
    EXPECT_EQ(buttons(), "0 1 0 0 0");
    // The choice is stored as a setting too. The second load at the end of this test depends on
    // it.
    EXPECT_EQ(run("getSettingValue('paneSelectorMode', '')"), "mixer");

    // The current page again changes nothing: a page shown meanwhile stays shown.
    run("setComponentsVisibility('sampler', true)");
    // The grids are made visible behind the selector's back, so that a repeated showMixer() that
    // did its work again would be noticed: it would hide them and give "0 1 0 0 0".
    ASSERT_TRUE(waitFor("getComponent('sampler').visible === true"));
    run("showMixer()");
    // That nothing happens cannot be waited for, so a fixed time is given in which a wrong change
    // would show.
    tarvelion::test::pump(100);
    EXPECT_EQ(pages(), "1 1 0 0 0");

    // The editor and the collection are columns beside the grids; "Grid" is lit only for the grids alone.
    const std::pair<const char*, const char*> steps[] = {
        { "edit", "1 0 0 1 0" }, { "fx", "0 0 1 0 0" }, { "sampleCollection", "1 0 0 0 1" }, { "sampler", "1 0 0 0 0" }
    };
    // Each step starts from the page before it, so the order is part of the test: the effects page
    // must clear both columns left by the editor, and the collection must bring the grids back.
    for (const auto& [page, shown] : steps)
    {
        const juce::String name(page);
        ASSERT_TRUE(show("showPage('" + name + "')", name));
        EXPECT_EQ(pages(), shown) << name;
        // The first flag is cleared for every page but the grids: "1 0 0 1 0" for the editor
        // becomes "0 0 0 1 0", while the effects page's "0 0 1 0 0" stays as it is.
        const auto lit = name == "sampler" ? juce::String(shown) : juce::String(shown).replaceSection(0, 1, "0");
        EXPECT_EQ(buttons(), lit) << name;
    }

    // With the copy modifier key held only the chosen page changes: the mixer joins the grids.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier);
    ASSERT_TRUE(show("showMixer()", "mixer"));
    // The modifier state is shared by the whole process. Left set, it would make showEdit() below
    // add its page to the others instead of replacing them.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_EQ(pages(), "1 1 0 0 0");
    // Unlike in the loop above, the first flag stays 1: the grids' button keeps its light when a
    // page joins them by the key.
    EXPECT_EQ(buttons(), "1 1 0 0 0");

    // A new start of the skin shows the last page again, once the grids and editors have their states.
    ASSERT_TRUE(show("showEdit()", "edit"));
    // The editor was chosen because it differs from the page a fresh start shows. If the stored
    // setting were ignored, the result would be "sampler" and not "edit".
    ASSERT_TRUE(load());
    EXPECT_EQ(run("paneSelectorMode"), "edit");
    EXPECT_EQ(pages(), "1 0 0 1 0");
    EXPECT_EQ(buttons(), "0 0 0 1 0");
}

TEST_P(DefaultSkinPanesEdition, TheNewPackDialogKeepsItsCountsInRangeAndSendsTheNewPacksDescription)
{
    const bool video = GetParam();
    ScopedEdition edition(video);
    ASSERT_TRUE(load());
    // The largest pack is 8 by 8 in the video edition and 10 by 10 in the audio edition. It is
    // kept as text because it goes into component ids and expected strings.
    const auto maximum = juce::String(video ? 8 : 10);
    const auto counts = [&] { return run("[newGridEditorColumnCount, newGridEditorRowCount].join('x')"); };
    // These are the numbers the dialog displays, read apart from the script's variables so that a
    // label left behind is caught.
    const auto shownText = [&] {
        return run("getComponent('newGridEditorColumnCount').text + 'x' + getComponent('newGridEditorRowCount').text");
    };

    run("setNewGridEditorSize(3, 2)");
    // The cells just inside and just outside the edge are looked at: for 3x2 column 4 and row 3
    // must be gone while the corner cell, column 3 row 2, is still there.
    ASSERT_TRUE(waitFor("getComponent('newGridPreviewColumn4').visible === false"
                        " && getComponent('newGridPreviewColumn3Row3').visible === false"
                        " && getComponent('newGridPreviewColumn3Row2').visible === true"));
    EXPECT_EQ(shownText(), "3x2");
    // Fourteen presses from 3x2 would reach 17x16 without a limit, which is past the maximum of
    // either edition.
    for (int i = 0; i < 14; ++i)
        run("addNewGridEditorColumn(); addNewGridEditorRow();");
    EXPECT_EQ(counts(), maximum + "x" + maximum);
    ASSERT_TRUE(waitFor("getComponent('newGridPreviewColumn" + maximum + "Row" + maximum + "').visible === true"));
    // Column 10 has a component in both editions; in the video edition it must simply stay hidden.
    EXPECT_EQ(run("String(getComponent('newGridPreviewColumn10').visible)"), video ? "false" : "true");
    EXPECT_EQ(shownText(), maximum + "x" + maximum);
    // At most nine presses lead from 10 to 1, so the remaining ones test that the counts stop at
    // 1.
    for (int i = 0; i < 14; ++i)
        run("removeNewGridEditorColumn(); removeNewGridEditorRow();");
    EXPECT_EQ(counts(), "1x1");
    ASSERT_TRUE(waitFor("getComponent('newGridPreviewColumn2').visible === false"
                        " && getComponent('newGridPreviewColumn1Row2').visible === false"));
    // A size set directly is limited as well, each number by itself: 0 becomes 1 and 99 becomes
    // the edition's maximum.
    run("setNewGridEditorSize(0, 99)");
    EXPECT_EQ(counts(), "1x" + maximum);

    // "Ok" hides the dialog and sends the pack's name and size, in that order.
    // The name as the user types it into the editor.
    auto* name = component("newGridName");
    ASSERT_NE(name, nullptr);
    auto* nameEdit = dynamic_cast<ormolay::StylableEditComponent*>(name->getStylableComponent());
    ASSERT_NE(nameEdit, nullptr);
    nameEdit->getEditor().setText("abc");
    // 8 by 8 is allowed in both editions, so one expected message serves for both.
    run("setNewGridEditorSize(8, 8); setComponentsVisibility('fullScreenDialog', true)");
    ASSERT_TRUE(waitFor("getComponent('fullScreenDialog').visible === true"));
    // Taking what has been received empties the record, so the comparison below sees only what
    // createNewPack() sends.
    controls.takeReceived();
    // The listener is bound after the dialog was opened, so its list should hold the closing
    // alone. An exact "[false]" also shows that the event came once.
    run("var modalShown = []; Message(listenerPool).bind('aModalComponentIsShown',"
        " function (e, shown) { modalShown.push(shown); }); createNewPack()");
    ASSERT_TRUE(waitFor("getComponent('fullScreenDialog').visible === false"));
    // The name and size travel as JSON inside a quoted string, which is why the inner quotes carry
    // backslashes in the recorded line.
    EXPECT_EQ(controls.takeReceived(),
              R"(NewSamplePack SetString("{\"name\":\"abc\",\"columnCount\":8,\"rowCount\":8}"))");
    EXPECT_EQ(run("JSON.stringify(modalShown)"), "[false]");
}

TEST_F(DefaultSkinPanes, TheNotificationZoneRisesForTheImportsDurationShowingItsState)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    // The zone's top, in the body of the window's height: at 100 % below the bottom edge, at 95 % shown.
    const auto zoneAt = [&](double fraction) {
        // One pixel of tolerance allows for rounding in the layout. In a body 800 pixels high the
        // zone rests at 800 and rises to 760.
        return waitFor("Math.abs(getComponent('notificationZone').y - "
                       + juce::String(juce::roundToInt(fraction * host.getHeight())) + ") <= 1");
    };
    EXPECT_TRUE(zoneAt(1.0)) << run("getComponent('notificationZone').y");
    // The text is published before the running flag, so the zone has something to show when it
    // comes up.
    publish("fam(Collection)[0x1].ImportState", control::ControlValue::string("Importing 2 files"));
    publish("fam(Collection)[0x1].ImportRunning", control::ControlValue::logic(true));
    EXPECT_TRUE(zoneAt(0.95)) << run("getComponent('notificationZone').y");
    EXPECT_TRUE(waitFor("getComponent('notificationZone').text === 'Importing 2 files'"))
        << run("getComponent('notificationZone').text");
    // Only the flag is cleared and the text is left alone, so it must be the flag that lowers the
    // zone.
    publish("fam(Collection)[0x1].ImportRunning", control::ControlValue::logic(false));
    EXPECT_TRUE(zoneAt(1.0)) << run("getComponent('notificationZone').y");
}

TEST_F(DefaultSkinPanes, TheCollectionsTabsShowOneBrowserAndTheCurrentTabAgainChangesNothing)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    // Five browsers are read here but only four tabs below, so the two strings have different
    // lengths.
    const auto browsers = [&] {
        return run("['Packs', 'Loops', 'Drums', 'Usersounds', 'Files'].map(function (p) {"
                   " var c = getComponent('browseBy' + p); return c === undefined ? '-' : (c.visible ? '1' : '0');"
                   " }).join(' ')");
    };
    const auto tabs = [&] {
        return run("['Packs', 'Loops', 'Drums', 'Usersounds'].map(function (p) {"
                   " return getComponent('browse' + p + 'Button').active ? '1' : '0'; }).join(' ')");
    };
    ASSERT_TRUE(waitFor("getComponent('browseByPacks').visible === true"));
    EXPECT_EQ(browsers(), "1 0 0 0 0");
    EXPECT_EQ(tabs(), "1 0 0 0");
    run("browse('Drums')");
    ASSERT_TRUE(waitFor("getComponent('browseByDrums').visible === true"));
    EXPECT_EQ(browsers(), "0 0 1 0 0");
    EXPECT_EQ(tabs(), "0 0 1 0");

    run("browse('Packs')");
    ASSERT_TRUE(waitFor("getComponent('browseByPacks').visible === true"));
    // A second browser is shown by hand as a marker: if choosing the current tab again did its
    // work, this one would be hidden and the result would be "1 0 0 0 0".
    run("setComponentsVisibility('browseByLoops', true)");
    ASSERT_TRUE(waitFor("getComponent('browseByLoops').visible === true"));
    run("browse('Packs')");
    tarvelion::test::pump(100);
    EXPECT_EQ(browsers(), "1 1 0 0 0") << "the second \"Packs\" does nothing";

    // "Sequences" is shown but disabled, and has no browser.
    EXPECT_EQ(run("[getComponent('browseSequencesButton').visible, getComponent('browseSequencesButton').enabled,"
                  " typeof getComponent('browseBySequences')].join(' ')"),
              "true false undefined");
}

TEST_F(DefaultSkinPanes, TheEditorFollowsTheFocusedPadsMediaItsDrumChannelAndItsColour)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    // Instance 1 of the focused pad is the loop pad, whose components end in "loop"; instance 2,
    // used further down, is the drum pad with components ending in "drum".
    const juce::String loop = "fam(FocusedPad)[0x1].";
    const auto tabsEnabled = [&] {
        return run("['Basic', 'Quick', 'Advanced', 'Record'].map(function (t) {"
                   " return getComponent('edit' + t + 'Tabloop').enabled ? '1' : '0'; }).join(' ')");
    };
    // The empty pad of the start: the "Record" tool, the other tabs disabled.
    ASSERT_TRUE(waitFor("currentToolloop === 'Record' && getComponent('editBasicTabloop').enabled === false"));
    EXPECT_EQ(tabsEnabled(), "0 0 0 1");
    publish(loop + "MediaTypeId", control::ControlValue::integer(1));
    // The path is what makes the pad count as loaded. Further down it is cleared and set again
    // with the type left unchanged, and the editor follows each time.
    publish(loop + "MediaPath", control::ControlValue::string("/samples/a.wav"));
    ASSERT_TRUE(waitFor("currentToolloop === 'Basic'")) << run("currentToolloop");
    // The tool's variable may change before the tabs do, so a tab is waited for as well before all
    // four are read.
    ASSERT_TRUE(waitFor("getComponent('editBasicTabloop').enabled === true"));
    EXPECT_EQ(tabsEnabled(), "1 1 1 1");
    EXPECT_TRUE(waitFor("getComponent('editBasicToolloop').visible && !getComponent('editRecordToolloop').visible"));

    // Unloading returns to "Record"; loading again to the tool shown before.
    publish(loop + "MediaPath", control::ControlValue::string({}));
    // "Quick" was enabled a moment ago, so seeing it disabled shows that this unloading has been
    // handled and that the state is not the one from the start.
    ASSERT_TRUE(waitFor("currentToolloop === 'Record' && getComponent('editQuickTabloop').enabled === false"));
    EXPECT_TRUE(waitFor("getComponent('editRecordToolloop').visible && !getComponent('editBasicToolloop').visible"));
    EXPECT_EQ(tabsEnabled(), "0 0 0 1");
    publish(loop + "MediaPath", control::ControlValue::string("/samples/b.wav"));
    ASSERT_TRUE(waitFor("currentToolloop === 'Basic' && getComponent('editQuickTabloop').enabled === true"))
        << run("currentToolloop");
    EXPECT_TRUE(waitFor("getComponent('editBasicToolloop').visible && !getComponent('editRecordToolloop').visible"));

    // A sequence: the replay quantise line, the sequence's advanced tab and no "Quick".
    publish(loop + "MediaTypeId", control::ControlValue::integer(6));
    ASSERT_TRUE(waitFor("getComponent('replaySequenceQuantizeloop').visible === true"));
    EXPECT_TRUE(
        waitFor("getComponent('editAdvancedTabSequenceloop').visible && !getComponent('editAdvancedTabloop').visible"
                " && !getComponent('editQuickTabloop').enabled"));

    // The drum pad's channel 10 shows "10" in the colour of mixer channel 10.
    run("columnColors[3] = { name: '3', accent: '00FF68', accent2: '00FC92', accentOff: '005A25' }");
    // The two numbers count differently: the pad's channel starts at 0, so 9 means the tenth
    // channel, while the column's instance is 0xa, which is 10. The pad therefore shows "10" and
    // takes colour 3 from that column.
    publish("fam(Column)[0xa].ColorId", control::ControlValue::integer(3));
    publish("fam(FocusedPad)[0x2].MixerChannel", control::ControlValue::integer(9));
    ASSERT_TRUE(waitFor("getComponent('focusedPadDrumGroupdrum').text === '10'"))
        << run("getComponent('focusedPadDrumGroupdrum').text");
    // The colour is searched for within the text and in lower case, so a prefix such as an alpha
    // part or another spelling of the hex digits makes no difference.
    EXPECT_TRUE(waitFor("getComponent('focusedPadDrumGroupdrum').backgroundColor.toLowerCase().indexOf('00ff68') >= 0"))
        << run("getComponent('focusedPadDrumGroupdrum').backgroundColor");

    // The loop pad's colour: the colour mark, the tabs' classes and the touch bar pages follow it.
    publish(loop + "ColorId", control::ControlValue::integer(3));
    EXPECT_TRUE(waitFor("hasClass('focusedPadColorloop', 'focusedPadColor3')"));
    EXPECT_TRUE(waitFor("hasClass('editBasicTabloop', 'editBasicTab3')"));
    // A second colour is needed to show that the old class is taken away and not merely joined by
    // the new one.
    publish(loop + "ColorId", control::ControlValue::integer(5));
    EXPECT_TRUE(waitFor("hasClass('focusedPadColorloop', 'focusedPadColor5')"
                        " && !hasClass('focusedPadColorloop', 'focusedPadColor3')"));
}

TEST_F(DefaultSkinPanes, AShaderDeclaringSixControlsGetsTheFirstFourUsableOnes)
{
    ScopedEdition edition(true);
    ASSERT_TRUE(load());
    // The types are mixed on purpose: a bool and floats are usable, the point is not. That leaves
    // five usable entries, one more than the four places, so "Hue" must drop out.
    const juce::String controlsJson =
        "[{\"type\":\"bool\",\"name\":\"Invert\",\"defaultValue\":0,\"currentValue\":0},"
        "{\"type\":\"float\",\"name\":\"Amount\",\"defaultValue\":0.5,\"currentValue\":0.5},"
        "{\"type\":\"point2D\",\"name\":\"Centre\",\"defaultValue\":0,\"currentValue\":0},"
        "{\"type\":\"float\",\"name\":\"Zoom\",\"defaultValue\":0.1,\"currentValue\":0.1},"
        "{\"type\":\"float\",\"name\":\"Speed\",\"defaultValue\":0.2,\"currentValue\":0.2},"
        "{\"type\":\"float\",\"name\":\"Hue\",\"defaultValue\":0.3,\"currentValue\":0.3}]";
    // The pad's first state (no shader) has been handled before the shader's arrives.
    ASSERT_TRUE(waitFor("getComponent('isfControlsWrapperloop').visible === false"));
    tarvelion::test::pump(500);
    publish("fam(FocusedPad)[0x1].DeclareISFControls", control::ControlValue::string(controlsJson));
    // The wrapper's children, by the ids the script gives them: the unusable third control is skipped.
    auto* wrapper = component("isfControlsWrapperloop");
    ASSERT_NE(wrapper, nullptr);
    // The ids are read from the component tree and not from the script. The brackets around a
    // layout component's name are removed, and children of other kinds are passed over.
    const auto childIds = [&] {
        juce::StringArray ids;
        for (auto* child : wrapper->getChildren())
            if (dynamic_cast<ormolay::LayoutComponent*>(child) != nullptr)
                ids.add(child->getName().removeCharacters("[]"));
        return ids.joinIntoString(" ");
    };
    // The ids keep the place in the declaration, so the skipped entry 2 leaves a gap: 0, 1, 3, 4.
    // The string also fixes their order.
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] { return childIds() == "isfControl0 isfControl1 isfControl3 isfControl4"; }, 30000))
        << childIds().toStdString() << " " << run("isfControlCountloop");
    // The script's count is that of the controls made, 4, and not of the six declared.
    EXPECT_TRUE(waitFor("isfControlCountloop === 4 && getComponent('isfControlsWrapperloop').visible === true"));
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");

    // An empty declaration must remove the controls as well as hide their wrapper, otherwise the
    // next shader's controls would be added to old ones.
    publish("fam(FocusedPad)[0x1].DeclareISFControls", control::ControlValue::string({}));
    ASSERT_TRUE(waitFor("getComponent('isfControlsWrapperloop').visible === false"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return childIds().isEmpty(); }, 30000)) << childIds().toStdString();
}

TEST_P(DefaultSkinPanesEdition, TheTouchBarPagesLoadStartOnPlayModeAndFollowTheFocusedLoopPad)
{
    const bool video = GetParam();
    ScopedEdition edition(video);
    ASSERT_TRUE(load());
    showWindow();
    // Each page file is checked for well-formed XML by a separate program, so a broken file is
    // reported by name. If the pattern found no file, the count of five pages below would still
    // fail.
    for (const auto& file : skinFolder.findChildFiles(juce::File::findFiles, false, "touchbar*.xml"))
    {
        juce::ChildProcess lint;
        ASSERT_TRUE(lint.start(juce::StringArray { "xmllint", "--noout", file.getFullPathName() }));
        // With --noout the program prints only its complaints. They are read to the end before the
        // wait, and the exit code is asked for once the program has finished.
        const auto output = lint.readAllProcessOutput();
        EXPECT_TRUE(lint.waitForProcessToFinish(60000));
        EXPECT_EQ(lint.getExitCode(), 0u) << file.getFileName() << ": " << output;
    }
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return touchbars().getTouchbars().size() == 5; }, 30000))
        << touchbars().getTouchbars().size();
    juce::StringArray names;
    for (auto* touchbar : touchbars().getTouchbars())
        names.add(touchbar->getName());
    // The names are joined in the manager's order, so a page loaded at another place fails too.
    EXPECT_EQ(names.joinIntoString(" "),
              "touchbar_info touchbar_playmode touchbar_tune touchbar_wave touchbar_recording");
    EXPECT_EQ(touchbars().getActiveTouchbar(), "touchbar_playmode");
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");

    const auto exists = [&](const juce::String& id) { return run("String(getComponent('" + id + "') !== undefined)"); };
    // The script answers with text, so the expectations are the words "true" and "false" and not
    // booleans. The recording page itself loads in both editions; only the selectors leading to it
    // differ.
    const juce::String audioOnly = video ? "false" : "true";
    EXPECT_EQ(exists("TB_PageSelector_recording"), audioOnly);
    EXPECT_EQ(exists("TB_PageSelector_info_recording"), audioOnly);
    EXPECT_EQ(exists("TB_PageSelector_wave_recording"), audioOnly);
    EXPECT_EQ(exists("TB_PageSelector_info_wave"), "true");
    EXPECT_EQ(exists("TB_RecordProgress"), "true");
    EXPECT_EQ(exists("TB_Reverse"), audioOnly);
    EXPECT_EQ(exists("TB_VideoSaturation"), video ? "true" : "false");
    EXPECT_EQ(exists("TB_MuteAudio"), video ? "true" : "false");

    // "GLOBAL" in the quantise pop-over sends -1.
    auto* play = touchbarNamed("touchbar_playmode");
    ASSERT_NE(play, nullptr);
    // The native bar is built first, so that the item can be looked up in it by its identifier.
    play->makeTouchBar();
    auto* item = play->getNativeTouchBar()->itemForIdentifier("TB_quantizeG");
    ASSERT_NE(item, nullptr);
    auto* global = dynamic_cast<ormolay::TouchbarButton*>(item->getView());
    ASSERT_NE(global, nullptr);
    controls.takeReceived();
    // Down and up together make one tap. The record was emptied just before, so what arrives next
    // comes from this button.
    global->touchDown();
    global->touchUp();
    juce::String sent;
    // Every call of takeReceived() empties the record, so the text is gathered across the polls
    // and nothing taken in an earlier round is lost.
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            sent += controls.takeReceived();
            return sent.isNotEmpty();
        },
        30000));
    // Only the control's name and the value -1 are required, which leaves open in which form the
    // number is sent.
    EXPECT_TRUE(sent.startsWith("QuantizeValue ") && sent.contains("-1")) << sent;

    // The page selector's tap and the focused loop pad's colour.
    run("setActiveTouchbar('touchbar_wave')");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return touchbars().getActiveTouchbar() == "touchbar_wave"; }, 30000));
    publish("fam(FocusedPad)[0x1].ColorId", control::ControlValue::integer(3));
    // "TB_quantizeG" belongs to the play mode page, which is not the active one now, so this also
    // shows that pages in the background take the new colour.
    EXPECT_TRUE(
        waitFor("hasClass('TB_PageSelector_info', 'playModeTBButton3') && hasClass('TB_quantizeG', 'playModeTBButton3')"
                " && hasClass('TB_PageSelector_wave', 'editAdvancedTab3')"));
    // Mode 1 is one-shot. The expected class still ends in 3, so a change of mode must keep the
    // colour set just before.
    publish("fam(FocusedPad)[0x1].PlayModeId", control::ControlValue::integer(1));
    EXPECT_TRUE(waitFor("hasClass('TB_PlayModeWrapper', 'playModeOneshotTBImage3')"
                        " && !hasClass('TB_PlayModeWrapper', 'playModeLoopTBImage3')"));
}

TEST_F(DefaultSkinPanes, TheFilesBrowsersRootListsTheTopFolderWithOnlyFoldersAndMatchingFiles)
{
    ScopedEdition edition(true);
    ASSERT_TRUE(load());
    showWindow();
    run("showSampleCollection(); browse('Files')");
    ASSERT_TRUE(
        waitFor("getComponent('browseByFiles').visible === true && getComponent('browseFilesActiveMenu').visible"));
    auto* holder = component("browseByFiles");
    ASSERT_NE(holder, nullptr);
    // The files browser has a class of its own, so the browser() helper, which casts to the
    // database kind, does not serve here.
    auto* files = dynamic_cast<samples::FilesColumnNavigationComponent*>(holder->getStylableComponent());
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return files->getNumSteps() > 0; }, 30000));
    // The filter is a list parted by semicolons and only its first pattern is compared:
    // "*.wav;*.mp4" would give "*.wav".
    EXPECT_EQ(files->getStep(0)->view->getFilesFilter().upToFirstOccurrenceOf(";", false, false), "*.wav");

    const auto movies = juce::File::getSpecialLocation(juce::File::userMoviesDirectory).getFullPathName();
    // The user's movie folder is the start in the video edition. Waiting for it keeps a late
    // start-up change from overriding the move to the top folder below.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return files->getStep(0)->view->getRootFolder() == movies; }, 30000))
        << files->getStep(0)->view->getRootFolder();
    run("browseFileTo('/')");
    // The reference is used across both moves below: browsing changes the root and rows of this
    // same view.
    auto& view = *files->getStep(0)->view;
    // The root may change before the listing is filled, so rows are waited for too; otherwise the
    // loop below would have nothing to check.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return view.getRootFolder() == "/" && view.getNumRows() > 0; }, 30000))
        << view.getRootFolder();
    const auto filter = view.getFilesFilter();
    bool sawUsr = false;
    for (int row = 0; row < view.getNumRows(); ++row)
    {
        const juce::File entry(view.getFilePath(row));
        // "/usr" stands for the top level: seeing it proves that the rows are those of "/" and not
        // of the folder shown before.
        sawUsr = sawUsr || entry == juce::File("/usr");
        // Folders are listed whatever their name. A file has to match the filter the view itself
        // reports, so the test needs no list of extensions.
        EXPECT_TRUE(entry.isDirectory() || samples::FilesView::extensionMatches(entry.getFileExtension(), filter))
            << entry.getFullPathName();
    }
    EXPECT_TRUE(sawUsr) << "the top of the file system";

    // An empty folder last: rows still listed when the skin is taken down make the browser's rows
    // ask for a new layout manager (a fault of the browser's teardown, not of the skin).
    const auto empty = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getNonexistentChildFile("tarvelion-empty-folder-" + juce::String(::getpid()), {}, false);
    ASSERT_TRUE(empty.createDirectory());
    run("browseFileTo('" + empty.getFullPathName() + "')");
    // Both parts are needed: no rows alone could be a listing that has not been filled yet, and
    // the new root alone could still have the old rows.
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] { return view.getRootFolder() == empty.getFullPathName() && view.getNumRows() == 0; }, 30000));
    tarvelion::test::pump(100);
    empty.deleteRecursively();
}

TEST_F(DefaultSkinPanes, APacksResetIsEnabledInItsMenuOnlyWhenThePackHasAResetFile)
{
    ScopedEdition edition(false);
    // The three packs cover the three cases of the column: a path, an empty text and NULL. The
    // last two must be treated alike.
    ASSERT_TRUE(openLibrary("INSERT INTO samplePacks (id, name, dateAdded, resetFile) VALUES"
                            " (1, 'Factory', 100, '/packs/factory.tarvelionpack'), (2, 'Emptied', 200, ''),"
                            " (3, 'Own', 300, NULL);\n"));
    ASSERT_TRUE(load());
    const auto rows = showPackRows(3);
    ASSERT_EQ(rows.size(), 3u);
    // Pairs of pack id and whether "Reset" is expected to be enabled.
    for (const auto& [packId, enabled] : { std::pair { 1, true }, std::pair { 2, false }, std::pair { 3, false } })
    {
        auto* dots = withClass(rows.at(packId), "moreDotsCell");
        ASSERT_NE(dots, nullptr) << packId;
        auto* menu = dynamic_cast<ormolay::StylableImageButtonComponent*>(dots->getStylableComponent());
        ASSERT_NE(menu, nullptr) << packId;
        // Menu entries are found by their number: 1 is "Reset" and 2 is "Edit". The pointer is
        // asserted before it is used, since a missing entry would otherwise end the process.
        ASSERT_NE(menu->findEntry(1), nullptr) << packId;
        EXPECT_EQ(menu->findEntry(1)->text, "Reset");
        EXPECT_EQ(menu->findEntry(1)->isEnabled(), enabled) << "pack " << packId;
        ASSERT_NE(menu->findEntry(2), nullptr) << packId;
        // "Edit" is the counter-check: it shows that a disabled "Reset" does not come from the
        // whole menu being disabled.
        EXPECT_TRUE(menu->findEntry(2)->isEnabled()) << "\"Edit\" of pack " << packId;
    }
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
}

TEST_F(DefaultSkinPanes, ARightClickOnAPackRowOpensItsMenuAndLoadsNothing)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(
        openLibrary("INSERT INTO samplePacks (id, name, dateAdded) VALUES (1, 'First', 100), (2, 'Second', 200);\n"));
    ASSERT_TRUE(load());
    const auto rows = showPackRows(2);
    ASSERT_EQ(rows.size(), 2u);
    // JUCE names its pop-up menu window "menu" and makes it modal, so the current modal component
    // tells whether a menu is open, without a handle to it.
    const auto openMenu = [] {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->getName() == "menu" && modal->isShowing();
    };
    // No menu may be open beforehand, or the wait after the click would succeed without the click.
    ASSERT_FALSE(openMenu());

    // The row's "..." button shows one line of dots on the row's ground (its picture once filled the
    // button, and its dots were drawn twice).
    const auto cell = withClass(rows.at(2), "moreDotsCell")->getScreenBounds();
    int light = 0, top = 0, bottom = 0;
    // Counts the light pixels of the button's area on the screen and notes the highest and lowest
    // row that has one. The three numbers start anew on each call, because the function is polled.
    const auto readCell = [&] {
        const auto colours =
            tarvelion::test::screenColours(cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight());
        light = 0;
        // The limits start reversed, the top at the height and the bottom at -1, so the first
        // light pixel sets both.
        top = cell.getHeight();
        bottom = -1;
        for (size_t i = 0; i < colours.size(); ++i)
        {
            // A pixel is light when red, green and blue all exceed 0xa0: "c8c8c8" counts, "ff6000"
            // does not. An entry without exactly six digits is passed over.
            const auto rgb = juce::String(colours[i]).getHexValue32();
            if (colours[i].size() == 6 && ((rgb >> 16) & 0xff) > 0xa0 && ((rgb >> 8) & 0xff) > 0xa0
                && (rgb & 0xff) > 0xa0)
            {
                ++light;
                // The colours come row after row, so the index divided by the width is the row: in
                // a cell 30 wide, pixel 95 lies in row 3.
                const int y = (int) i / cell.getWidth();
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        return light > 0;
    };
    EXPECT_TRUE(tarvelion::test::pumpUntil(readCell, 30000)) << "the dots drawn";
    // Dots cover little of the cell. A tenth or more of light pixels would mean a picture filling
    // it.
    EXPECT_LT(light, cell.getWidth() * cell.getHeight() / 10);
    // A difference of 4 allows five pixel rows, enough for one line of dots but not for two lines
    // apart from each other.
    EXPECT_LE(bottom - top, 4) << "dots from row " << top << " to " << bottom;

    // On the row's name, away from its "..." button, with the real pointer.
    auto* name = withClass(rows.at(2), "tableCell");
    ASSERT_NE(name, nullptr);
    const auto at = name->getScreenBounds().getCentre();
    controls.takeReceived();
    // With --sync the program returns only once the pointer has moved. The pump after it lets the
    // window take note of the new position before the button goes down.
    tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(at.x), juce::String(at.y) });
    tarvelion::test::pump(100);
    // Button 3 is the right one.
    tarvelion::test::xdotool("click 3", 100);
    EXPECT_TRUE(tarvelion::test::pumpUntil(openMenu, 30000)) << "the row's menu";
    // JUCE returns true only if a menu was really open, so this confirms the menu a second time
    // and closes it before the take-down.
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    // A load started by the click would be sent a little later, so time passes before its absence
    // is checked.
    tarvelion::test::pump(300);
    EXPECT_FALSE(controls.takeReceived().contains("SamplePackId")) << "a right click loads no pack";
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
}

TEST_F(DefaultSkinPanes, ALoopsPreviewLightsOnlyItsOwnRowAndMovesItsProgressOnlyWhileItPlays)
{
    ScopedEdition edition(false);
    // Three tracks are loops or effects and one is a drum. The drum shares an instrument with a
    // loop, so it can be kept out of the list only by its type.
    ASSERT_TRUE(openLibrary("INSERT INTO sampleType (id, name) VALUES (1, 'loop'), (2, 'fx'), (3, 'drum');\n"
                            "INSERT INTO sampleInstrument (id, name) VALUES (1, 'Bass'), (2, 'Keys');\n"
                            "INSERT INTO sampleTracks (id, name, filePath, typeId, instrumentId) VALUES"
                            " (11, 'loop a', '/f/a.wav', 1, 1), (12, 'fx b', '/f/b.wav', 2, 2),"
                            " (13, 'loop c', '/f/c.wav', 1, 2), (14, 'drum d', '/f/d.wav', 3, 1);\n"));
    ASSERT_TRUE(load());
    showWindow();
    run("showSampleCollection(); browse('Loops')");
    ASSERT_TRUE(waitFor("getComponent('browseByLoops').visible === true"));
    auto* loops = browser("browseByLoops");
    ASSERT_NE(loops, nullptr);
    // "All Loops/FXs" and the two instruments; the wildcard leads to every loop and effect.
    ASSERT_EQ(shownRows(*loops, 0, 3).size(), 3u);
    // Row 0 is the wildcard. Selecting it moves the browser on to its second step, where the
    // tracks are.
    loops->getStep(0)->listBox->getListBox().selectRow(0);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return loops->getCurrentStep() == 1; }, 30000));
    const auto rows = shownRows(*loops, 1, 3);
    ASSERT_EQ(rows.size(), 3u);
    // Track 14 is the drum. The row count alone would not tell which of the four tracks was left
    // out.
    ASSERT_EQ(rows.count(14), 0u);

    // There is no null check here, so the loop below asserts both parts of every row before the
    // other helpers rely on them.
    const auto partOf = [](ormolay::LayoutComponent* row, const char* className) {
        return withClass(row, className)->getStylableComponent();
    };
    const auto lit = [&](int trackId) {
        return dynamic_cast<juce::Button&>(*partOf(rows.at(trackId), "previewSampleButtonWithIcon")).getToggleState();
    };
    const auto progressOf = [&](int trackId) {
        return dynamic_cast<ormolay::StylableProgressComponent*>(partOf(rows.at(trackId), "previewProgress"));
    };
    for (const auto& [trackId, row] : rows)
    {
        ASSERT_NE(withClass(row, "previewSampleButtonWithIcon"), nullptr) << trackId;
        ASSERT_NE(dynamic_cast<juce::Button*>(partOf(row, "previewSampleButtonWithIcon")), nullptr) << trackId;
        ASSERT_NE(withClass(row, "previewProgress"), nullptr) << trackId;
        ASSERT_NE(progressOf(trackId), nullptr) << trackId;
    }
    // What the progress line draws, as its pixels.
    const auto drawn = [&](int trackId) {
        // The component is drawn into an image at its own size, so the result does not depend on
        // the screen or on windows lying above it.
        auto* progress = progressOf(trackId);
        const auto image = progress->createComponentSnapshot(progress->getLocalBounds(), true, 1.0f);
        juce::Array<juce::uint32> pixels;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                pixels.add(image.getPixelAt(x, y).getARGB());
        return pixels;
    };
    // Every row has to reach the value, playing or not, since the progress is handed to all of
    // them. The small tolerance is for floating-point values.
    const auto progressReached = [&](double value) {
        return tarvelion::test::pumpUntil(
            [&] {
                for (const auto& entry : rows)
                    if (std::abs(progressOf(entry.first)->getValue() - value) > 0.001)
                        return false;
                return true;
            },
            30000);
    };
    // Text for failure messages only: each track's value and whether its line is shown.
    const auto progressValues = [&] {
        juce::String text;
        for (const auto& entry : rows)
            text << entry.first << ": " << progressOf(entry.first)->getValue()
                 << (progressOf(entry.first)->isShown() ? " shown " : " hidden ");
        return text;
    };
    // A line more than 10 pixels wide makes the step from 0.2 to 0.7 over 5 pixels long, so the
    // drawings can differ visibly.
    for (auto* progress : { progressOf(11), progressOf(12), progressOf(13) })
        ASSERT_GT(progress->getWidth(), 10);

    const juce::String pad = "fam(PreviewPad)[0x1].";
    // The separator is asked of the script, so that the track's id is put together in the same way
    // as the skin's own ids.
    const auto separator = run("databaseSeparator");
    // The order tests the first row lit, the light passing from track 12 to track 11, and no track
    // at all. For 0 an empty text is published and no row matches.
    for (const int playing : { 12, 11, 0 })
    {
        // Brings the progress back from the 0.7 of the round before, so that each round measures
        // the same movement.
        publish(pad + "MediaProgress", control::ControlValue::normal(0.2));
        publish(pad + "PlayingTrackId",
                control::ControlValue::string(playing != 0 ? "sampleTracks" + separator + juce::String(playing)
                                                           : juce::String()));
        ASSERT_TRUE(tarvelion::test::pumpUntil(
            [&] {
                for (const auto& entry : rows)
                    if (lit(entry.first) != (entry.first == playing))
                        return false;
                return true;
            },
            30000))
            << "playing " << playing;
        // The value must have arrived before the first drawing is taken, otherwise a late 0.2
        // would look like movement.
        ASSERT_TRUE(progressReached(0.2)) << progressValues();
        std::map<int, juce::Array<juce::uint32>> before;
        for (const auto& entry : rows)
            before[entry.first] = drawn(entry.first);
        publish(pad + "MediaProgress", control::ControlValue::normal(0.7));
        ASSERT_TRUE(progressReached(0.7)) << progressValues();
        for (const auto& entry : rows)
        {
            EXPECT_EQ(lit(entry.first), entry.first == playing) << "track " << entry.first << ", playing " << playing;
            // This is the heart of the test: the value has changed in all rows, yet the pixels may
            // differ only in the row that plays.
            EXPECT_EQ(drawn(entry.first) != before[entry.first], entry.first == playing)
                << "the line of track " << entry.first << " moved, playing " << playing;
        }
    }
}

TEST_F(DefaultSkinPanes, TheSequenceToolsClosedReturnToTheEditorAndToTheGridViewShownBefore)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    const juce::String loop = "fam(FocusedPad)[0x1].";
    // The pad needs media first: with an empty pad the editor stays on "Record" and "Quick" is
    // disabled.
    publish(loop + "MediaTypeId", control::ControlValue::integer(1));
    publish(loop + "MediaPath", control::ControlValue::string("/samples/a.wav"));
    ASSERT_TRUE(waitFor("currentToolloop === 'Basic'"));
    run("showEdit()");
    ASSERT_TRUE(waitFor("paneSelectorMode === 'edit' && getComponent('edit').visible === true"));
    // "Quick" is neither the empty pad's tool nor the one shown after loading, so finding it again
    // later proves that the choice was kept.
    run("setActiveEditToolloop('Quick')");
    ASSERT_TRUE(waitFor("getComponent('editQuickToolloop').visible === true"));
    const auto tools = [&] { return run("String(getComponent('selectorRecordMode').x)"); };
    // The position of the closed tools is measured instead of written down, so the test does not
    // depend on the layout's numbers. It is text, and is compared as text below.
    const auto toolsHidden = tools();

    // The engine takes the grid view the skin sends and hands it back as the view's state.
    const juce::String gridView = "fam(Session)[0x1].GridViewIndex";
    // Plays the engine's part: it takes the lines sent so far, keeps those about the grid view and
    // publishes the given view as the new state. The view is published even if nothing was sent.
    const auto gridViewSent = [&](int view) {
        juce::StringArray sent;
        for (const auto& line : controls.takeReceivedLines())
            if (line.startsWith("GridViewIndex "))
                sent.add(line);
        publish(gridView, control::ControlValue::integer(view));
        // Joined with a bar, so a message sent twice gives a longer string and fails the
        // comparison.
        return sent.joinIntoString(" | ");
    };
    // Both starting views are needed. From the drum view the return must stay on drums, which a
    // fixed return to the loops would fail.
    for (const int before : { 0, 1 })
    {
        publish(gridView, control::ControlValue::integer(before));
        ASSERT_TRUE(waitFor("currentGridType === '" + juce::String(before == 0 ? "loop" : "drum") + "'")) << before;
        // Drops what setting the starting view may have caused, so that only the button's messages
        // are counted.
        controls.takeReceived();

        // The toolbar's record button, in its finger drumming mode: the grids and the drum view.
        run("recPadButtonClicked()");
        ASSERT_TRUE(waitFor("paneSelectorRecordModeIsVisible === true && paneSelectorMode === 'sampler'"));
        EXPECT_EQ(pages(), "1 0 0 0 0");
        // The drum view is sent even when it is the current one already, as in the round that
        // starts from 1.
        EXPECT_EQ(gridViewSent(1), "GridViewIndex SetInteger(1)") << before;
        ASSERT_TRUE(waitFor("currentGridType === 'drum'"));
        EXPECT_TRUE(waitFor("getComponent('selectorRecordMode').x === 0")) << tools();

        // The same call closes the tools again; which way it goes depends on whether they are
        // visible.
        run("recPadButtonClicked()");
        ASSERT_TRUE(waitFor("paneSelectorRecordModeIsVisible === false && paneSelectorMode === 'edit'"));
        EXPECT_EQ(pages(), "1 0 0 1 0");
        EXPECT_EQ(buttons(), "0 0 0 1 0");
        // The view sent on closing is the one from before the tools opened: 0 in the first round,
        // 1 in the second.
        EXPECT_EQ(gridViewSent(before), "GridViewIndex SetInteger(" + juce::String(before) + ")") << before;
        EXPECT_TRUE(waitFor("currentGridType === '" + juce::String(before == 0 ? "loop" : "drum") + "'")) << before;
        EXPECT_EQ(run("currentToolloop"), "Quick");
        EXPECT_TRUE(waitFor("getComponent('editQuickToolloop').visible === true"));
        EXPECT_TRUE(waitFor("String(getComponent('selectorRecordMode').x) === '" + toolsHidden + "'")) << tools();
    }
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
}

// Runs each parameterised test twice, with names ending in "/Audio" for false and "/Video" for
// true, so a failure says which edition it belongs to.
INSTANTIATE_TEST_SUITE_P(Editions, DefaultSkinPanesEdition, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Video" : "Audio"; });
} // namespace default_skin_panes_tests
