/*
 * Loads skins into the layout manager and checks what they become: component bounds, the tree,
 * script results, console lines and windows. Tests write skin text into a temporary folder through
 * SkinFolder, hand a source made from it to loadSkin() and then look components up by id. The
 * layout manager is a single shared instance, as are the skin and script managers, so both
 * fixtures delete it in their destructors; otherwise one test's skin would reach the next. Console
 * lines gather in a shared console too, and tests that load repeatedly clear it between loads when
 * they compare its lines whole.
 */
#include "ormolay/layout/ApplicationMainWindow.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/touchbar/TouchbarManager.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

namespace ormolay
{
namespace
{
// Rows stacked from the top of the body; each row's children flow from the left.
const char* const skinLoadingApplication = R"(<?xml version="1.0"?>
<application>
  <head>
    <style>
      <row yPositionning="top" width="300px" height="20px"/>
      <cell xPositionning="left" height="10px"/>
      <fixed inherit-from="cell" width="100px"/>
      <share inherit-from="cell" width="auto"/>
      <max40 max-width="40px"/>
      <min150 min-width="150px"/>
      <min250 min-width="250px"/>
      <centreParent yPositionning="top" width="200px" height="20px" padding-left="7"/>
      <centred xPositionning="center" width="50px" height="10px"/>
      <ratioParent yPositionning="top" width="60px" height="300px"/>
      <ratio width="50H" height="200px"/>
      <percentParent yPositionning="top" width="301px" height="10px"/>
      <half x="50%" width="10px" height="10px"/>
    </style>
    <style source="styles/extra.xml"/>
    <script>var notes = []; var note = function(text) { notes.push(text); }; note(['head', operating_system].join(' '));</script>
    <touchbar source="touchbar.xml"/>
    <lookAndFeel source="colours.xml"/>
  </head>
  <body onLoad="note('body');">
    <block id="row1" class="row"><block id="a1" class="fixed"/><block id="a2" class="share"/><block id="a3" class="share"/></block>
    <block id="row2" class="row"><block id="b1" class="fixed"/><block id="b2" class="share max40"/><block id="b3" class="share"/></block>
    <block id="row3" class="row"><block id="c1" class="fixed"/><block id="c2" class="share min150"/><block id="c3" class="share"/></block>
    <block id="row4" class="row"><block id="d1" class="fixed"/><block id="d2" class="share min250"/></block>
    <block id="centreParent" class="centreParent"><block id="centred" class="centred"/></block>
    <block id="ratioParent" class="ratioParent"><block id="ratio" class="ratio"/></block>
    <block id="percentParent" class="percentParent"><block id="half" class="half"/></block>
    <block id="modules">
      <block source="modules/pair.xml?{{label}}=first"/>
      <block source="modules/pair.xml?{{label}}=second"/>
      <block source="modules/missing.xml" id="missingModule"/>
      <block source="modules/self.xml"/>
    </block>
    <block id="caseA" switchId="mode" switchCaseId="a"><block id="insideA"/></block>
    <block id="caseB" switchId="mode" switchCaseId="b"><block id="insideB"/></block>
    <block id="caseC" switchId="mode" switchCaseId="c" defaultCase="true"/>
    <block id="loaded" onLoad="note('outer');">
      <block id="inner" onLoad="note('inner');">
        text with blanks
      </block>
      <block id="off" disabled="true" onLoad="never();"/>
    </block>
  </body>
</application>)";

// A module with a placeholder: the include's query gives the value, so
// "modules/pair.xml?{{label}}=first" makes the blocks firstA and firstB. The class pairItem is
// declared in the module's own head and still has to reach the manager's classes.
const char* const skinLoadingPair = R"(<module>
  <head><style><pairItem width="10px" height="10px"/></style></head>
  <body><block id="{{label}}A" class="pairItem"/><block id="{{label}}B" class="pairItem"/></body>
</module>)";

const char* const skinLoadingSelf =
    R"(<module><body><block id="selfBlock"/><block source="modules/self.xml"/></body></module>)";

// The note() called here is defined by the application's own head script, so this script can run
// only after that one.
const char* const skinLoadingExtraStyles = R"(<sheet><head>
  <style><extraClass width="5px"/></style>
  <script>note('style');</script>
</head></sheet>)";

/** Counts the evaluated documents read, by URL. */
class CountingSkinSource : public SkinSourceFile
{
public:
    using SkinSourceFile::SkinSourceFile;
    juce::String getEvaluatedDocument(const juce::String& url) override
    {
        ++reads[url];
        return SkinSourceFile::getEvaluatedDocument(url);
    }
    std::map<juce::String, int> reads;
};

/** A folder skin in a temporary folder; the skin manager takes the source over when loaded. */
struct SkinFolder
{
    // Writes the documents that the fixture application names, whether or not a given test uses
    // them. modules/missing.xml is not among them, and the include test relies on that.
    explicit SkinFolder(const juce::String& application)
    {
        folder.write("manifest.xml", "<manifest><name>Fixture</name></manifest>");
        folder.write("application.xml", application);
        folder.write("modules/pair.xml", skinLoadingPair);
        folder.write("modules/self.xml", skinLoadingSelf);
        folder.write("styles/extra.xml", skinLoadingExtraStyles);
        folder.write("touchbar.xml", "<touchbar/>");
        folder.write("colours.xml", "<colours/>");
    }
    // The caller owns the new source until it hands it over. Each call makes another one, so one
    // folder can serve several loads.
    SkinSource* createSource() const { return new SkinSourceFile(folder.get().getFullPathName(), -1); }

    // Open to the tests, which add documents or replace one before they load.
    test::TemporaryFolder folder;
};

class SkinLoadingTest : public test::ConsoleFixture
{
protected:
    SkinLoadingTest()
    {
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
    }
    // Deleting the layout manager has to take the script and skin managers with it. The accessors
    // that do not create are needed here: getInstance() would make a new object and the check
    // would fail.
    ~SkinLoadingTest() override
    {
        LayoutManager::deleteInstance();
        EXPECT_EQ(GuiActionManager::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ(SkinManager::getInstanceWithoutCreating(), nullptr);
    }

    // Returns 0 for a loaded skin; the tests of broken skins get 3. The source carries the index
    // -1, as does the load.
    int load(const SkinFolder& skin) { return manager->loadSkin(skin.createSource(), -1, true, true, true, nullptr); }

    LayoutComponent* find(const juce::String& id) const { return test::findLayoutComponent(*manager, id); }

    static juce::StringArray childIds(const LayoutComponent& parent) { return test::layoutChildIds(parent); }

    // Lives longer than the manager that uses it, which the destructor's body deletes before the
    // members go.
    juce::Component host;
    LayoutManager* manager = nullptr;
};
} // namespace

TEST_F(SkinLoadingTest, TheFixtureSkinIsLaidOutIntoAZeroSizedHost)
{
    const SkinFolder skin(skinLoadingApplication);
    ASSERT_EQ(load(skin), 0);
    ASSERT_NE(manager->getBodyComponent(), nullptr);
    // An unsized body in a 0 x 0 host: both take the default size.
    EXPECT_EQ(host.getBounds(), juce::Rectangle<int>(0, 0, 1280, 720));
    EXPECT_EQ(manager->getBodyComponent()->getBounds(), juce::Rectangle<int>(0, 0, 1280, 720));
    EXPECT_FALSE(manager->isLayoutUpdatePrevented());
    EXPECT_FALSE(manager->isLoading());

    // The arithmetic behind the less plain entries: centred is (200 - 50) / 2 + 7 = 82. For ratio,
    // 50H asks for half of the height 200, so 100, but only 60 are available; the height then
    // becomes 60 / 0.5 = 120. The 100 px of row1's fixed cell leave 200 for two shares, and in
    // row4 the minimum of 250 runs past the row's right edge at 300, up to 350.
    const std::map<juce::String, juce::Rectangle<int>> expected {
        // 100 px and two automatic shares in 300 px.
        { "a1", { 0, 0, 100, 10 } },
        { "a2", { 100, 0, 100, 10 } },
        { "a3", { 200, 0, 100, 10 } },
        // A capped share leaves the rest to the other one.
        { "b2", { 100, 0, 40, 10 } },
        { "b3", { 140, 0, 160, 10 } },
        // A raised share: 50 from the distribution, its own minimum makes it 150.
        { "c2", { 100, 0, 150, 10 } },
        { "c3", { 250, 0, 50, 10 } },
        // A minimum that does not fit: 0 from the distribution, its minimum then.
        { "d2", { 100, 0, 250, 10 } },
        // Centred in 200 plus the parent's left padding.
        { "centred", { 82, 0, 50, 10 } },
        // Half the height wide, over the available width: the width is capped, the height follows.
        { "ratio", { 0, 0, 60, 120 } },
        // Half of 301, truncated.
        { "half", { 150, 0, 10, 10 } },
        // Rows stack from the top.
        { "row1", { 0, 0, 300, 20 } },
        { "row4", { 0, 60, 300, 20 } },
    };
    for (const auto& [id, bounds] : expected)
    {
        const auto* component = find(id);
        ASSERT_NE(component, nullptr) << id;
        EXPECT_EQ(component->getBounds(), bounds) << id;
        EXPECT_TRUE(component->isVisible()) << id;
        const auto& shown = component->getDisplayedStyle();
        EXPECT_EQ(juce::Rectangle<int>(shown.x.getValue(), shown.y.getValue(), shown.width.getValue(),
                                       shown.height.getValue()),
                  bounds)
            << id;
    }
    // The widget inside follows its component's size.
    ASSERT_NE(find("b3")->getStylableComponent(), nullptr);
    EXPECT_EQ(find("b3")->getStylableComponent()->getBounds(), juce::Rectangle<int>(0, 0, 160, 10));

    // A resize of the host lays the tree out again.
    host.setSize(1000, 600);
    EXPECT_EQ(manager->getBodyComponent()->getBounds().getWidth(), 1280); // the body is the host's child here
    // Resizing the body itself does start a layout pass. The rows are 300 px wide whatever the
    // body's width, so a3 stays where it was.
    manager->getBodyComponent()->setSize(900, 500);
    EXPECT_EQ(manager->getBodyComponent()->getDisplayedStyle().width.getValue(), 900);
    EXPECT_EQ(find("a3")->getBounds(), juce::Rectangle<int>(200, 0, 100, 10));
}

TEST_F(SkinLoadingTest, IncludesSwitchesAndSkippedElementsShapeTheTree)
{
    const SkinFolder skin(skinLoadingApplication);
    ASSERT_EQ(load(skin), 0);

    // Included blocks take the including element's place, in order; the missing module leaves one
    // empty block; the self-including module is built once and its nested include refused.
    const auto* modules = find("modules");
    ASSERT_NE(modules, nullptr);
    EXPECT_EQ(childIds(*modules),
              (juce::StringArray { "firstA", "firstB", "secondA", "secondB", "missingModule", "selfBlock" }));
    EXPECT_TRUE(childIds(*find("missingModule")).isEmpty());
    // The empty string stands for the application document itself. The list keeps the query, so
    // pair.xml counts as two documents, while the missing module has no entry.
    EXPECT_EQ(manager->getIncludedDocuments(),
              (juce::StringArray { "", "modules/pair.xml?{{label}}=first", "modules/pair.xml?{{label}}=second",
                                   "modules/self.xml" }));
    EXPECT_NE(manager->getStyleClasses().find("pairItem"), nullptr);
    EXPECT_EQ(find("firstA")->getBounds().getWidth(), 10);
    // consoleLines() puts the level before the text, so both messages are of level 4. Neither
    // failure stops the load, which returned 0 above.
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "4 Element not found: modules/missing.xml does not exist.",
                                                          "4 modules/self.xml, refused: the document is already being "
                                                          "included or the includes are nested too deeply" }));

    // The default case is current after the load, the others hidden with their subtrees.
    EXPECT_EQ(manager->getCurrentCase("mode"), "c");
    EXPECT_TRUE(find("caseC")->isVisible());
    EXPECT_FALSE(find("caseA")->isVisible());
    EXPECT_FALSE(find("caseB")->getStyle().visible.getValue());
    manager->switchCase("mode", "b");
    EXPECT_EQ(manager->getCurrentCase("mode"), "b");
    EXPECT_TRUE(find("caseB")->isVisible());
    EXPECT_FALSE(find("caseC")->isVisible());
    manager->switchCase("mode", "nowhere");
    EXPECT_EQ(manager->getCurrentCase("mode"), "b");

    // A disabled element makes nothing and runs no script; texts are trimmed; class inheritance.
    EXPECT_EQ(find("off"), nullptr);
    EXPECT_EQ(find("inner")->getText(), "text with blanks");
    EXPECT_EQ(find("loaded")->getText(), "");
    ASSERT_NE(manager->getStyleClasses().find("fixed"), nullptr);
    // The class fixed sets only a width; its 3 is the stored form of "left", inherited from cell.
    EXPECT_EQ(manager->getStyleClasses().find("fixed")->xPositionning.getValue(), 3);
}

TEST_F(SkinLoadingTest, LayoutRequestsHonourThePreventFlagAndReachTheMessageThread)
{
    const SkinFolder skin(skinLoadingApplication);
    ASSERT_EQ(load(skin), 0);
    auto* row = find("row1");
    auto* cell = find("a1");
    // Writing to the style moves nothing by itself. The cell keeps its old width of 100 until a
    // pass over its row reads the new value, which lets the test see exactly when a pass ran.
    cell->getStyle().width = juce::String("60px");

    // Prevented: only a forced pass runs.
    manager->preventLayoutUpdate(true);
    manager->updateLayout(row, false, false, false, 1);
    EXPECT_EQ(cell->getWidth(), 100);
    manager->updateLayout(row, false, false, true, 2);
    EXPECT_EQ(cell->getWidth(), 60);
    manager->preventLayoutUpdate(false);

    // From another thread the request is posted and runs later on the message thread.
    cell->getStyle().width = juce::String("70px");
    // The worker is joined first, so the request has been made by the time the width is read. It
    // is still 60 because the message loop has not run since; the pump below delivers the request
    // and brings 70.
    std::thread worker([&] { manager->updateLayout(row, false, false, false, 3); });
    worker.join();
    EXPECT_EQ(cell->getWidth(), 60);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return cell->getWidth() == 70; }));
}

TEST_F(SkinLoadingTest, AReloadRebuildsTheSkinAndRefusesANestedReload)
{
    const SkinFolder skin(skinLoadingApplication);
    ASSERT_EQ(load(skin), 0);
    struct NestedReload : LayoutManagerListener
    {
        explicit NestedReload(LayoutManager& managerToReload) : LayoutManagerListener(false), reloaded(managerToReload)
        {
        }
        void layoutWillBeReInitialized(const LayoutManager*, SkinSource*) override
        {
            ++announcements;
            // False is also what the successful outer reload returns, so the result alone proves
            // no refusal. That shows in the count: a nested reload that really ran would announce
            // itself and push it above 2.
            nested.push_back(reloaded.reloadSkin(true, true, true, -1, false));
        }
        LayoutManager& reloaded;
        int announcements = 0;
        std::vector<bool> nested;
    } listener(*manager);
    manager->addListener(&listener);
    EXPECT_FALSE(manager->reloadSkin(true, true, true, -1, false));
    // The listener is a local object, so it has to be removed before the test ends; the manager
    // lives on until the fixture is destroyed.
    manager->removeListener(&listener);
    // Announced by the reload and by its load; both nested reloads refused at once.
    EXPECT_EQ(listener.announcements, 2);
    EXPECT_EQ(listener.nested, (std::vector<bool> { false, false }));
    EXPECT_NE(manager->getBodyComponent(), nullptr);
    EXPECT_EQ(find("a3")->getBounds(), juce::Rectangle<int>(200, 0, 100, 10));
    EXPECT_EQ(manager->getCurrentCase("mode"), "c");
}

TEST_F(SkinLoadingTest, WithoutAParentTheFirstComponentIsReturnedAndTheRestDeleted)
{
    const SkinFolder skin(skinLoadingApplication);
    ASSERT_EQ(load(skin), 0);
    const auto element = juce::parseXML(R"(<list><block id="first"><block id="firstChild"/></block>
        <block id="second"/><block source="modules/pair.xml?{{label}}=loose"/><block id="third"/></list>)");
    LayoutManager::CaseMap defaults;
    // With no parent to take it, the first component belongs to the caller, hence the unique_ptr.
    // As a local it goes before the fixture deletes the manager that built it.
    std::unique_ptr<LayoutComponent> first(
        manager->buildComponentTree(element.get(), nullptr, defaults, true, -1, true));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getId(), "first");
    EXPECT_EQ(childIds(*first), juce::StringArray { "firstChild" });
    // The others, the included ones too, had nothing to hold them: they are gone (and unregistered).
    for (const auto* id : { "second", "looseA", "third" })
        EXPECT_EQ(find(id), nullptr) << id;
}

TEST_F(SkinLoadingTest, ScriptsRunInLoadOrder)
{
    const SkinFolder skin(skinLoadingApplication);
    // The manager owns the source after loadSkin(); the raw pointer stays good for reading the
    // counts as long as this skin is loaded.
    auto* source = new CountingSkinSource(skin.folder.get().getFullPathName(), -1);
    ASSERT_EQ(manager->loadSkin(source, -1, true, true, true, nullptr), 0);
    // Each head document is read once.
    EXPECT_EQ(source->reads["colours.xml"], 1);
    EXPECT_EQ(source->reads["touchbar.xml"], 1);
    EXPECT_EQ(source->reads["styles/extra.xml"], 1);
    // The environment first, then the head, the styles' scripts, the inner onLoads before the outer.
    EXPECT_EQ(manager->runScript("notes.join(', ')", "test", 0), "head linux, style, inner, outer, body");
    EXPECT_TRUE(DeveloperConsole::getInstance().getLinesStartingWith("Filename").empty());
    EXPECT_EQ(manager->getCurrentCase("mode"), "c");
    // The head's touch bar document waits for a window.
    EXPECT_EQ(manager->getTouchbarManager()->getPendingDocuments(), juce::StringArray { "<touchbar/>" });
}

TEST_F(SkinLoadingTest, ClassEditsOfTheOnLoadsAreLaidOutInOnePassAtTheLoadsEnd)
{
    // Each cell's onLoad edits its classes in each of the scripts' ways and hides its neighbour:
    // a relayout asked for each time, done once, before the load returns.
    juce::String cells;
    for (int i = 0; i < 30; ++i)
        cells << "<block id=\"c" << i << "\" class=\"cell narrow\" onLoad=\"edit(" << i << ");\"/>";
    // Three ways to one result: i % 3 == 0 adds wide after narrow, 1 replaces narrow by wide, and
    // 2 adds wide and tall and takes tall away again. Each cell ends up 30 px wide and, without
    // tall, 10 high. The last one, c29, also hides c0, and the body's onLoad, which runs after
    // those of the cells, makes c1 tall.
    const SkinFolder skin(R"(<application><head><style><row width="100%" height="20px"/>
        <cell xPositionning="left" width="10px" height="10px"/><narrow width="10px"/><wide width="30px"/>
        <tall height="20px"/></style>
        <script>function edit(i) { var id = 'c' + i;
          if (i % 3 == 0) addClass(id, 'wide'); else if (i % 3 == 1) modifyClasses(id, 'narrow', 'wide');
          else { addClass(id, 'wide tall'); removeClass(id, 'tall'); }
          if (i == 29) setComponentsVisibility(['c0'], false); }</script></head>
      <body onLoad="addClass('c1', 'tall');"><block id="row" class="row">)"
                          + cells + "</block></body></application>");
    const auto before = manager->getLayoutPassCount();
    ASSERT_EQ(load(skin), 0);
    // The first layout and the one at the end.
    EXPECT_EQ(manager->getLayoutPassCount() - before, 2u);
    EXPECT_FALSE(find("c0")->isVisible());
    EXPECT_EQ(find("c1")->getBounds(), juce::Rectangle<int>(0, 0, 30, 20));
    // The hidden c0 takes no room, so the visible cells start with c1 at 0: c2 lies at 30 * 1 = 30
    // and c29 at 30 * 28 = 840, well inside the body's 1280.
    for (int i = 2; i < 30; ++i)
        EXPECT_EQ(find("c" + juce::String(i))->getBounds(), juce::Rectangle<int>(30 * (i - 1), 0, 30, 10)) << i;
    // Nothing was left for the message loop to lay out.
    bool reached = false;
    // A message posted now is delivered after those posted before it. Once reached is set, a
    // layout that the load had left in the queue would have run and raised the count.
    juce::MessageManager::callAsync([&reached] { reached = true; });
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return reached; }));
    EXPECT_EQ(manager->getLayoutPassCount() - before, 2u);

    // After the load a class edit lays out at once again.
    manager->addClass("c2", "tall", true, false);
    // No message loop runs between the call and this check, so a height of 20 shows a pass within
    // addClass() itself.
    EXPECT_EQ(find("c2")->getHeight(), 20);
    EXPECT_EQ(manager->getLayoutPassCount() - before, 3u);
}

TEST_F(SkinLoadingTest, AScriptsLayoutCallsAreLaidOutTogetherBeforeItsNextQuestionAndAtItsEnd)
{
    // Each hide asks for a relayout of the row: those before the question are done in one pass
    // that the question sees, the rest in one more once the script has run.
    juce::String cells;
    for (int i = 0; i < 30; ++i)
        cells << "<block id=\"c" << i << "\" class=\"cell\"/>";
    const SkinFolder skin(R"(<application><head><style><row width="100%" height="20px"/>
        <cell xPositionning="left" width="10px" height="10px"/></style></head>
      <body><block id="row" class="row">)"
                          + cells + "</block></body></application>");
    ASSERT_EQ(load(skin), 0);
    ASSERT_EQ(find("c29")->getX(), 290);
    const auto before = manager->getLayoutPassCount();
    // The first loop hides c0 to c14, so the question finds c15 at 0 and c29 at 14 * 10 = 140.
    // Without a pass before the question they would still stand at 150 and 290. The last
    // expression, seen, is what runScript() returns.
    EXPECT_EQ(manager->runScript("for (var i = 0; i < 15; ++i) setComponentsVisibility(['c' + i], false);"
                                 " var seen = getComponent('c15').x + ' ' + getComponent('c29').x;"
                                 " for (var i = 15; i < 29; ++i) setComponentsVisibility(['c' + i], false); seen",
                                 "test", 0),
              "0 140");
    EXPECT_EQ(manager->getLayoutPassCount() - before, 2u);
    for (int i = 0; i < 29; ++i)
        EXPECT_FALSE(find("c" + juce::String(i))->isVisible()) << i;
    EXPECT_EQ(find("c29")->getBounds(), juce::Rectangle<int>(0, 0, 10, 10));
    // Nothing was left for the message loop to lay out.
    bool reached = false;
    juce::MessageManager::callAsync([&reached] { reached = true; });
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return reached; }));
    EXPECT_EQ(manager->getLayoutPassCount() - before, 2u);
}

TEST_F(SkinLoadingTest, ScriptsOfAnXmlDocumentKeepTheirPlusSigns)
{
    // The document is read with its plus signs written "%2B"; its scripts see them as written.
    const SkinFolder skin(R"(<application><head><script>var sum = 1 + 2; var text = 'a+b';</script></head>
        <body onLoad="sum = sum + 10;"><block id="pad" onClick="sum + 100"/></body></application>)");
    ASSERT_EQ(manager->loadSkin(skin.createSource(), -1, true, true, true, nullptr), 0);
    // The sum is 1 + 2 from the head and 10 from the body's onLoad. Operators and the character
    // inside a string are both covered; the onClick below is only stored as text.
    EXPECT_EQ(manager->runScript("sum + ' ' + text", "test", 0), "13 a+b");
    auto* pad = test::findLayoutComponent(*manager, "pad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getEventBindings().onClick.toString(), "sum + 100");
    EXPECT_TRUE(DeveloperConsole::getInstance().getLinesStartingWith("Script error").empty());
}

TEST_F(SkinLoadingTest, EachScriptSourceLoadsOnceAndADocumentThatIsNoScriptIsRefused)
{
    // The head and a module included three times name the same script; the module also names
    // itself and a style sheet as scripts.
    const SkinFolder skin(R"(<application><head><script source="scripts/count.js"/><script source="scripts/count.js"/>
        </head><body><block source="modules/counted.xml"/><block source="modules/counted.xml"/>
        <block source="modules/counted.xml"/></body></application>)");
    // Counts its own runs: undefined becomes 0 on the first one, so loads is 1 after one run and 2
    // after a second.
    skin.folder.write("scripts/count.js", "var loads = (typeof loads === 'undefined' ? 0 : loads) + 1;");
    // The module asks for three scripts: the one already loaded by the head, itself, and a style
    // sheet. The last two are XML and have to be refused without a script error.
    skin.folder.write("modules/counted.xml", R"(<module><head><script source="scripts/count.js"/>
        <script source="modules/counted.xml"/><script source="styles/extra.xml"/></head>
        <body><block id="counted"/></body></module>)");
    auto* source = new CountingSkinSource(skin.folder.get().getFullPathName(), -1);
    ASSERT_EQ(manager->loadSkin(source, -1, true, true, true, nullptr), 0);
    EXPECT_EQ(manager->runScript("loads", "test", 0), "1");
    EXPECT_EQ(source->reads["scripts/count.js"], 1);
    EXPECT_EQ(source->reads["modules/counted.xml"], 3 + 1); // the includes, and once as a script
    auto& console = DeveloperConsole::getInstance();
    EXPECT_TRUE(console.getLinesStartingWith("Script error").empty());
    for (const auto* refused : { "modules/counted.xml", "styles/extra.xml" })
    {
        const auto lines = console.getLinesStartingWith(juce::String(refused) + ", refused");
        // Exactly one refusal each although the module is included three times: a source that was
        // refused is not tried again.
        ASSERT_EQ(lines.size(), 1u) << refused;
        EXPECT_EQ(lines[0].text, juce::String(refused) + ", refused: an XML document is not a script");
        EXPECT_EQ(lines[0].level, 4);
    }

    // A reload starts the scripts afresh and loads the script again, once.
    manager->runScript("loads = 10", "test", 0);
    ASSERT_FALSE(manager->reloadSkin(true, true, true, -1, true));
    // A 10 would mean that the old variables survived and the file was not run, an 11 that it ran
    // on top of them.
    EXPECT_EQ(manager->runScript("loads", "test", 0), "1");
}

TEST_F(SkinLoadingTest, DocumentsThatGiveNoSkinFailTheLoad)
{
    // Nested too deeply for the framework's parser, which recursed once per element.
    const auto deep = "<sheet><head><style>" + juce::String::repeatedString("<a>", 100000);
    // The deep document also leaves its tags open, yet the message names the depth, so the depth
    // limit is met before the missing end tags are noticed.
    const juce::String deepRefused = ", Refused as damaged: nested deeper than 64 levels";
    struct Case
    {
        juce::String document;
        std::vector<std::string> lines;
        const char* file = nullptr; // a document of the skin replaced by the deep one
    };
    // The empty document fails without a line. The next two are damaged at the root, and the last
    // three have a sound root but name one damaged document, as a style sheet, a module or a look
    // and feel. The message starts with the name of the document at fault, or with "Skin root".
    const Case cases[] = {
        { "", {} },
        { "<application><head>", { "4 Skin root, unmatched tags" } },
        { deep, { ("4 Skin root" + deepRefused).toStdString() } },
        { R"(<application><head><style source="styles/extra.xml"/></head><body/></application>)",
          { ("4 styles/extra.xml" + deepRefused).toStdString() },
          "styles/extra.xml" },
        { R"(<application><body><block source="modules/pair.xml"/></body></application>)",
          { ("4 modules/pair.xml" + deepRefused).toStdString() },
          "modules/pair.xml" },
        { R"(<application><head><lookAndFeel source="colours.xml"/></head><body/></application>)",
          { ("4 colours.xml" + deepRefused).toStdString() },
          "colours.xml" },
    };
    for (const auto& c : cases)
    {
        DeveloperConsole::getInstance().clear();
        std::vector<juce::String> notifications;
        const SkinFolder skin(c.document);
        if (c.file != nullptr)
            skin.folder.write(c.file, deep);
        SCOPED_TRACE(c.file != nullptr ? c.file : c.document.substring(0, 60).toRawUTF8());
        EXPECT_EQ(load(skin), 3);
        EXPECT_EQ(consoleLines(), c.lines);
        // The update stays prevented: a later non-forced pass does nothing.
        EXPECT_TRUE(manager->isLayoutUpdatePrevented());
        EXPECT_FALSE(manager->isSkinLoaded());
    }
}

TEST_F(SkinLoadingTest, IncludesThatMultiplyStopAtTheBuildBudget)
{
    // Each level includes the next ten times: the skin asks for 1,110 components and includes.
    const auto tenOf = [](const juce::String& element) { return juce::String::repeatedString(element, 10); };
    // Ten includes of level1, each holding ten of level2, each holding ten blocks: 10 + 100 + 1000
    // = 1110.
    const SkinFolder skin("<application><body>" + tenOf(R"(<block source="modules/level1.xml"/>)")
                          + "</body></application>");
    // The loop runs once, for level 1; level2 is written after it with plain blocks, which ends
    // the chain.
    for (int level = 1; level < 2; ++level)
        skin.folder.write("modules/level" + juce::String(level) + ".xml",
                          "<module><body>"
                              + tenOf("<block source=\"modules/level" + juce::String(level + 1) + ".xml\"/>")
                              + "</body></module>");
    skin.folder.write("modules/level2.xml", "<module><body>" + tenOf("<block/>") + "</body></module>");

    manager->setBuildBudget(500);
    EXPECT_EQ(load(skin), 3);
    EXPECT_EQ(consoleLines(),
              std::vector<std::string> { "4 Skin body, refused: it makes more than 500 components and includes" });
    EXPECT_FALSE(manager->isSkinLoaded());

    // Each include of a large document parses it again: the bytes read are bounded too.
    DeveloperConsole::getInstance().clear();
    // Now the 2000 components suffice and the second limit, on bytes, strikes. As written, a
    // level1 document has 390 bytes and a level2 document 110, so the includes would read 10 * 390
    // + 100 * 110 = 14,900.
    manager->setBuildBudget(2000, 2000);
    EXPECT_EQ(load(skin), 3);
    EXPECT_EQ(consoleLines(),
              std::vector<std::string> { "4 Skin body, refused: its includes read more than 2000 bytes" });

    DeveloperConsole::getInstance().clear();
    // The call with one argument lifts the limit of 2000 bytes again: the same skin now loads,
    // after two failed loads on the same manager.
    manager->setBuildBudget(2000);
    EXPECT_EQ(load(skin), 0);
    EXPECT_EQ(consoleLines(), std::vector<std::string> {});
}

TEST_F(SkinLoadingTest, SizesThatDependOnThemselvesStopAtZero)
{
    // A square sized by ratio both ways, and a block sized by its children holding a percent
    // child, each beside an automatic share: the share asks for their provisional widths.
    const SkinFolder skin(R"(<application><head><style>
        <row yPositionning="top" width="300px" height="20px"/>
        <share xPositionning="left" width="auto" height="10px"/>
        <loop xPositionning="left" width="50H" height="50W"/>
        <grow xPositionning="left" width="children" height="10px"/>
        <percent width="50%" height="10px"/>
      </style></head>
      <body>
        <block id="ratioRow" class="row"><block id="share1" class="share"/><block id="square" class="loop"/></block>
        <block id="childrenRow" class="row">
          <block id="grow" class="grow"><block id="part" class="percent"/></block>
          <block id="share2" class="share"/>
        </block>
      </body></application>)");
    ASSERT_EQ(load(skin), 0);
    // The size that depends on itself counts 0 in the distribution.
    ASSERT_NE(find("share1"), nullptr);
    EXPECT_EQ(find("share1")->getWidth(), 300);
    EXPECT_EQ(find("share2")->getWidth(), 300);
    const auto lines = consoleLines();
    EXPECT_FALSE(lines.empty());
    // With position 0, rfind looks at the start of the line only. The level is 3 here, not the 4
    // of a refusal, and the load itself succeeds.
    for (const auto& line : lines)
        EXPECT_EQ(line.rfind("3 Layout: the width of ", 0), 0u) << line;
}

TEST_F(SkinLoadingTest, ChildrenOfAScrollingBlockAreLaidOutInsideItsProxyAndOutgrowItWithABar)
{
    const SkinFolder skin(R"(<application><head><style>
        <scroller width="100px" height="100px" overflow="true"/>
        <item yPositionning="top" width="80px" height="60px"/>
      </style></head>
      <body><block id="scroller" class="scroller">
        <block id="item1" class="item"/><block id="item2" class="item"/><block id="item3" class="item"/>
      </block></body></application>)");
    ASSERT_EQ(load(skin), 0);
    auto* scroller = find("scroller");
    ASSERT_NE(scroller, nullptr);
    // The overflow attribute gives the block a viewport and a proxy inside it. The proxy, not the
    // block, is the parent of the items, so code that walks from an item to its parent meets the
    // proxy first.
    ASSERT_NE(scroller->getProxy(), nullptr);
    for (const char* id : { "item1", "item2", "item3" })
    {
        ASSERT_NE(find(id), nullptr) << id;
        EXPECT_EQ(find(id)->getParentComponent(), scroller->getProxy()) << id;
        EXPECT_EQ(find(id)->getBounds().getHeight(), 60) << id << ": laid out in the proxy";
    }
    EXPECT_EQ(find("item2")->getY() - find("item1")->getY(), 60) << "stacked from the top";
    EXPECT_TRUE(scroller->getViewport()->isVerticalScrollBarShown()) << "180 px of items in 100";
}

/** An application widget that keeps the control values it is given. */
class ValueProbeWidget : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    // Also the tag in the skin: a valueProbe element builds this widget once the class is
    // registered with the component factory.
    static constexpr const char* typeName = "valueProbe";
    juce::String getTypeName() const override { return typeName; }
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override
    {
        received.emplace_back(address, value);
    }
    std::vector<std::pair<control::ControlAddress, control::ControlValue>> received;
};

TEST_F(SkinLoadingTest, ABuiltWidgetStartsFromItsControlsValuesAndAPersistentOneFromItsSavedState)
{
    control::ControlCenter centre;
    control::ControlCenter::setProgramControlCenter(&centre);
    // The volume is set before the skin is loaded, and nothing changes it later. The 0.25 the
    // widget gets is therefore the value it starts from, not a later change.
    control::test::FakeColumn column(centre, 0);
    column.setVolume(0.25);
    centre.setMainControllable(&column);
    control::AliasTable aliases;
    // Gives the skin's text "volume" an address. The text "nowhere" gets none, so of the two names
    // in controlAddress only one can be resolved.
    aliases.addAlias("volume", column.volumeAddress);
    manager->setAliasTranslator(&aliases);
    manager->getComponentFactory().registerComponentPlugin<ValueProbeWidget>();
    juce::PropertySet saved(false);
    saved.setValue("displayedStyle.xPosition", 30);
    saved.setValue("displayedStyle.yPosition", 40);
    saved.setValue("displayedStyle.width", 120);
    saved.setValue("displayedStyle.height", 90);
    saved.setValue("describedStyle.isOnDesktop", 0);
    // The saved state is stored as XML text under the component's id. The skin gives the block no
    // size, so a width of 120 can only have come from here.
    manager->getInternalSettings().setString("kept", saved.createXml("kept")->toString());
    const SkinFolder skin(R"(<application><head><style><keep persistantState="true"/></style></head>
      <body><valueProbe id="probe" controlAddress="nowhere;volume"/><block id="kept" class="keep"/></body>
      </application>)");
    ASSERT_EQ(load(skin), 0);

    auto* probe = find("probe");
    ASSERT_NE(probe, nullptr);
    auto* widget = dynamic_cast<ValueProbeWidget*>(probe->getStylableComponent());
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->received.size(), 1u) << "the unknown text is passed over";
    EXPECT_EQ(widget->received[0].first, column.volumeAddress);
    EXPECT_DOUBLE_EQ(widget->received[0].second.getNormal(), 0.25);
    const auto lines = consoleLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "3 Using unregistered control: nowhere"), 1);

    ASSERT_NE(find("kept"), nullptr);
    EXPECT_EQ(find("kept")->getStyle().width.getValue(), 120);
    EXPECT_FALSE(find("kept")->getSavedBounds().isEmpty());

    // The translator, the column and the centre are locals, while the manager lives until the
    // fixture is destroyed. These pointers are therefore taken back before the objects go.
    manager->setAliasTranslator(nullptr);
    centre.setMainControllable(nullptr);
    control::ControlCenter::setProgramControlCenter(nullptr);
}

TEST_F(SkinLoadingTest, WithoutAnApplicationTheBodyIsLaidOutWhenAskedFor)
{
    // A plug-in's host may never have laid the body out: asking for it does.
    ASSERT_EQ(juce::JUCEApplicationBase::getInstance(), nullptr);
    const SkinFolder skin(R"(<application><head><style><part width="100px" height="10px"/></style></head>
      <body><block id="part" class="part"/></body></application>)");
    ASSERT_EQ(load(skin), 0);
    auto* part = find("part");
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->getWidth(), 100);
    part->getStyle().width = "40px"; // changed without a layout request
    // Has to be read before getBodyComponent() is called, for that call does the layout: before it
    // the width is still 100, after it 40.
    EXPECT_EQ(part->getWidth(), 100);
    EXPECT_NE(manager->getBodyComponent(), nullptr);
    EXPECT_EQ(part->getWidth(), 40);
}

TEST_F(SkinLoadingTest, DragAttributesReachTheComponentsOwnHandlingWithTheirHighlightClasses)
{
    // All three blocks name the same highlight class, which leaves the drag and drop attributes to
    // make the difference. The drag one is read under the spelling dragHighlighClass.
    const SkinFolder skin(R"(<application><head><style><hi background-color="ffff0000"/></style></head>
      <body>
        <block id="target" isInterestedInDrop="accepts" onDropped="dropped" dropHighlightClass="hi"/>
        <block id="source" dragDescription="thing" dragHighlighClass="hi" onClick="clicked"/>
        <block id="plain" dropHighlightClass="hi"/>
      </body></application>)");
    ASSERT_EQ(load(skin), 0);
    auto* target = find("target");
    auto* source = find("source");
    auto* plain = find("plain");
    ASSERT_TRUE(target != nullptr && source != nullptr && plain != nullptr);
    EXPECT_EQ(target->getHandlerName("isInterestedInDrop"), "accepts");
    EXPECT_EQ(target->getHandlerName("onDropped"), "dropped");
    EXPECT_EQ(source->getHandlerName("dragDescription"), "thing");
    EXPECT_EQ(source->getHandlerName("onClick"), "clicked");
    EXPECT_TRUE(target->hasDropHighlight());
    EXPECT_FALSE(target->hasDragHighlight());
    EXPECT_TRUE(source->hasDragHighlight());
    EXPECT_TRUE(source->isDragHighlightStyled()) << "the class styled it";
    EXPECT_FALSE(plain->hasDropHighlight()) << "a class alone makes no highlight";

    // The drop question goes to the element's handler.
    GuiActionManager::getInstance().loadScript("function accepts(text) { return text == 'thing'; }", "test.js");
    // The attribute stores only the name accepts; the function was defined after the load and is
    // looked up when the question is asked. The description of the dragged thing becomes its text
    // argument.
    EXPECT_TRUE(target->isInterestedInDragSource({ "thing", nullptr, {} }));
    EXPECT_FALSE(target->isInterestedInDragSource({ "other", nullptr, {} }));
}

TEST_F(SkinLoadingTest, EventAttributesFillTheBindings)
{
    struct Case
    {
        const char* attributes;
        juce::StringArray inputs;
        juce::String click, leftUp, rightUp, leftDown, hint;
        bool learnable;
    };
    // controlAddress is split at the semicolon for the inputs and kept whole for the click;
    // onClickControlAddressOut replaces the click part, and controlAddressIn adds an input. The
    // mouse-up address serves both buttons and changes the default hint to "Holder Button", unless
    // mappingHint is given. A left holder address fills leftDown and leftUp and wins over the
    // separate mouse-up address, so "up" appears nowhere.
    const Case cases[] = {
        { R"(controlAddress="play;cue")", { "play", "cue" }, "play;cue", "", "", "", "Toggler Button", false },
        { R"(controlAddress="play;cue" onClickControlAddressOut="stop" controlAddressIn="x")",
          { "play", "cue", "x" },
          "stop",
          "",
          "",
          "",
          "Toggler Button",
          false },
        { R"(onMouseUpControlAddressOut="hold")", {}, "", "hold", "hold", "", "Holder Button", false },
        { R"(onMouseUpControlAddressOut="hold" mappingHint="Fader")", {}, "", "hold", "hold", "", "Fader", false },
        { R"(onLeftHolderControlAddressOut="hold" onLeftMouseUpControlAddressOut="up")",
          {},
          "",
          "hold",
          "",
          "hold",
          "Toggler Button",
          false },
        { R"(learnable="no")", {}, "", "", "", "", "Toggler Button", false },
        { R"(learnable="Yes")", {}, "", "", "", "", "Toggler Button", true },
    };
    for (const auto& c : cases)
    {
        const auto element = juce::parseXML(juce::String("<block ") + c.attributes + "/>");
        ASSERT_NE(element, nullptr) << c.attributes;
        LayoutComponentStyle style;
        LayoutComponent component(nullptr, &style, nullptr, false);
        elementAttributes::apply(component, *element);
        EXPECT_EQ(component.addresses.inputs, c.inputs) << c.attributes;
        EXPECT_EQ(component.addresses.click, c.click) << c.attributes;
        EXPECT_EQ(component.addresses.leftUp, c.leftUp) << c.attributes;
        EXPECT_EQ(component.addresses.rightUp, c.rightUp) << c.attributes;
        EXPECT_EQ(component.addresses.leftDown, c.leftDown) << c.attributes;
        EXPECT_EQ(component.getEventBindings().mappingHint, c.hint) << c.attributes;
        EXPECT_EQ(component.getEventBindings().learnable, c.learnable) << c.attributes;
    }

    // Handlers: the one-button forms win; an empty value is no attribute; clear empties.
    const auto element =
        juce::parseXML(R"x(<block onMouseDown="press" onRightMouseDown="showMenu" onMouseUp="" onClick="go({{n}})"
                                 isInterestedInDrop="acceptsDrop"/>)x");
    LayoutComponentStyle style;
    LayoutComponent component(nullptr, &style, nullptr, false);
    component.getEventBindings().onLeftMouseUp = juce::String("kept");
    elementAttributes::apply(component, *element);
    const auto& bindings = component.getEventBindings();
    EXPECT_EQ(bindings.onLeftMouseDown, "press");
    EXPECT_EQ(bindings.onRightMouseDown, "showMenu");
    EXPECT_EQ(bindings.onLeftMouseUp.toString(), "kept");
    // The placeholder is still there, since no skin source evaluated this text. The raw string
    // above needs its x delimiter because this value ends in a parenthesis and a quote, which
    // would close a plain one.
    EXPECT_EQ(bindings.onClick.toString(), "go({{n}})");
    bool clicks = false, childClicks = false;
    component.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_TRUE(clicks);
    // Clearing goes by the attributes that have a value: onMouseUp is empty in the element, so
    // "kept" survives here as well.
    elementAttributes::clear(component, *element);
    EXPECT_EQ(bindings.onLeftMouseDown, "");
    EXPECT_EQ(bindings.onLeftMouseUp.toString(), "kept");
    EXPECT_EQ(bindings.isInterestedInDrop, "");
}

TEST_F(SkinLoadingTest, DeclaredIdsFollowIncludes)
{
    // The module that includes itself is read once, as the layout builds it once.
    const SkinFolder skin(R"(<application><body id="top"><block id="one"><option id="skipped"/></block>
        <block id="including" source="modules/pair.xml?{{label}}=p"/><block id="two"/>
        <block source="modules/self.xml"/></body></application>)");
    std::unique_ptr<SkinSource> source(skin.createSource());
    const auto ids = elementAttributes::getComponentIds(*source);
    ASSERT_NE(ids, nullptr);
    // An option is no block, so its id is left out. The including element's own id gives way to
    // the ids of the module, pA and pB.
    EXPECT_EQ(*ids, (juce::StringArray { "top", "one", "pA", "pB", "two", "selfBlock" }));
    EXPECT_EQ(elementAttributes::getComponentIds(skin.folder.write("notes.txt", "x").getFullPathName()), nullptr);
    EXPECT_NE(elementAttributes::getComponentIds(skin.folder.get().getFullPathName()), nullptr);
}
} // namespace ormolay

namespace ormolay
{
namespace
{
// The bare minimum JUCE needs to have an application object. Its initialise() does nothing; the
// tests open the window through the layout manager.
class SkinWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "SkinWindows"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
};

// Only the address of this function counts: a factory that is not null marks the process as an
// application. The application object itself is made by the fixture.
juce::JUCEApplicationBase* skinWindowNoApplication() { return nullptr; }

class SkinWindowTest : public test::ConsoleFixture
{
protected:
    // The manager goes first, since it may own a window that was opened under the application;
    // then the application, and only then the factory it was made under.
    ~SkinWindowTest() override
    {
        LayoutManager::deleteInstance();
        application.reset();
        // The run's own factory again: without one, JUCE takes the binary for no application.
        juce::JUCEApplicationBase::createInstance = previousFactory;
    }

    /** The manager of an application process, without a host. */
    LayoutManager& startApplicationManager()
    {
        // The order matters: the factory marks the process as an application, then the application
        // object is made, and only then can initialise() without a host open a main window. In the
        // test without an application the main component stays null.
        juce::JUCEApplicationBase::createInstance = &skinWindowNoApplication;
        application = std::make_unique<SkinWindowApplication>();
        auto& manager = LayoutManager::getInstance();
        manager.initialise(nullptr, nullptr, -1, -1, false, true);
        return manager;
    }

    std::unique_ptr<SkinWindowApplication> application;
    // Read when the fixture is built, before startApplicationManager() replaces the factory, and
    // const, so a second start in the same test cannot overwrite it.
    const decltype(juce::JUCEApplicationBase::createInstance) previousFactory =
        juce::JUCEApplicationBase::createInstance;
};
} // namespace

TEST_F(SkinWindowTest, WithoutAHostAnApplicationOpensItsOwnWindowSizedByTheBody)
{
    struct Case
    {
        const char* bodyClass;
        // Only the start of the X geometry. For the sized body it includes the position, (1280 -
        // 850) / 2 = 215 and (800 - 700) / 2 = 50; for the unsized one the default size is fixed
        // and the position stays open.
        const char* geometry;
    };
    // The screen is 1280 x 800: a sized body's window is centred on it.
    const Case cases[] = {
        { "", "1280x720+" },
        { "sized", "850x700+215+50" },
    };
    for (const auto& c : cases)
    {
        auto& manager = startApplicationManager();
        ASSERT_NE(dynamic_cast<ApplicationMainWindow*>(manager.getMainComponent()), nullptr);
        EXPECT_TRUE(manager.ownsMainComponent());
        const SkinFolder skin(juce::String(R"(<application><head><style><sized width="850px" height="700px"/>
            </style></head><body class=")")
                              + c.bodyClass + R"("><block id="child"/></body></application>)");
        ASSERT_EQ(manager.loadSkin(skin.createSource(), -1, true, true, true, nullptr), 0);
        auto* window = manager.getMainComponent();
        // The X server applies a new size later than JUCE asks for it, so the geometry is polled
        // instead of read once.
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
            return tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*window)).startsWith(c.geometry);
        })) << c.bodyClass
            << ": " << tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*window));
        EXPECT_EQ(manager.getBodyComponent()->getParentComponent(), window);
        // Both go before the next round, which starts a new application; JUCE holds one
        // application object at a time.
        LayoutManager::deleteInstance();
        application.reset();
    }
}

TEST_F(SkinWindowTest, NoWindowWithAHostOrOutsideAnApplication)
{
    juce::Component host;
    auto& hosted = LayoutManager::getInstance();
    hosted.initialise(&host, nullptr, -1, -1, false, true);
    EXPECT_EQ(hosted.getMainComponent(), &host);
    EXPECT_FALSE(hosted.ownsMainComponent());
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    // Deleted here and not just by the fixture, because the next getInstance() has to make a new
    // manager that has never had a host.
    LayoutManager::deleteInstance();

    auto& plugIn = LayoutManager::getInstance();
    // No host and no application, so there is no main component. With false as the last argument
    // there is no script manager either, while the command manager exists all the same.
    plugIn.initialise(nullptr, nullptr, -1, -1, false, false);
    EXPECT_EQ(plugIn.getMainComponent(), nullptr);
    EXPECT_EQ(plugIn.getGuiActionManager(), nullptr);
    EXPECT_NE(plugIn.getCommandManager(), nullptr);
    EXPECT_FALSE(plugIn.isForceTouchAvailable());
}

TEST_F(SkinWindowTest, TheSkinManagerKeepsTheCurrentSource)
{
    auto& manager = LayoutManager::getInstance();
    juce::Component host;
    manager.initialise(&host, nullptr, -1, -1, false, false);
    auto& skins = SkinManager::getInstance();
    EXPECT_EQ(skins.getInternalSettings(), &manager.getInternalSettings());
    EXPECT_FALSE(skins.loadCurrentSkin());
    EXPECT_EQ(skins.getDocument({}), "");
    EXPECT_FALSE(skins.getImage("a.png").isValid());

    skins.setDefaultSkinSource(std::make_unique<SkinSourceBinaryData>());
    skins.selectInitialSkin();
    EXPECT_EQ(skins.getSkinSource(), skins.getDefaultSkinSource());
    // The index -1 belongs to the default source and, after the unload below, also to having none,
    // so it does not tell the two apart.
    EXPECT_EQ(skins.getCurrentSkinIndex(), -1);
    ASSERT_TRUE(skins.loadCurrentSkin());
    EXPECT_TRUE(skins.getDocument({}).contains("reloadLayoutAndStyle"));
    EXPECT_TRUE(skins.getDocument("manifest.xml").contains("Ormolay"));
    EXPECT_NE(skins.getDrawable("erase.svg"), nullptr);
    EXPECT_EQ(skins.getDrawable(""), nullptr);
    // The built-in document's sized body sizes its host.
    EXPECT_EQ(host.getBounds(), juce::Rectangle<int>(host.getX(), host.getY(), 850, 700));
    EXPECT_EQ(manager.getRegistry().getComponentsById("rightPanel").size(), 1);

    // A folder skin becomes current (owned), and a release leaves none.
    const SkinFolder folder("<application><body><block id=\"only\"/></body></application>");
    auto* source = folder.createSource();
    skins.setCurrentSkin(source, 0);
    EXPECT_EQ(skins.getSkinSource(), source);
    EXPECT_EQ(skins.getCurrentSkinIndex(), 0);
    manager.unloadSkin(true, true, true, true);
    EXPECT_EQ(skins.getSkinSource(), nullptr);
    EXPECT_EQ(skins.getCurrentSkinIndex(), -1);
    EXPECT_NE(skins.getDefaultSkinSource(), nullptr);
}
} // namespace ormolay

namespace ormolay
{
// The search goes down one tag per slash and takes the first child that matches, whatever its
// case. It does not go back to try a later sibling.
TEST(SkinElements, PathsStepIntoTheFirstMatchingChildOnly)
{
    // The first two children match "head" alike once case is ignored, but only the second holds a
    // style.
    const auto root = juce::parseXML("<r><Head><x/></Head><head><style/></head><body/></r>");
    ASSERT_NE(root, nullptr);
    struct Case
    {
        const char* path;
        const char* found; // tag, or null for none
    };
    // An empty path gives the element itself, while the empty step in "head//x" matches no child
    // and ends the search.
    const Case cases[] = {
        { "", "r" },
        { "HEAD", "Head" },
        { "head/x", "x" },
        // The first "head" has no "style": none, though a later sibling has one.
        { "head/style", nullptr },
        { "body", "body" },
        { "head//x", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto* found = LayoutManager::getChildElementByPath(root.get(), c.path);
        if (c.found == nullptr)
            EXPECT_EQ(found, nullptr) << c.path;
        else
        {
            ASSERT_NE(found, nullptr) << c.path;
            EXPECT_EQ(found->getTagName(), c.found) << c.path;
        }
    }
    EXPECT_EQ(LayoutManager::getChildElementByPath(nullptr, "head"), nullptr);
    EXPECT_EQ(LayoutManager::trimWhitespace(" \t\r\n a b \n"), "a b");
}
} // namespace ormolay
