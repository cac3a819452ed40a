/*
 * Checks that a table bound to a data source takes its columns from the keys of the first item,
 * fills cells by position and paints its selected row as expected. BoundTable sets up the pair; a
 * test adds items to the source, registers the table as listener and then reads the columns and
 * row count back or compares a snapshot. Where a test changes the items afterwards, it calls
 * dataSourceChanged itself before it looks at the table again.
 */
#include "ormolay/components/StylableTableComponent.h"

#include "control/DataSource.h"
#include "ormolay/tests/WidgetSnapshotSupport.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
juce::PropertySet itemOf(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    juce::PropertySet item;
    for (const auto& [key, value] : pairs)
        item.setValue(key, value);
    return item;
}

/** A table of 500 x 80 bound to a source, header and rows 20 pixels high. */
struct BoundTable
{
    // The inner table is set up by initialise, so that call precedes the use of getTable(). The
    // height of 80 holds the header and three rows of 20 pixels.
    BoundTable()
    {
        table.initialise({}, {}, nullptr, nullptr);
        table.getTable()->setHeaderHeight(20);
        table.getTable()->setRowHeight(20);
        table.setBounds(0, 0, 500, 80);
    }
    // Unregisters the table while both members are still alive.
    ~BoundTable() { source.removeListener(&table); }

    juce::StringArray columnNames() const
    {
        juce::StringArray names;
        auto& header = table.getTable()->getHeader();
        // Passing false counts hidden columns too, and the lookup by index has to use the same
        // value for the indices to match.
        for (int index = 0; index < header.getNumColumns(false); ++index)
            names.add(header.getColumnName(header.getColumnIdOfIndex(index, false)));
        return names;
    }

    DataSource source { "data://test/table", 0, 0 };
    StylableTableComponent table;
};

using TableComponentTest = test::ConsoleFixture;
} // namespace

TEST_F(TableComponentTest, ColumnsFollowTheFirstItemsKeysAndSurviveAnEmptySource)
{
    BoundTable bound;
    EXPECT_EQ(bound.table.getNumRows(), 0);
    for (int i = 0; i < 3; ++i)
        bound.source.addItem(itemOf({ { "name", "a" }, { "bpm", "120" }, { "key", "8A" }, { "length", "3:20" } }),
                             false);
    // The columns are checked straight after this, so registering alone has to bring the table up
    // to date.
    bound.source.addListener(&bound.table, true);
    EXPECT_EQ(bound.columnNames(), juce::StringArray({ "name", "bpm", "key", "length" }));
    auto& header = bound.table.getTable()->getHeader();
    // Column ids start at 1, as a header does not accept 0 for an id.
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(header.getColumnWidth(id), 100) << id;
    EXPECT_EQ(bound.table.getNumRows(), 3);

    // Same number of keys under other names: the columns are renamed.
    bound.source.clearItems(false);
    bound.source.addItem(itemOf({ { "title", "x" }, { "artist", "y" }, { "album", "z" }, { "year", "1999" } }), false);
    bound.table.dataSourceChanged(&bound.source);
    EXPECT_EQ(bound.columnNames(), juce::StringArray({ "title", "artist", "album", "year" }));
    EXPECT_EQ(bound.table.getNumRows(), 1);

    // With no first item there are no keys to read, so the old columns stay while the row count
    // drops to 0.
    bound.source.clearItems(false);
    bound.table.dataSourceChanged(&bound.source);
    EXPECT_EQ(bound.columnNames(), juce::StringArray({ "title", "artist", "album", "year" }));
    EXPECT_EQ(bound.table.getNumRows(), 0);
}

TEST_F(TableComponentTest, CellsShowValuesByPositionAndTheSelectedRowIsPaintedOnBlack)
{
    BoundTable bound;
    bound.source.addItem(itemOf({ { "a", "1" }, { "b", "2" }, { "c", "3" } }), false);
    bound.source.addItem(itemOf({ { "c", "z" }, { "a", "x" }, { "b", "y" } }), false); // another key order
    bound.source.addItem(itemOf({ { "a", "p" } }), false);
    bound.source.addListener(&bound.table, true);
    juce::StringArray cells;
    juce::Image scratch(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(scratch);
    // What a cell shows: the value at the column's position in the item.
    const auto cellText = [&](int row, int column) {
        // An index past the end of a string array gives an empty string, so the third column of
        // the one-value item reads as "". Ids count from 1, hence the subtraction.
        const auto values = bound.source.getItem(row).getAllProperties().getAllValues();
        return values[column - 1];
    };
    // The second item lists "c" first, so its "z" appears in the first column although that column
    // is named "a".
    EXPECT_EQ(cellText(1, 1), "z");
    EXPECT_EQ(cellText(2, 3), "");
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column <= 3; ++column)
            bound.table.paintCell(g, row, column, 10, 10, false); // in range or not, never out of bounds

    // Selected before the snapshot is taken, so that the picture includes the selected row's
    // colours.
    bound.table.getTable()->selectRow(1);
    test::WidgetSnapshots snapshots;
    snapshots.add("table", "table.png", test::WidgetSnapshots::snapshotOf(bound.table), "20 20 3 1");
    snapshots.check();
}
} // namespace ormolay
