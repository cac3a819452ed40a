/*
 * Checks sources of selectable items, the registry that finds them by URI, and a virtual source
 * that shows several of them as one list. Listener calls are recorded as strings in order of
 * arrival, because the sequence of notifications is checked as well as their number. Saved state
 * is followed from a source to XML, through the registry into a settings file, and back into a new
 * source with the same URI. The registry is a singleton, so the fixture deletes it after each
 * test.
 */
#include "control/DataSourceRegistry.h"
#include "control/VirtualDataSource.h"
#include "control/tests/ControlTestSupport.h"
#include "settings/SettingsFile.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ormolay
{
namespace test = control::test;
}
namespace ormolay
{
namespace
{
// An item keeps its text under "default". The state XML carries only the items flagged as user
// editable; the others have to be filled in again by the code that owns the source.
juce::PropertySet dataSourceTestItem(const juce::String& text, bool userEditable = false)
{
    juce::PropertySet item;
    item.setValue("default", text);
    if (userEditable)
        item.setValue("userEditableEntryType", true);
    return item;
}

// The number in the text is the item's position if the source starts empty. It does not change
// when the item moves, so the tests can tell an item from its place.
void dataSourceTestFill(DataSource& source, int count, const char* prefix = "item")
{
    for (int i = 0; i < count; ++i)
        source.addItem(dataSourceTestItem(prefix + juce::String(i)), false);
}

// Copies the positions while holding the selection's lock, so the caller compares a snapshot and
// needs no lock of its own.
std::set<int> dataSourceTestSelection(DataSourceBase& source)
{
    const auto& selection = source.getSelection();
    const juce::ScopedLock hold(selection.lock);
    return selection.positions;
}

/** Counts each notification it receives and remembers replacements. */
struct RecordingDataSourceListener : DataSourceListener
{
    void dataSourceChanged(DataSourceBase*) override { calls.push_back("changed"); }
    void selectionChanged(DataSourceBase*) override { calls.push_back("selection"); }
    void enablementChanged(DataSourceBase*) override { calls.push_back("enablement"); }
    void elementHasBeenDeleted(DataSourceBase*, int position) override
    {
        calls.push_back("deleted " + std::to_string(position));
    }
    void dataSourceReplaced(DataSourceBase* old, DataSourceBase* replacement) override
    {
        calls.push_back("replaced");
        replacedFrom = old;
        replacedBy = replacement;
    }
    void dataSourceIsBeingDeleted(DataSourceBase*) override { calls.push_back("deleting"); }

    std::vector<std::string> calls;
    DataSourceBase* replacedFrom = nullptr;
    DataSourceBase* replacedBy = nullptr;
};
} // namespace

class DataSourceTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the registry goes while JUCE is still
    // initialised.
    void TearDown() override { DataSourceRegistry::deleteInstance(); }

    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F(DataSourceTest, SelectionBehaviours)
{
    // The second argument is the selection behaviour, the third the availability behaviour. With
    // selection behaviour 0 a new choice replaces the last one; with 1 the choices add up.
    DataSource single("data://test/single", 0, 0), multiple("data://test/multiple", 1, 0),
        marks("data://test/marks", 2, 1);
    for (auto* source : { &single, &multiple, &marks })
        dataSourceTestFill(*source, 6);
    single.setSelected(2, true, false);
    single.setSelected(5, true, false);
    EXPECT_EQ(dataSourceTestSelection(single), (std::set<int> { 5 }));
    multiple.setSelected(5, true, false);
    multiple.setSelected(2, true, false);
    // The first index is the lowest position, not the earliest choice: 5 was selected before 2.
    EXPECT_EQ(multiple.getFirstSelectedIndex(), 2);
    EXPECT_EQ(dataSourceTestSelection(multiple), (std::set<int> { 2, 5 }));

    RecordingDataSourceListener listener;
    marks.addListener(&listener);
    // With the behaviours 2 and 1, selecting a position switches its availability off and leaves
    // it unselected, which listeners hear as "enablement".
    EXPECT_TRUE(marks.setSelected(3, true, true));
    EXPECT_FALSE(marks.isSelected(3));
    EXPECT_FALSE(marks.isItemAvailable(3));
    EXPECT_TRUE(marks.isItemAvailable(2));
    // Position 9 is past the six items and is refused. Position -1 is accepted once and refused
    // when repeated, so it accounts for a single "selection" call.
    EXPECT_FALSE(marks.setSelected(9, true, true));
    EXPECT_TRUE(marks.setSelected(-1, true, true));
    EXPECT_FALSE(marks.setSelected(-1, true, true));
    test::pumpUntil([&] { return listener.calls.size() == 2; });
    // Pumps a little longer, so an unwanted third notification has a chance to arrive before the
    // comparison.
    test::pump(20);
    EXPECT_EQ(listener.calls, (std::vector<std::string> { "enablement", "selection" }));
    // The listener is declared after the source and therefore destroyed before it, so it has to be
    // taken off first.
    marks.removeListener(&listener);
}

TEST_F(DataSourceTest, InsertAndRemoveMoveTheSelectedPositionsWithTheirItems)
{
    DataSource marks("data://test/marks", 2, 0);
    dataSourceTestFill(marks, 5);
    for (const int p : { 0, 1, 4 })
        marks.setSelected(p, true, false);
    marks.insertItem(dataSourceTestItem("new"), 1, false);
    // The new item pushes everything from position 1 up by one: mark 0 stays, 1 becomes 2 and 4
    // becomes 5.
    EXPECT_EQ(dataSourceTestSelection(marks), (std::set<int> { 0, 2, 5 }));

    // Removing position 1 leaves the marks on the items they marked.
    marks.removeItem(1, false);
    EXPECT_EQ(dataSourceTestSelection(marks), (std::set<int> { 0, 1, 4 }));
    EXPECT_EQ(marks.getItemText(4), "item4");
    marks.removeItem(1, false);
    // This time the removed item was marked itself. Its mark goes with it, 0 stays and 4 becomes
    // 3.
    EXPECT_EQ(dataSourceTestSelection(marks), (std::set<int> { 0, 3 }));
    EXPECT_EQ(marks.getItemText(3), "item4");

    // Removing the selected last item of a single-selection source hands the selection to the item
    // before it. With three items position 2 goes and 1 takes over. If that neighbour is not
    // selectable, the search does not go on to position 0, and the selection ends up empty.
    struct Case
    {
        const char* name;
        int count;
        bool lastButOneSelectable;
        std::set<int> after;
    };
    for (const Case& c : { Case { "last of three", 3, true, { 1 } }, Case { "next not selectable", 3, false, {} },
                           Case { "the only item", 1, true, {} } })
    {
        SCOPED_TRACE(c.name);
        DataSource single("data://test/single", 0, 0);
        dataSourceTestFill(single, c.count);
        // The position count - 2 is the item that will be last after the removal. A source with
        // one item has no such position, so that case must keep the flag true.
        if (!c.lastButOneSelectable)
            single.getMutableItemProperties(c.count - 2).setValue("selectableEntryType", false);
        single.setSelected(c.count - 1, true, false);
        single.removeItem(c.count - 1, false);
        EXPECT_EQ(dataSourceTestSelection(single), c.after);
    }
}

TEST_F(DataSourceTest, RemovalNotificationsAndAvailability)
{
    DataSource source("data://test/source", 0, 3);
    dataSourceTestFill(source, 3);
    source.setSelected(1, true, false);
    RecordingDataSourceListener listener;
    // With true the listener is told "changed" at once, before the message loop is pumped.
    source.addListener(&listener, true);
    EXPECT_EQ(listener.calls, (std::vector<std::string> { "changed" }));
    source.removeItem(1, true);
    source.setItemEnabled(0, false);
    source.setItemEnabled(0, false);
    EXPECT_FALSE(source.isItemAvailable(0));
    // Waits for the number of calls first and compares their order afterwards: the immediate
    // "changed" and five more from the removal and the enabling calls.
    test::pumpUntil([&] { return listener.calls.size() == 6; });
    EXPECT_EQ(listener.calls, (std::vector<std::string> { "changed", "changed", "selection", "deleted 1", "enablement",
                                                          "enablement" }));
    source.setHeaderText("Fonts");
    // The header text is stored behind a ">>>" marker, the form in which a virtual source shows
    // its header rows.
    EXPECT_EQ(source.getHeaderItem().getValue("default"), ">>>Fonts");
    EXPECT_EQ(source.getItemText(0, ""), "item0");
    EXPECT_EQ(source.getItemText(7), "");
    source.removeListener(&listener);
}

TEST_F(DataSourceTest, StateRestoresUserItemsEscapedAndKeepsTheirSelection)
{
    // Closes a CDATA section, opens another and closes the elements around the item, so without
    // escaping this text would end its own item early and spoil the document.
    const juce::String hostile = "x]]><![CDATA[<&\"</item></items><items>";
    DataSource saved("data://test/\"quoted\"&<uri>", 1, 2);
    dataSourceTestFill(saved, 2, "built-in");
    saved.addItem(dataSourceTestItem(hostile, true), false);
    saved.addItem(dataSourceTestItem("plain user", true), false);
    // The two built-in items take positions 0 and 1, so this is the first user item.
    saved.setSelected(2, true, false);
    // There are only four items, so position 7 has no item. The selection restored below holds 2
    // alone.
    saved.setSelected(7, true, false);
    juce::String state = saved.createStateXml(true, true);

    const auto parsed = juce::parseXML(state);
    ASSERT_NE(parsed, nullptr) << state;
    EXPECT_EQ(parsed->getStringAttribute("uri"), saved.getUri());
    // Two of the four items are stored, namely the user's.
    EXPECT_EQ(parsed->getChildByName("items")->getNumChildElements(), 2);

    // The source fills its own items at every start; three runs neither lose the user's selected
    // item nor grow the list.
    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE(run);
        // Built with the behaviours 0 and 0, so the 1 and 2 read back below can only come from the
        // state.
        DataSource restored(saved.getUri(), 0, 0);
        dataSourceTestFill(restored, 2, "built-in");
        restored.restoreState(state);
        // A second restore must not add the user's items again: two built-in and two user items
        // stay four.
        restored.restoreState(state);
        ASSERT_EQ(restored.getNumItems(), 4);
        EXPECT_EQ(restored.getItemText(2), hostile);
        EXPECT_EQ(restored.getSelectionBehaviour(), 1);
        EXPECT_EQ(restored.getAvailabilityBehaviour(), 2);
        EXPECT_EQ(dataSourceTestSelection(restored), (std::set<int> { 2 }));
        // Each run restores what the previous one wrote, so a small loss or growth would add up
        // over the runs.
        state = restored.createStateXml(true, true);
    }

    // A state written with CDATA sections by an older run still restores.
    const juce::String older = "<dataSource uri=\"u\"><availability availabilityBehaviour=\"0\"></availability>"
                               "<selection selectionBehaviour=\"0\"/><items><item><![CDATA["
                               + juce::String(dataSourceTestItem("old", true).createXml("propertySet")->toString())
                               + "]]></item></items></dataSource>";
    DataSource fromOlder("u", 0, 0);
    fromOlder.restoreState(older);
    ASSERT_EQ(fromOlder.getNumItems(), 1);
    EXPECT_EQ(fromOlder.getItemText(0), "old");
    // Text that does not parse as XML leaves the source as it was, with the item restored before.
    fromOlder.restoreState("not xml <");
    EXPECT_EQ(fromOlder.getNumItems(), 1);
}

// Goes through two program runs in one test. In the first, a placeholder gives way to a real
// source, whose state is saved. In the second, a new registry and a new source with the same URI
// get that state back.
TEST_F(DataSourceTest, RegistryHandsPlaceholderListenersOverAndSavesStatesToTheSettingsFile)
{
    auto& registry = DataSourceRegistry::getInstance();
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("tarvelion-datasources-" + juce::String(::getpid()));
    // Clears away what an earlier process with the same id may have left behind.
    folder.deleteRecursively();
    ASSERT_TRUE(folder.createDirectory());
    const juce::File settingsPath = folder.getChildFile("settings");
    // Declared before the settings file that it is added to, so it is destroyed after it.
    tarvelion_engine::TarvelionSettingsProvider provider;
    auto settings = std::make_unique<settings::SettingsFile>(juce::PropertySet(), settingsPath);
    settings->addProvider(provider);
    registry.setSettingsStore(settings.get(), tarvelion_engine::settingIds::ormolayDataSourcesSettings);

    const juce::String uri = "data://test/effects";
    // An unknown URI yields a placeholder, and asking again yields the same one, so listeners can
    // attach before the real source exists.
    auto* placeholder = registry.getDataSource(uri);
    EXPECT_EQ(registry.getDataSource(uri), placeholder);
    RecordingDataSourceListener listener;
    placeholder->addListener(&listener);

    DataSource effects(uri, 0, 0);
    effects.setPersistent(true);
    dataSourceTestFill(effects, 2);
    ASSERT_TRUE(registry.registerDataSource(&effects, false));
    DataSource again(uri, 0, 0);
    // A URI has one registered source at a time: the second is refused and the first stays.
    EXPECT_FALSE(registry.registerDataSource(&again, false));
    EXPECT_EQ(registry.getDataSource(uri), &effects);
    // The message loop is not pumped after registering, so the handover is reported directly, with
    // "replaced" before "changed".
    EXPECT_EQ(listener.calls, (std::vector<std::string> { "replaced", "changed" }));
    EXPECT_EQ(listener.replacedBy, &effects);
    EXPECT_EQ(listener.getDataSource(), &effects);
    EXPECT_EQ(placeholder->getNumListeners(), 0);

    effects.addItem(dataSourceTestItem("mine ]]> \"<&", true), false);
    effects.setSelected(2, true, false);
    // The order matters: saveStates passes the states to the settings, and saveNow then writes the
    // file that is examined below.
    registry.saveStates();
    settings->saveNow();

    // The setting's value is a document of its own: the settings file keeps such a value as the
    // element itself inside its entry.
    const juce::String query = "xmllint --xpath \"name(/PROPERTIES/VALUE[@name='Ormolay DataSources Settings']/*)\" "
                               + settingsPath.getFullPathName().quoted('\'');
    const auto root = juce::String(tarvelion::test::runAndRead(query.toStdString())).trim().toStdString();
    EXPECT_EQ(root, "ormolayDatasourceSettings");

    // A later run: the saved state comes back when the source registers.
    registry.unregisterDataSource(&effects);
    // The old placeholder was kept while the real source was registered, and now stands in for the
    // URI again.
    EXPECT_EQ(registry.getDataSource(uri), placeholder);
    effects.removeListener(&listener);
    // Stands for the end of the first run. The registry reference and the placeholder pointer must
    // not be used after this.
    DataSourceRegistry::deleteInstance();
    auto& next = DataSourceRegistry::getInstance();
    next.setSettingsStore(settings.get(), tarvelion_engine::settingIds::ormolayDataSourcesSettings);
    DataSource restarted(uri, 0, 0);
    restarted.setPersistent(true);
    // The source's own items go in before it registers, because registering adds the saved ones:
    // two plus one makes three.
    dataSourceTestFill(restarted, 2);
    ASSERT_TRUE(next.registerDataSource(&restarted, false));
    ASSERT_EQ(restarted.getNumItems(), 3);
    EXPECT_EQ(restarted.getItemText(2), "mine ]]> \"<&");
    EXPECT_EQ(restarted.getFirstSelectedIndex(), 2);
    next.unregisterDataSource(&restarted);
    // The registry holds a plain pointer to the settings, so it is deleted first; the folder goes
    // once the settings file object is gone.
    DataSourceRegistry::deleteInstance();
    settings.reset();
    folder.deleteRecursively();
}

// Constructing the registrar is enough to make the font source available by URI. The number of
// fonts depends on the machine, so it is compared with JUCE's own list, and a system without fonts
// passes too.
TEST_F(DataSourceTest, FontsSourceListsTheSystemTypefaces)
{
    DataSourceRegistrar registrar;
    auto* fonts = DataSourceRegistry::getInstance().getDataSource("data://system/fonts");
    EXPECT_EQ(fonts, &registrar.getFonts());
    EXPECT_EQ(fonts->getNumItems(), juce::Font::findAllTypefaceNames().size());
    if (fonts->getNumItems() > 0)
        EXPECT_EQ(fonts->getFirstSelectedIndex(), 0);
}

TEST_F(DataSourceTest, VirtualSourceCombinesMembersBehindHeaderRows)
{
    DataSource first("data://test/first", 0, 0), second("data://test/second", 0, 3);
    dataSourceTestFill(first, 2, "a");
    dataSourceTestFill(second, 3, "b");
    second.setHeaderText("Second");
    second.setItemEnabled(0, false);
    // The URI of a virtual source is the list of its members' URIs, joined by commas.
    VirtualDataSource combined("data://test/first,data://test/second");
    combined.addDataSource(&first, false);
    combined.addDataSource(&second, false);

    EXPECT_EQ(combined.getNumItems(), 7);
    // Each member takes a header row and its items, so 1 + 2 and 1 + 3 make 7 rows. A member
    // without a header text shows "---", and so does row 7, one past the end.
    const char* rows[] = { "---", "a0", "a1", ">>>Second", "b0", "b1", "b2", "---" };
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(combined.getItem(row).getValue("default"), rows[row]) << row;
    // Row 3 is the header of the second member, and headers cannot be selected.
    EXPECT_FALSE(combined.setSelected(3, true, true));
    RecordingDataSourceListener listener, memberListener;
    combined.addListener(&listener);
    second.addListener(&memberListener);
    // Rows 0 to 2 belong to the first member and row 3 is a header, so row 5 is position 5 - 4 = 1
    // of the second member.
    EXPECT_TRUE(combined.setSelected(5, true, true));
    EXPECT_TRUE(second.isSelected(1));
    EXPECT_EQ(combined.getFirstSelectedIndex(), 5);
    EXPECT_EQ(dataSourceTestSelection(combined), (std::set<int> { 5 }));
    // Row 4 is "b0", which was disabled in the member itself; the combined source passes that on.
    EXPECT_FALSE(combined.isItemAvailable(4));
    EXPECT_TRUE(combined.isItemAvailable(5));
    EXPECT_FALSE(combined.isItemAvailable(-1));
    EXPECT_EQ(combined.indexOfText("a1"), 2);
    EXPECT_EQ(combined.indexOfText("none"), -1);
    // Holds although both members were built with selection behaviour 0.
    EXPECT_TRUE(combined.isMultiSelection());
    // One selection through the combined source has to reach the listeners on both levels, its own
    // and the member's.
    EXPECT_TRUE(test::pumpUntil([&] {
        auto has = [](const auto& calls) { return std::find(calls.begin(), calls.end(), "selection") != calls.end(); };
        return has(listener.calls) && has(memberListener.calls);
    }));
    second.removeListener(&memberListener);
    combined.removeListener(&listener);
    combined.removeAllDataSources();
}

TEST_F(DataSourceTest, VirtualSourceFollowsItsMembersUriAcrossReplacement)
{
    auto& registry = DataSourceRegistry::getInstance();
    VirtualDataSource combined("data://test/a,data://test/b");
    auto member = std::make_unique<DataSource>("data://test/a", 0, 0);
    dataSourceTestFill(*member, 2);
    ASSERT_TRUE(registry.registerDataSource(member.get(), false));
    combined.addDataSource(member.get(), false);
    combined.addDataSource(registry.getDataSource("data://test/b"), false); // a placeholder
    // The placeholder has no items but still takes a header row: 1 + 2 + 1 = 4.
    EXPECT_EQ(combined.getNumItems(), 4);

    // Unregistered and deleted: its URI's placeholder stands in, until a source registers again.
    registry.unregisterDataSource(member.get());
    member.reset();
    ASSERT_EQ(combined.getNumDataSources(), 2);
    // Both members are empty placeholders now, so only their two header rows are left.
    EXPECT_EQ(combined.getNumItems(), 2);
    DataSource back("data://test/a", 0, 0);
    dataSourceTestFill(back, 3);
    ASSERT_TRUE(registry.registerDataSource(&back, false));
    EXPECT_EQ(combined.getDataSource(0), &back);
    // The returned source gives a header and three items, the other placeholder one header: 4 + 1
    // = 5.
    EXPECT_EQ(combined.getNumItems(), 5);

    // The registry's own placeholder going with the registry is dropped.
    DataSourceRegistry::deleteInstance();
    // The source that stays belongs to the test and not to the registry, so it outlives the
    // registry.
    EXPECT_EQ(combined.getNumDataSources(), 1);
    combined.removeAllDataSources();
}
} // namespace ormolay
