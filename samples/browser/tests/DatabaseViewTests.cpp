/*
 * Checks the database view against an independent reading of the same file: sqlite3 is asked for
 * the rows a condition should give, and a statement trace shows which SQL the view really sent.
 * The fixture opens a scratch library and creates one view in it, which the tests query directly
 * or put under a list component. Other tests need no library and cover the resolving of
 * application names and the placing of row values in scripts. The list and the column browser are
 * checked without a window, by their bounds, their choices and their drag text.
 */
#include "samples/DatabaseView.h"
#include "samples/browser/DatabaseColumnNavigationComponent.h"
#include "samples/browser/DatabaseViewListBoxComponent.h"
#include "samples/browser/RowScripts.h"
#include "samples/browser/tests/BrowserTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <thread>

namespace samples
{
namespace
{
using browsertest::runSqlite;
using browsertest::sqliteIds;

class DatabaseViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = browsertest::makeFixtureLibrary(scratch);
        library = std::make_unique<browsertest::ScopedLibrary>(file);
        ASSERT_TRUE(library->isOpen());
        view = library->get().createView();
    }
    // The library made the view, so the view is handed back to it before the library closes.
    // TearDown also runs after a failed SetUp, where view is still null.
    void TearDown() override
    {
        if (view != nullptr)
            library->get().deleteView(view);
        library.reset();
    }

    // Keeps the row order, so a comparison with sqlite3 covers the sorting as well as the set of
    // rows.
    juce::Array<int> viewIds() const
    {
        juce::Array<int> ids;
        for (int row = 0; row < view->getNumRows(); ++row)
            ids.add(view->getRowId(row));
        return ids;
    }

    browsertest::Scratch scratch;
    juce::File file;
    std::unique_ptr<browsertest::ScopedLibrary> library;
    DatabaseView* view = nullptr;
};

// One query in two forms: the view's lists of terms, columns and conditions, and the equivalent
// condition for sqlite3. Since sqlite3 reads a single table, where uses bare column names, while
// the view's fields carry the table's name.
struct QueryCase
{
    const char* name;
    const char* table;
    juce::StringArray filterTerms, filterColumns, navigationTerms, navigationColumns, userConditions;
    // Written as table.column for the view; the test cuts it down to the column for sqlite3.
    const char* order;
    /** The same rows as sqlite3 is asked for them. */
    const char* where;
};

TEST_F(DatabaseViewTest, EachQueryGivesTheCountAndIdsSqliteGivesForTheSameCondition)
{
    // Terms are matched anywhere in the column and keep their LIKE wildcards: "1%5" finds "track
    // 15" and also "track 105". One term over several columns must match in all of them, several
    // navigation terms are alternatives for their column, and the separate kinds of condition are
    // joined by AND.
    const QueryCase cases[] = {
        { "a quote in the search",
          "samplePacks",
          { "O'Brien" },
          { "samplePacks.name" },
          {},
          {},
          {},
          "samplePacks.name",
          "name like '%O''Brien%'" },
        { "percent keeps its pattern meaning",
          "samplePacks",
          { "50%" },
          { "samplePacks.name" },
          {},
          {},
          {},
          "samplePacks.name",
          "name like '%50%%'" },
        { "pattern over tracks",
          "sampleTracks",
          { "1%5" },
          { "sampleTracks.name" },
          {},
          {},
          {},
          "sampleTracks.name",
          "name like '%1%5%'" },
        { "one term over two columns needs both",
          "sampleTracks",
          { "14" },
          { "sampleTracks.name", "sampleTracks.filePath" },
          {},
          {},
          {},
          "sampleTracks.name",
          "name like '%14%' AND filePath like '%14%'" },
        { "two navigation terms",
          "sampleTracks",
          {},
          {},
          { "12", "15" },
          { "sampleTracks.id" },
          {},
          "sampleTracks.id",
          "id IN (12, 15)" },
        { "a user condition",
          "sampleTracks",
          {},
          {},
          {},
          {},
          { "sampleTracks.typeId=1" },
          "sampleTracks.id",
          "typeId=1" },
        { "all of them",
          "sampleTracks",
          { "track 1" },
          { "sampleTracks.name" },
          { "2" },
          { "sampleTracks.typeId" },
          { "sampleTracks.instrumentId=3" },
          "sampleTracks.name",
          "name like '%track 1%' AND instrumentId=3 AND typeId=2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One view serves all cases, so the user conditions are set anew for each, the empty list
        // included; one left over from an earlier case would narrow the next result.
        view->setUserConditions(c.userConditions, false);
        view->setQuery(c.table, c.navigationTerms, c.navigationColumns, c.filterTerms, c.filterColumns, c.order, true,
                       {}, {}, false);
        const auto table = juce::String(c.table);
        const auto count = runSqlite(file, "SELECT count(*) FROM " + table + " WHERE " + c.where).getIntValue();
        // Two empty results would agree without proving anything, so each condition must match at
        // least one row.
        ASSERT_GT(count, 0);
        EXPECT_EQ(view->getNumRows(), count);
        // "samplePacks.name" becomes "name".
        const auto order = juce::String(c.order).fromFirstOccurrenceOf(".", false, false);
        EXPECT_EQ(viewIds(), sqliteIds(file, "SELECT id FROM " + table + " WHERE " + c.where + " ORDER BY " + order));
    }
}

TEST_F(DatabaseViewTest, TheSearchTermReachesTheCountQueryAsOneQuotedLiteral)
{
    // The trace is attached before setQuery, so the count statement that the query causes is
    // recorded.
    browsertest::StatementTrace trace(library->get().getConnection().getHandle());
    view->setQuery("samplePacks", {}, {}, { "O'Brien" }, { "samplePacks.name" }, {}, true, {}, {}, false);
    // The quote in O'Brien is doubled inside its literal and the percent signs are joined on with
    // ||, so the user's text stays a literal of its own.
    EXPECT_EQ(trace.count("SELECT COUNT(*) FROM samplePacks WHERE samplePacks.name like '%' || 'O''Brien' || '%'"), 1);
    EXPECT_EQ(view->getNumRows(), 1);
    EXPECT_EQ(view->getValue(0, "samplePacks.name"), "O'Brien");
}

TEST_F(DatabaseViewTest, TheWildcardRowComesFirstAndTheCacheHoldsAboutAThousandValues)
{
    view->setWildcardText("All packs");
    // The last argument asks for the wildcard row. The three packs move down by one: row 0 is "All
    // packs", rows 1 to 3 are packs, and row 4 is already past the end.
    view->setQuery("samplePacks", {}, {}, {}, {}, "samplePacks.name", true, {}, {}, true);
    EXPECT_EQ(view->getNumRows(), 4);
    EXPECT_EQ(view->getRowId(0), DatabaseView::wildcardRowId);
    EXPECT_EQ(view->getValue(0, "samplePacks.name"), "All packs");
    EXPECT_EQ(view->getValue(1, "samplePacks.name"), "50%_mix");
    EXPECT_EQ(view->getRowId(4), DatabaseView::noRowId);
    EXPECT_EQ(view->getValue(9, "samplePacks.name"), ""); // beyond the list: id 0, no row

    // Without the wildcard row, row n holds the track numbered n + 1, which the loop below relies
    // on.
    view->setQuery("sampleTracks", {}, {}, {}, {}, "sampleTracks.id", true, {}, {}, false);
    ASSERT_EQ(view->getNumRows(), 1500);
    browsertest::StatementTrace trace(library->get().getConnection().getHandle());
    for (int row = 0; row <= 1000; ++row) // 1001 values
        ASSERT_EQ(view->getValue(row, "sampleTracks.name"), "track " + juce::String(row + 1));
    // Each first reading of a value costs one statement, so 1001 rows give 1001.
    EXPECT_EQ(trace.count("SELECT sampleTracks.id,sampleTracks.name"), 1001);
    trace.clear();
    // Row 1 is still held and costs nothing. Reading row 1001 costs one statement and pushes out
    // row 0, so row 1 remains free and the total is 1; reading row 0 again makes it 2. Row 0 is
    // both the first read and the longest unused, so either order of eviction would pass.
    view->getValue(1, "sampleTracks.name");
    EXPECT_EQ(trace.count("SELECT"), 0);       // held
    view->getValue(1001, "sampleTracks.name"); // the 1002nd evicts the first read
    view->getValue(1, "sampleTracks.name");
    EXPECT_EQ(trace.count("SELECT"), 1);
    EXPECT_EQ(view->getValue(0, "sampleTracks.name"), "track 1");
    EXPECT_EQ(trace.count("SELECT"), 2);
}

// Counts the notices and remembers whether a content notice came on a wrong thread. The counters
// are plain ints, as the test reads them on the message thread, where the notices are expected.
class CountingListener : public DatabaseView::Listener
{
public:
    void viewContentChanged() override
    {
        ++contentChanges;
        // Once false it stays false, so a single call from another thread is not hidden by later
        // correct ones.
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }
    void viewColumnsChanged() override { ++columnChanges; }

    int contentChanges = 0, columnChanges = 0;
    bool onMessageThread = true;
};

TEST_F(DatabaseViewTest, AnInsertOnAnotherThreadGivesOneRefreshOnTheMessageThread)
{
    view->setQuery("samplePacks", {}, {}, {}, {}, {}, true, "LEFT JOIN sampleKey ON samplePacks.keyId=sampleKey.id", {},
                   false);
    // The joined table's name is taken from the text of the join clause.
    EXPECT_EQ(view->getJoinedTables(), juce::StringArray("sampleKey"));
    EXPECT_EQ(view->getColumnNames()[0], "name");
    EXPECT_TRUE(view->getColumnTypes()[0].equalsIgnoreCase("text"));
    CountingListener listener;
    view->addListener(&listener);
    ASSERT_EQ(listener.contentChanges, 1); // at once
    // Attached after the listener's immediate first call, so the trace covers the refresh caused
    // by the insert.
    browsertest::StatementTrace trace(library->get().getConnection().getHandle());

    std::thread writer([this] {
        juce::NamedValueSet values;
        values.set("name", "Later");
        library->get().insertOrFail("samplePacks", values);
    });
    tarvelion::test::ThreadJoiner joiner(writer);
    // The insert is complete before the test pumps, so the notice has to wait for this thread's
    // message loop. The joiner above covers an exit before this line.
    writer.join();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return listener.contentChanges == 2; }));
    // The wait above stops at the second notice; these 100 ms give a third one the chance to
    // appear and fail the test.
    tarvelion::test::pump(100);
    EXPECT_EQ(listener.contentChanges, 2);
    EXPECT_TRUE(listener.onMessageThread);
    EXPECT_EQ(trace.count("SELECT COUNT(*) FROM samplePacks"), 1);
    EXPECT_EQ(view->getNumRows(), 4);
    // The listener lives on this test's stack and goes before TearDown deletes the view, so it
    // must be taken off here.
    view->removeListener(&listener);
}

TEST(DatabaseViewArguments, ApplicationNamesResolveToTheirFoldersAndFunctions)
{
    // Separates knowing a name from finding a value for it: the Windows system folder is
    // recognised but has no value here, and then nothing is added to the arguments.
    struct Case
    {
        const char* name;
        bool isArgument;
        bool resolves;
        juce::String value;
    };
    // The two names ending in a colon resolve to themselves. APP_computerDrives is no argument for
    // this view, although FilesView accepts it.
    const Case cases[] = {
        { "APP_databaseSeparator", true, true, ":" },
        { "APP_friendlyNumber:", true, true, "APP_friendlyNumber:" },
        { "APP_isNotEmpty:", true, true, "APP_isNotEmpty:" },
        { "APP_tempDirectory", true, true,
          juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName() },
        { "APP_userHomeDirectory", true, true,
          juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName() },
        { "APP_windowsSystemDirectory", true, false, {} },
        { "APP_computerDrives", false, false, {} },
        { "samplePacks.name", false, false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DatabaseView::isApplicationArgument(c.name), c.isArgument);
        juce::StringPairArray arguments(true);
        EXPECT_EQ(DatabaseView::resolveApplicationArgument(c.name, arguments), c.resolves);
        EXPECT_EQ(arguments.size(), c.resolves ? 1 : 0);
        // A missing key reads as an empty string, so the empty value in the table fits the names
        // that do not resolve.
        EXPECT_EQ(arguments[c.name], c.value);
    }
    juce::StringPairArray artworks(true);
    ASSERT_TRUE(DatabaseView::resolveApplicationArgument("APP_packArtworks", artworks));
    EXPECT_TRUE(artworks["APP_packArtworks"].endsWith("Samples/_artworks"));
}

TEST(RowScripts, RowValuesBecomeScriptStringsOrPlainNumbers)
{
    juce::StringPairArray arguments(true);
    arguments.set("p.name", "x'); log('pwned'); ('");
    arguments.set("p.id", "42");
    arguments.set("p.bpm", "-120.5");
    // The characters here are a backslash, a double quote, a line break, a backtick and ${, which
    // have a meaning in one kind of script string or another.
    arguments.set("p.text", "a\\b\"c\nd`${e}");
    struct Case
    {
        const char* script;
        const char* expected;
    };
    // Inside quotes a value is escaped and stays part of the string; outside them a plain number
    // goes in as it is and other text is dropped, so loadPack({{p.name}}) becomes loadPack(). The
    // last case shows that an escaped quote in the script's own text is left as written.
    const Case cases[] = {
        { "loadPack('{{p.name}}')", "loadPack('x\\'); log(\\'pwned\\'); (\\'')" },
        { "loadPack({{p.id}})", "loadPack(42)" },
        { "f({{p.bpm}}, \"{{p.text}}\")", "f(-120.5, \"a\\\\b\\\"c\\nd\\`\\${e}\")" },
        { "loadPack({{p.name}})", "loadPack()" },
        { "f('it\\'s {{p.id}}')", "f('it\\'s 42')" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(substituteRowScript(c.script, arguments, "test"), c.expected) << c.script;
    // Accepted are an optional minus, digits, and a point with digits on both sides. Exponents and
    // hexadecimal are refused although a script would read them as numbers.
    EXPECT_TRUE(isPlainScriptNumber("12"));
    EXPECT_TRUE(isPlainScriptNumber("-0.25"));
    for (const char* text : { "", "-", "1.", ".5", "1e3", "0x10", "1;x" })
        EXPECT_FALSE(isPlainScriptNumber(text)) << text;
}

TEST_F(DatabaseViewTest, DraggedRowsNameTheTableAndTheirIds)
{
    view->setQuery("sampleTracks", {}, {}, {}, {}, "sampleTracks.id", true, {}, {}, false);
    DatabaseViewListBoxComponent list(*view);
    list.attachToView();
    juce::SparseSet<int> rows;
    // JUCE ranges exclude their end, so these are rows 14 and 11, whose ids are 15 and 12. The
    // description follows row order, not the order in which the rows were added.
    rows.addRange({ 14, 15 });
    rows.addRange({ 11, 12 });
    EXPECT_EQ(list.getDragSourceDescription(rows).toString(), "sampleTracks:12, 15");

    // Each "label:column" entry yields an ascending and a descending choice, so two entries make
    // four; the clause at an index belongs to the combo item at the same index.
    list.setSortColumns({ "Name:samplePacks.name", "Date:samplePacks.dateAdded" });
    ASSERT_EQ(list.getSortCombo().getNumItems(), 4);
    EXPECT_EQ(list.getSortCombo().getItemText(3), "Date DESC");
    EXPECT_EQ(list.getSortClauses()[3], "samplePacks.dateAdded DESC");
    // The text after the colon is the condition; "All:" has none and so filters nothing.
    list.setUserFilterableColumns({ "All:", "Loops:sampleTracks.typeId=1", "FXs:sampleTracks.typeId=2" });
    ASSERT_EQ(list.getUserFilterCombo().getNumItems(), 3);
    EXPECT_EQ(list.getUserFilterConditions()[0], "");
    list.setBounds(0, 0, 400, 200);
    list.setShowControls(true);
    // Off screen the bar has no text editor (one would have the desktop follow the pointer); asked
    // for, the box comes under the clear button at its place.
    EXPECT_FALSE(list.hasSearchBox());
    // This call makes the box, so the check that there is none has to come before it.
    EXPECT_EQ(list.getSearchBox().getBounds(), juce::Rectangle<int>(0, 0, 240, 30));
    EXPECT_LT(list.getIndexOfChildComponent(&list.getSearchBox()),
              list.getIndexOfChildComponent(&list.getClearButton()));
    EXPECT_EQ(list.getUserFilterCombo().getBounds(), juce::Rectangle<int>(340, 0, 60, 30));
    // Without choices the filter combo is hidden and its 60 pixels go to the search box: 240 + 60
    // = 300.
    list.setUserFilterableColumns({});
    EXPECT_FALSE(list.getUserFilterCombo().isVisible());
    EXPECT_EQ(list.getSearchBox().getWidth(), 300);
}

TEST_F(DatabaseViewTest, ThreeColumnStepsShareTheWidth)
{
    // The fourth step is there to be left out, as it has no cellTemplate.
    const auto element = juce::parseXML(R"(<databaseColumnNavigation>
      <param name="displayStyle" value="columns"/>
      <navigationStep><param name="tableName" value="samplePacks"/><cellTemplate><block/></cellTemplate></navigationStep>
      <navigationStep><param name="tableName" value="sampleTracks"/><cellTemplate><block/></cellTemplate></navigationStep>
      <navigationStep><param name="tableName" value="sampleType"/><cellTemplate><block/></cellTemplate></navigationStep>
      <navigationStep><param name="tableName" value="sampleKey"/></navigationStep>
    </databaseColumnNavigation>)");
    DatabaseColumnNavigationComponent browser;
    browser.initialise({}, {}, nullptr, element.get());
    ASSERT_EQ(browser.getNumSteps(), 3); // the last has no row template
    browser.setSize(100, 50);
    // Whole pixels: 100 / 3 gives 33, so the lists start at 0, 33 and 66, and the last pixel on
    // the right stays empty.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(browser.getStep(i)->listBox->getBounds(), juce::Rectangle<int>(i * 33, 0, 33, 50));
}
} // namespace
} // namespace samples
