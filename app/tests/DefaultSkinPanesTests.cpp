// run-binaries: a process of its own, beside the shards. Run in one process after the package's
// other suites, these suites' script class changes stopped taking effect (both builds); on their
// own they hold. They use no pointer or keys, so a busy machine only slows them.
#include "app/tests/skin/DefaultSkinFixture.h"
#include "control/ControlAction.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/touchbar/TouchbarItems.h"
#include "ormolay/touchbar/TouchbarManager.h"
#include "samples/browser/FilesColumnNavigationComponent.h"
#include "samples/browser/FilesView.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

// Named, not anonymous: the test classes derive from the fixture.
namespace default_skin_panes_tests
{
const juce::File skinFolder = juce::File(TARVELION_SOURCE_DIR).getChildFile("app/skin");

using tarvelion::test::consoleLinesAtOrAbove;
using tarvelion::test::ScopedEdition;

/** The package loaded from its folder into a desktop window of the main window's size (so that
    the touch bar pages are built), on the program's control centre with every control the
    package names, the library browsers' tags and the program's skin keywords. */
class DefaultSkinPanes : public tarvelion::test::DefaultSkinFixture
{
protected:
    DefaultSkinPanes() : DefaultSkinFixture(skinFolder)
    {
        attachCentre();
        startLayout();
    }
    ~DefaultSkinPanes() override { takeDown(); }

    /** Loads the package and waits for the body's load handler and the stored page's return. */
    bool load() { return loadAndSettle(); }

    /** The page components as "sampler mixer fx edit sampleCollection" with 1 for shown, 0 for hidden. */
    juce::String pages()
    {
        return run("['sampler', 'mixer', 'fx', 'edit', 'sampleCollection'].map(function (p) {"
                   " var c = getComponent(p); return c === undefined ? '-' : (c.visible ? '1' : '0'); }).join(' ')");
    }

    /** The pane selector's buttons, active 1 or 0, in the order of the pages. */
    juce::String buttons()
    {
        return run(
            "['sampler', 'mixer', 'fx', 'edit', 'sampleCollection'].map(function (p) {"
            " var c = getComponent(paneSelectorButtons[p]); return c === undefined ? '-' : (c.active ? '1' : '0');"
            " }).join(' ')");
    }

    ormolay::TouchbarManager& touchbars() const { return *manager->getTouchbarManager(); }

    ormolay::Touchbar* touchbarNamed(const juce::String& name) const
    {
        for (auto* touchbar : touchbars().getTouchbars())
            if (touchbar->getName() == name)
                return touchbar;
        return nullptr;
    }
};

class DefaultSkinPanesEdition : public DefaultSkinPanes, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DefaultSkinPanesEdition, ThePanesLoadWithoutWarningsAndTheirScriptsHoldTheirStartingState)
{
    const bool video = GetParam();
    ScopedEdition edition(video);
    ASSERT_TRUE(load()) << consoleLinesAtOrAbove(0).joinIntoString("\n");
    tarvelion::test::pump(100);
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
    EXPECT_EQ(run("paneSelectorMode"), "sampler");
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
    const auto show = [&](const juce::String& call, const juce::String& page) {
        run(call);
        return waitFor("getComponent('" + page + "').visible === true && paneSelectorMode === '" + page + "'");
    };
    ASSERT_TRUE(show("showMixer()", "mixer"));
    EXPECT_EQ(pages(), "0 1 0 0 0");
    EXPECT_EQ(buttons(), "0 1 0 0 0");
    EXPECT_EQ(run("getSettingValue('paneSelectorMode', '')"), "mixer");

    // The current page again changes nothing: a page shown meanwhile stays shown.
    run("setComponentsVisibility('sampler', true)");
    ASSERT_TRUE(waitFor("getComponent('sampler').visible === true"));
    run("showMixer()");
    tarvelion::test::pump(100);
    EXPECT_EQ(pages(), "1 1 0 0 0");

    // The editor and the collection are columns beside the grids; "Grid" is lit only for the grids alone.
    const std::pair<const char*, const char*> steps[] = {
        { "edit", "1 0 0 1 0" }, { "fx", "0 0 1 0 0" }, { "sampleCollection", "1 0 0 0 1" }, { "sampler", "1 0 0 0 0" }
    };
    for (const auto& [page, shown] : steps)
    {
        const juce::String name(page);
        ASSERT_TRUE(show("showPage('" + name + "')", name));
        EXPECT_EQ(pages(), shown) << name;
        const auto lit = name == "sampler" ? juce::String(shown) : juce::String(shown).replaceSection(0, 1, "0");
        EXPECT_EQ(buttons(), lit) << name;
    }

    // With the copy modifier key held only the chosen page changes: the mixer joins the grids.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier);
    ASSERT_TRUE(show("showMixer()", "mixer"));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_EQ(pages(), "1 1 0 0 0");
    EXPECT_EQ(buttons(), "1 1 0 0 0");

    // A new start of the skin shows the last page again, once the grids and editors have their states.
    ASSERT_TRUE(show("showEdit()", "edit"));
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
    const auto maximum = juce::String(video ? 8 : 10);
    const auto counts = [&] { return run("[newGridEditorColumnCount, newGridEditorRowCount].join('x')"); };
    const auto shownText = [&] {
        return run("getComponent('newGridEditorColumnCount').text + 'x' + getComponent('newGridEditorRowCount').text");
    };

    run("setNewGridEditorSize(3, 2)");
    ASSERT_TRUE(waitFor("getComponent('newGridPreviewColumn4').visible === false"
                        " && getComponent('newGridPreviewColumn3Row3').visible === false"
                        " && getComponent('newGridPreviewColumn3Row2').visible === true"));
    EXPECT_EQ(shownText(), "3x2");
    for (int i = 0; i < 14; ++i)
        run("addNewGridEditorColumn(); addNewGridEditorRow();");
    EXPECT_EQ(counts(), maximum + "x" + maximum);
    ASSERT_TRUE(waitFor("getComponent('newGridPreviewColumn" + maximum + "Row" + maximum + "').visible === true"));
    EXPECT_EQ(run("String(getComponent('newGridPreviewColumn10').visible)"), video ? "false" : "true");
    EXPECT_EQ(shownText(), maximum + "x" + maximum);
    for (int i = 0; i < 14; ++i)
        run("removeNewGridEditorColumn(); removeNewGridEditorRow();");
    EXPECT_EQ(counts(), "1x1");
    ASSERT_TRUE(waitFor("getComponent('newGridPreviewColumn2').visible === false"
                        " && getComponent('newGridPreviewColumn1Row2').visible === false"));
    run("setNewGridEditorSize(0, 99)");
    EXPECT_EQ(counts(), "1x" + maximum);

    // "Ok" hides the dialog and sends the pack's name and size, in that order.
    // The name as the user types it into the editor.
    auto* name = component("newGridName");
    ASSERT_NE(name, nullptr);
    auto* nameEditor = dynamic_cast<juce::TextEditor*>(name->getStylableComponent());
    ASSERT_NE(nameEditor, nullptr);
    nameEditor->setText("abc");
    run("setNewGridEditorSize(8, 8); setComponentsVisibility('fullScreenDialog', true)");
    ASSERT_TRUE(waitFor("getComponent('fullScreenDialog').visible === true"));
    controls.takeReceived();
    run("var modalShown = []; Message(listenerPool).bind('aModalComponentIsShown',"
        " function (e, shown) { modalShown.push(shown); }); createNewPack()");
    ASSERT_TRUE(waitFor("getComponent('fullScreenDialog').visible === false"));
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
        return waitFor("Math.abs(getComponent('notificationZone').y - "
                       + juce::String(juce::roundToInt(fraction * host.getHeight())) + ") <= 1");
    };
    EXPECT_TRUE(zoneAt(1.0)) << run("getComponent('notificationZone').y");
    publish("fam(Collection)[0x1].ImportState", control::ControlValue::string("Importing 2 files"));
    publish("fam(Collection)[0x1].ImportRunning", control::ControlValue::logic(true));
    EXPECT_TRUE(zoneAt(0.95)) << run("getComponent('notificationZone').y");
    EXPECT_TRUE(waitFor("getComponent('notificationZone').text === 'Importing 2 files'"))
        << run("getComponent('notificationZone').text");
    publish("fam(Collection)[0x1].ImportRunning", control::ControlValue::logic(false));
    EXPECT_TRUE(zoneAt(1.0)) << run("getComponent('notificationZone').y");
}

TEST_F(DefaultSkinPanes, TheCollectionsTabsShowOneBrowserAndTheCurrentTabAgainChangesNothing)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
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
    const juce::String loop = "fam(FocusedPad)[0x1].";
    const auto tabsEnabled = [&] {
        return run("['Basic', 'Quick', 'Advanced', 'Record'].map(function (t) {"
                   " return getComponent('edit' + t + 'Tabloop').enabled ? '1' : '0'; }).join(' ')");
    };
    // The empty pad of the start: the "Record" tool, the other tabs disabled.
    ASSERT_TRUE(waitFor("currentToolloop === 'Record' && getComponent('editBasicTabloop').enabled === false"));
    EXPECT_EQ(tabsEnabled(), "0 0 0 1");
    publish(loop + "MediaTypeId", control::ControlValue::integer(1));
    publish(loop + "MediaPath", control::ControlValue::string("/samples/a.wav"));
    ASSERT_TRUE(waitFor("currentToolloop === 'Basic'")) << run("currentToolloop");
    ASSERT_TRUE(waitFor("getComponent('editBasicTabloop').enabled === true"));
    EXPECT_EQ(tabsEnabled(), "1 1 1 1");
    EXPECT_TRUE(waitFor("getComponent('editBasicToolloop').visible && !getComponent('editRecordToolloop').visible"));

    // Unloading returns to "Record"; loading again to the tool shown before.
    publish(loop + "MediaPath", control::ControlValue::string({}));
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
    publish("fam(Column)[0xa].ColorId", control::ControlValue::integer(3));
    publish("fam(FocusedPad)[0x2].MixerChannel", control::ControlValue::integer(9));
    ASSERT_TRUE(waitFor("getComponent('focusedPadDrumGroupdrum').text === '10'"))
        << run("getComponent('focusedPadDrumGroupdrum').text");
    EXPECT_TRUE(waitFor("getComponent('focusedPadDrumGroupdrum').backgroundColor.toLowerCase().indexOf('00ff68') >= 0"))
        << run("getComponent('focusedPadDrumGroupdrum').backgroundColor");

    // The loop pad's colour: the colour mark, the tabs' classes and the touch bar pages follow it.
    publish(loop + "ColorId", control::ControlValue::integer(3));
    EXPECT_TRUE(waitFor("hasClass('focusedPadColorloop', 'focusedPadColor3')"));
    EXPECT_TRUE(waitFor("hasClass('editBasicTabloop', 'editBasicTab3')"));
    publish(loop + "ColorId", control::ControlValue::integer(5));
    EXPECT_TRUE(waitFor("hasClass('focusedPadColorloop', 'focusedPadColor5')"
                        " && !hasClass('focusedPadColorloop', 'focusedPadColor3')"));
}

TEST_F(DefaultSkinPanes, AShaderDeclaringSixControlsGetsTheFirstFourUsableOnes)
{
    ScopedEdition edition(true);
    ASSERT_TRUE(load());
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
    const auto childIds = [&] {
        juce::StringArray ids;
        for (auto* child : wrapper->getChildren())
            if (dynamic_cast<ormolay::LayoutComponent*>(child) != nullptr)
                ids.add(child->getName().removeCharacters("[]"));
        return ids.joinIntoString(" ");
    };
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] { return childIds() == "isfControl0 isfControl1 isfControl3 isfControl4"; }, 30000))
        << childIds().toStdString() << " " << run("isfControlCountloop");
    EXPECT_TRUE(waitFor("isfControlCountloop === 4 && getComponent('isfControlsWrapperloop').visible === true"));
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");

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
    for (const auto& file : skinFolder.findChildFiles(juce::File::findFiles, false, "touchbar*.xml"))
    {
        juce::ChildProcess lint;
        ASSERT_TRUE(lint.start(juce::StringArray { "xmllint", "--noout", file.getFullPathName() }));
        const auto output = lint.readAllProcessOutput();
        EXPECT_TRUE(lint.waitForProcessToFinish(60000));
        EXPECT_EQ(lint.getExitCode(), 0u) << file.getFileName() << ": " << output;
    }
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return touchbars().getTouchbars().size() == 5; }, 30000))
        << touchbars().getTouchbars().size();
    juce::StringArray names;
    for (auto* touchbar : touchbars().getTouchbars())
        names.add(touchbar->getName());
    EXPECT_EQ(names.joinIntoString(" "),
              "touchbar_info touchbar_playmode touchbar_tune touchbar_wave touchbar_recording");
    EXPECT_EQ(touchbars().getActiveTouchbar(), "touchbar_playmode");
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");

    const auto exists = [&](const juce::String& id) { return run("String(getComponent('" + id + "') !== undefined)"); };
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
    play->makeTouchBar();
    auto* item = play->getNativeTouchBar()->itemForIdentifier("TB_quantizeG");
    ASSERT_NE(item, nullptr);
    auto* global = dynamic_cast<ormolay::TouchbarButton*>(item->getView());
    ASSERT_NE(global, nullptr);
    controls.takeReceived();
    global->touchDown();
    global->touchUp();
    juce::String sent;
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            sent += controls.takeReceived();
            return sent.isNotEmpty();
        },
        30000));
    EXPECT_TRUE(sent.startsWith("QuantizeValue ") && sent.contains("-1")) << sent;

    // The page selector's tap and the focused loop pad's colour.
    run("setActiveTouchbar('touchbar_wave')");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return touchbars().getActiveTouchbar() == "touchbar_wave"; }, 30000));
    publish("fam(FocusedPad)[0x1].ColorId", control::ControlValue::integer(3));
    EXPECT_TRUE(
        waitFor("hasClass('TB_PageSelector_info', 'playModeTBButton3') && hasClass('TB_quantizeG', 'playModeTBButton3')"
                " && hasClass('TB_PageSelector_wave', 'editAdvancedTab3')"));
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
    auto* files = dynamic_cast<samples::FilesColumnNavigationComponent*>(holder->getStylableComponent());
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return files->getNumSteps() > 0; }, 30000));
    EXPECT_EQ(files->getStep(0)->view->getFilesFilter().upToFirstOccurrenceOf(";", false, false), "*.wav");

    const auto movies = juce::File::getSpecialLocation(juce::File::userMoviesDirectory).getFullPathName();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return files->getStep(0)->view->getRootFolder() == movies; }, 30000))
        << files->getStep(0)->view->getRootFolder();
    run("browseFileTo('/')");
    auto& view = *files->getStep(0)->view;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return view.getRootFolder() == "/" && view.getNumRows() > 0; }, 30000))
        << view.getRootFolder();
    const auto filter = view.getFilesFilter();
    bool sawUsr = false;
    for (int row = 0; row < view.getNumRows(); ++row)
    {
        const juce::File entry(view.getFilePath(row));
        sawUsr = sawUsr || entry == juce::File("/usr");
        EXPECT_TRUE(entry.isDirectory() || samples::FilesView::extensionMatches(entry.getFileExtension(), filter))
            << entry.getFullPathName();
    }
    EXPECT_TRUE(sawUsr) << "the top of the file system";

    // An empty folder last: rows still listed when the skin is taken down make the browser's rows
    // ask for a new layout manager (a fault of the browser's teardown, not of the skin).
    const auto empty = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getNonexistentChildFile("tarvelion-empty-folder", {}, false);
    ASSERT_TRUE(empty.createDirectory());
    run("browseFileTo('" + empty.getFullPathName() + "')");
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] { return view.getRootFolder() == empty.getFullPathName() && view.getNumRows() == 0; }, 30000));
    tarvelion::test::pump(100);
    empty.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P(Editions, DefaultSkinPanesEdition, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Video" : "Audio"; });
} // namespace default_skin_panes_tests
