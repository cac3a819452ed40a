/*
 * Drives the sample browser as a user would: a skin is loaded into a real window on a private X
 * display, and xdotool moves, clicks and types. The fixture builds a small library file, asks
 * sqlite3 for the expected row orders, opens the library, then loads the skin and waits for the
 * first row to appear. The tests then compare three views of the same data: the ids in the
 * database view, the text in the row components, and what the skin's script was handed. Input and
 * row updates arrive through the message loop, so the tests pump it until a condition holds and do
 * not expect results at once.
 */
#include "ormolay/layout/SkinSource.h"
#include "samples/browser/DatabaseColumnNavigationComponent.h"
#include "samples/browser/tests/BrowserTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/ThreadJoiner.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace samples
{
namespace
{
// Put unescaped between the quotes of loadPack('...'), this name would end the string and give
// three statements: loadPack('x'); log('pwned'); (''). Handled as data it has to reach the script
// unchanged, and its quotes must also survive the SQL and the panel title.
const char* const evilPackName = "x'); log('pwned'); ('";

// Both steps read samplePacks: the first lists the packs, the second is narrowed to one by
// samplePacks.id. The row template hands over a name inside quotes on click and a bare id on left
// mouse-up, so both ways of placing a value in a script are exercised. Each row's marker carries
// its own pack id as controlValue, which is what lets one control light a single row.
const char* const browserSkin = R"skin(<application><head><style>
  <page width="600px" height="400px" background-color="ff202020"/>
  <browser width="100%" height="100%" background-color="ff141414"
           button-normal="back.svg"/>
  <row width="100%" height="26px" background-color="ff2c3e50" color="ffffffff" font-height="15px"
       border-color="ff101010"/>
  <marker xPositionning="left" width="4px" height="100%" background-color-active="ff00ff00"/>
</style><script source="browser.js"/></head>
<body class="page">
  <databaseColumnNavigation id="packs" class="browser">
    <param name="displayStyle" value="slider"/>
    <navigationStep>
      <param name="tableName" value="samplePacks"/>
      <param name="filterColumn" value="samplePacks.name"/>
      <param name="sortColumns" value="Name:samplePacks.name,Date:samplePacks.dateAdded"/>
      <cellTemplate><block class="row" onClick="loadPack('{{samplePacks.name}}')"
          onLeftMouseUp="loadPack({{samplePacks.id}})">{{samplePacks.name}}<button id="marker{{samplePacks.id}}"
          class="marker" controlAddressIn="fam(Session)[0x1].SamplePackId"><param name="controlValue"
          value="{{samplePacks.id}}"/></button></block></cellTemplate>
    </navigationStep>
    <navigationStep>
      <param name="tableName" value="samplePacks"/>
      <param name="navigationColumn" value="samplePacks.id"/>
      <param name="filterColumn" value="samplePacks.name"/>
      <cellTemplate><block class="row">{{samplePacks.name}} ({{samplePacks.id}})</block></cellTemplate>
    </navigationStep>
  </databaseColumnNavigation>
</body></application>)skin";

// Collects the arguments in call order, so a test can read back later exactly what the row's
// scripts passed and with which type.
const char* const browserScript = "var handed = [];\n"
                                  "function loadPack(name) { handed.push(name); }\n";

// Holds the library, the window and the loaded skin for one test. SetUp uses ASSERT checks for
// whatever later code dereferences, so a failed start ends the test before its body runs.
class BrowserWindowTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the display is chosen before any fixture
    // opens its window.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    // The order matters: the file is filled and read with sqlite3 first, then the library opens
    // it, and the skin, whose lists show that library, is loaded last.
    void SetUp() override
    {
        file = browsertest::makeFixtureLibrary(scratch);
        // SQL writes a quote inside a literal as two, so the name's quotes are doubled for the
        // insert and stored singly. The date 400 puts this pack at the top of the descending date
        // order that the sort test expects.
        browsertest::runSqlite(file, "INSERT INTO samplePacks (name, dateAdded) VALUES ('"
                                         + juce::String(evilPackName).replace("'", "''") + "', 400)");
        // The library holds its file exclusively once it has read in a transaction.
        byName = browsertest::sqliteIds(file, "SELECT id FROM samplePacks ORDER BY name");
        byDateDescending = browsertest::sqliteIds(file, "SELECT id FROM samplePacks ORDER BY dateAdded DESC");
        ASSERT_EQ(byName.size(), 4);
        library = std::make_unique<browsertest::ScopedLibrary>(file);
        ASSERT_TRUE(library->isOpen());
        // The console is a shared instance; clearing it keeps lines from an earlier test out of
        // the script check.
        ormolay::DeveloperConsole::getInstance().clear();

        registerComponentPlugins();
        // The window sits at the screen's origin and has the 600 by 400 size of the skin's page,
        // so the whole page is on screen for pointer input.
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 600, 400);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &ormolay::LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        // The skin is written out as files because it is loaded from a folder; all four must exist
        // before loadSkin runs.
        const auto skin = scratch.getChildFile("skin");
        skin.createDirectory();
        skin.getChildFile("manifest.xml").replaceWithText("<manifest><name>Browser</name></manifest>");
        skin.getChildFile("application.xml").replaceWithText(browserSkin);
        skin.getChildFile("browser.js").replaceWithText(browserScript);
        skin.getChildFile("back.svg")
            .replaceWithText(
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"30\">"
                "<path d=\"M20 5 L8 15 L20 25\" stroke=\"#ffffff\" stroke-width=\"3\" fill=\"none\"/></svg>");
        ASSERT_EQ(
            manager->loadSkin(new ormolay::SkinSourceFile(skin.getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        ASSERT_NE(manager->getBodyComponent(), nullptr);
        manager->getBodyComponent()->setBounds(0, 0, 600, 400);
        // The registry returns the layout component with the id from the skin; the navigation
        // component is the stylable component inside it, hence the two casts.
        auto* holder = dynamic_cast<ormolay::LayoutComponent*>(manager->getRegistry().getComponentById("packs", false));
        ASSERT_NE(holder, nullptr);
        browser = dynamic_cast<DatabaseColumnNavigationComponent*>(holder->getStylableComponent());
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(browser->getNumSteps(), 2);
        // Checks the view and the screen together: a test body starts with the list showing and
        // its first row already carrying text.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return firstList().isShowing() && rowText(0).isNotEmpty(); }));
    }

    // The layout goes first, while the window and the library its lists use still exist. After
    // deleteInstance the bare pointers manager and browser must not be used. This also runs when
    // an ASSERT in SetUp failed, so the pointers reset here may be null.
    void TearDown() override
    {
        ormolay::LayoutManager::deleteInstance();
        window.reset();
        library.reset();
    }

    // Dereferences without checks; valid once SetUp has confirmed the browser and its two steps.
    DatabaseViewListBoxComponent& firstList() const { return *browser->getStep(0)->listBox; }

    /** The text the list shows in a row; empty when the row has no component. */
    juce::String rowText(int row) const
    {
        // JUCE gives null for a row that is not on screen, and a dynamic_cast of null stays null,
        // so both cases end in the empty string.
        auto* component = firstList().getListBox().getComponentForRowNumber(row);
        auto* layout = dynamic_cast<ormolay::LayoutComponent*>(component);
        return layout != nullptr ? layout->getText() : juce::String();
    }

    // Reads the ids from the view, not from row components, so rows scrolled out of sight count
    // too and the result compares directly with the sqlite3 lists.
    juce::Array<int> listIds() const
    {
        juce::Array<int> ids;
        for (int row = 0; row < firstList().getView().getNumRows(); ++row)
            ids.add(firstList().getView().getRowId(row));
        return ids;
    }

    // Evaluates the text in the skin's script engine and returns the result as a string; numbers
    // therefore compare as text, such as "2".
    static juce::String script(const juce::String& text)
    {
        juce::String result;
        ormolay::GuiActionManager::getInstance().runScript(text, result, "test", 0, true);
        return result;
    }

    // The offset counts from the component's top left corner and is turned into screen
    // coordinates. The click reaches the component through the message loop, so a caller has to
    // pump before looking for its effect.
    static void click(juce::Component& component, juce::Point<int> offset)
    {
        const auto at = component.getScreenBounds().getTopLeft() + offset;
        // With --sync xdotool returns once the pointer has moved, so the button press that follows
        // lands at the new place.
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(at.x), juce::String(at.y) });
        tarvelion::test::runXdotool({ "click", "1" });
    }

    // Does nothing unless TARVELION_SCREENSHOTS names a folder; it captures the whole root window
    // and checks nothing.
    static void keepScreenshot(const char* name)
    {
        if (const char* shots = std::getenv("TARVELION_SCREENSHOTS"))
            tarvelion::test::runAndRead(std::string("import -window root ") + shots + "/" + name + ".png");
    }

    /** The first layout component under the tree bound to a control. */
    static ormolay::LayoutComponent* findBound(ormolay::LayoutComponent& tree)
    {
        // Depth first, the tree's own root before its children, so the result may be the component
        // passed in. Null means nothing below it is bound.
        if (!tree.addresses.inputs.isEmpty())
            return &tree;
        for (auto* child : tree.getLayoutChildren())
            if (auto* layout = dynamic_cast<ormolay::LayoutComponent*>(child))
                if (auto* found = findBound(*layout))
                    return found;
        return nullptr;
    }

    /** Whether the row's marker shows itself lit: its button's state and its colour on screen. */
    bool markerLit(int row) const
    {
        auto* rowComponent =
            dynamic_cast<ormolay::LayoutComponent*>(firstList().getListBox().getComponentForRowNumber(row));
        auto* marker = rowComponent != nullptr ? findBound(*rowComponent) : nullptr;
        auto* button = marker != nullptr ? dynamic_cast<juce::Button*>(marker->getStylableComponent()) : nullptr;
        // A missing row, marker or button, or a marker too small to sample, counts as unlit. The
        // caller's comparison therefore fails for a row that should be lit but has no usable
        // marker.
        if (button == nullptr || marker->getWidth() < 1 || marker->getHeight() < 3)
            return false;
        // Draws the marker into an image instead of reading the screen, so no pending repaint has
        // to finish first.
        const auto drawn = marker->createComponentSnapshot(marker->getLocalBounds(), true, 1.0f);
        // Samples the left edge at half height, for example (0, 13) on a marker 26 pixels high,
        // and compares it with the skin's background-color-active.
        const bool green = drawn.getPixelAt(0, marker->getHeight() / 2) == juce::Colour(0xff00ff00);
        EXPECT_EQ(button->getToggleState(), green) << "row " << row;
        return button->getToggleState();
    }

    // Members are destroyed in reverse order, so the scratch folder outlives the library opened on
    // a file in it, and host outlives the window that shows it.
    browsertest::Scratch scratch;
    juce::File file;
    juce::Array<int> byName, byDateDescending;
    std::unique_ptr<browsertest::ScopedLibrary> library;
    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    ormolay::LayoutManager* manager = nullptr;
    DatabaseColumnNavigationComponent* browser = nullptr;
};
} // namespace

TEST_F(BrowserWindowTest, SortChoicesOrderTheRowsByNameAndThenByDateDescending)
{
    auto& combo = firstList().getSortCombo();
    ASSERT_EQ(combo.getNumItems(), 4);
    EXPECT_EQ(combo.getItemText(0), "Name ASC");
    EXPECT_EQ(combo.getItemText(3), "Date DESC");
    EXPECT_EQ(combo.getItemId(3), 4);
    // The first item's notification came through: the rows are ordered by name.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return listIds() == byName; }));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return rowText(0) == "50%_mix"; })) << rowText(0);
    // A synchronous notification runs the combo's listeners inside this call, so the view's ids
    // can be compared on the next line; the row text still needs the message loop.
    combo.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_EQ(listIds(), byDateDescending);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return rowText(0) == evilPackName; })) << rowText(0);
    keepScreenshot("browser-by-date");
}

TEST_F(BrowserWindowTest, FiveTypedLettersRunOneIdsQueryAfterTheTyping)
{
    // The list on screen with its controls has made its search box by itself.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return firstList().hasSearchBox(); }));
    auto& search = firstList().getSearchBox();
    EXPECT_TRUE(search.isShowing());
    click(search, { 20, 15 });
    // Keys sent before the box has the focus would go elsewhere, so the typing waits for it.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return search.hasKeyboardFocus(true); }));
    tarvelion::test::pump(300); // the sort choice's first refresh is over
    browsertest::StatementTrace trace(library->get().getConnection().getHandle());
    // Keys 25 ms apart come much closer together than the 150 ms delay checked below, so each
    // letter should restart the wait before a query is sent.
    tarvelion::test::runXdotool({ "type", "--delay", "25", "plain" });
    const double lastKey = juce::Time::getMillisecondCounterHiRes();
    const juce::String idsQuery = "SELECT samplePacks.id FROM samplePacks WHERE";
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return trace.count(idsQuery) >= 1; }));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return firstList().getView().getNumRows() == 1; }));
    // Leaves time for a surplus query to show up; without it the count of one could be read too
    // early.
    tarvelion::test::pump(300);
    EXPECT_EQ(search.getText(), "plain");
    EXPECT_EQ(trace.count(idsQuery), 1);
    for (const auto& entry : trace.get())
        if (entry.sql.startsWith(idsQuery))
        {
            EXPECT_TRUE(entry.sql.contains("'%' || 'plain' || '%'")) << entry.sql;
            // The timer starts at the last key, which the window receives a little after xdotool sent it.
            EXPECT_GE(entry.atMs - lastKey, 150.0);
            EXPECT_LE(entry.atMs - lastKey, 1500.0);
        }
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return rowText(0) == "Plain"; }));
}

TEST_F(BrowserWindowTest, AClickHandsThePackNameToTheScriptAsItIsAndDrillsIntoTheNextStep)
{
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return rowText(0) == "50%_mix"; }));
    // Sorted by name: "50%_mix", "O'Brien", "Plain", then the pack whose name is script text.
    ASSERT_EQ(firstList().getView().getValue(3, "samplePacks.name"), evilPackName);
    auto* row = firstList().getListBox().getComponentForRowNumber(3);
    ASSERT_NE(row, nullptr);
    // 30 pixels in is clear of the 4 pixel marker at the row's left edge, so the row itself takes
    // the click.
    click(*row, { 30, 10 });
    // The click's script, then the left mouse-up's with the id as a number.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return script("handed.length") == "2"; }));
    EXPECT_EQ(script("handed[0]"), evilPackName);
    // The mouse-up handler has no quotes around its placeholder, so the id arrives as a script
    // number and not as the string "4".
    EXPECT_EQ(script("typeof handed[1] + ' ' + handed[1]"), "number 4");
    for (const auto& line : ormolay::DeveloperConsole::getInstance().getLines())
        EXPECT_FALSE(line.text.contains("pwned")) << line.text;

    // The second step over the same table is a panel of its own, restricted to the chosen id.
    auto* panel = browser->getPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getNumPanels(), 2);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return browser->getCurrentStep() == 1; }));
    EXPECT_EQ(panel->getCurrentPanelIndex(), 1);
    // The title is the chosen row's name followed by the number of rows in the new step, here one.
    EXPECT_EQ(panel->getPanelTitle(1), juce::String(evilPackName) + " (1)");
    auto& second = *browser->getStep(1)->view;
    ASSERT_EQ(second.getNumRows(), 1);
    EXPECT_EQ(second.getValue(0, "samplePacks.name"), evilPackName);
    // The first list drops its selection after the drill; -1 is JUCE's value for no selected row.
    EXPECT_EQ(firstList().getLastSelectedRow(), -1);
    tarvelion::test::pump(400); // the slide
    keepScreenshot("browser-drilled");
}

TEST_F(BrowserWindowTest, ABusyLibraryLeavesTheWindowFreeAndTheRowsComeAfter)
{
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return rowText(0) == "50%_mix"; }));
    // Measures how long the message thread was kept from its work: the callbacks run there, so a
    // blocked thread shows as a long gap between two of them.
    struct Ticker : juce::Timer
    {
        void timerCallback() override
        {
            const double now = juce::Time::getMillisecondCounterHiRes();
            // The first callback has no predecessor; zero marks that and keeps a meaningless gap
            // out of the maximum.
            if (last > 0.0)
                worstGap = juce::jmax(worstGap, now - last);
            last = now;
        }
        double last = 0.0, worstGap = 0.0;
    } ticker;

    std::atomic<bool> holding { false }, done { false };
    // Keeps a write transaction open for five seconds on a second thread. It uses the test's
    // locals by reference, so it must end before they go out of scope.
    std::thread writer([&] {
        auto& database = library->get();
        database.beginTransaction(true);
        juce::NamedValueSet values;
        values.set("name", "Arrived late");
        values.set("dateAdded", 50);
        database.insertOrFail("samplePacks", values);
        // Set after the insert, so whoever waits for it knows the transaction is open and holds a
        // change.
        holding = true;
        juce::Thread::sleep(5000);
        database.commitTransaction();
        done = true;
    });
    // A failed ASSERT returns early, and destroying a std::thread that is still joinable
    // terminates the process. Declared after the thread, the joiner is destroyed before it.
    tarvelion::test::ThreadJoiner joiner(writer);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return holding.load(); }));
    ticker.startTimer(50);
    // Meanwhile the list asks for rows again (the insert's notice, a repaint of every row).
    firstList().getListBox().updateContent();
    firstList().getListBox().repaint();
    // The limit of 15 seconds has to exceed the writer's five seconds of sleep.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return done.load(); }, 15000));
    ticker.stopTimer();
    // With a tick every 50 ms, 250 ms tolerates a few late ones but not a wait for the writer's
    // five seconds.
    EXPECT_LE(ticker.worstGap, 250.0);
    EXPECT_EQ(rowText(0), "50%_mix"); // the rows kept what they showed
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return firstList().getView().getNumRows() == 5; }));
    // Sorted by name the new pack falls between "50%_mix" and "O'Brien", so it takes row 1 and the
    // list has 4 + 1 rows.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return rowText(1) == "Arrived late"; })) << rowText(1);
}
TEST_F(BrowserWindowTest, ARowsMarkerFollowsItsControlWhileTheListStaysOnScreen)
{
    // Waits for the last row's text as well, since a row without a component would read as unlit.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return listIds() == byName && rowText(3).isNotEmpty(); }));
    auto* prototype = firstList().getPrototype();
    ASSERT_NE(prototype, nullptr);
    // The registered prototype is what hears the control; the rows are built unregistered.
    auto* bound = findBound(*prototype);
    ASSERT_NE(bound, nullptr);
    // Going from 1 to 2 shows that the old row goes dark as the new one lights; -1 stands for no
    // row and sends id 0, for which all rows must be dark.
    for (int lit : { 1, 2, -1 })
    {
        const int packId = lit >= 0 ? byName[lit] : 0;
        // Sets the value on the prototype as a change of its control would. No message loop runs
        // before the checks, so the rows have to follow without one.
        bound->setComponentValue({}, control::ControlValue::integer(packId));
        for (int row = 0; row < byName.size(); ++row)
            EXPECT_EQ(markerLit(row), row == lit) << "pack " << packId << ", row " << row;
    }
}

} // namespace samples
