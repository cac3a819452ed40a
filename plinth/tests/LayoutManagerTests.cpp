/*
 * Checks how rows, columns and centred rows divide an area among components, empty cells and
 * nested managers, and who owns what. Most tests fill a manager, call layOut and compare the
 * bounds, which are computed only by that call and stay as they are until the next one. Managers
 * delete the managers nested in them but leave components alone unless deleteAllItems is called,
 * which is why nested managers are made with new and most components live on the stack.
 */
#include "plinth/layout/LayoutManager.h"

#include <gtest/gtest.h>

using plinth::HorizontalLayoutManager;
using plinth::HorizontallyCentredLayoutManager;
using plinth::LayoutManager;
using plinth::VerticalLayoutManager;
using Rect = juce::Rectangle<int>;

namespace
{
class LayoutManagerTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

// Counts live instances, so that ownership can be checked.
struct CountedComponent : juce::Component
{
    explicit CountedComponent(int& c) : count(c) { ++count; }
    ~CountedComponent() override { --count; }
    // Refers to a counter in the test, which has to outlive the instance.
    int& count;
};

// The same count for managers. It is a working row, so it can be nested and can hold items of its
// own.
struct CountedManager : HorizontalLayoutManager
{
    explicit CountedManager(int& c) : count(c) { ++count; }
    ~CountedManager() override { --count; }
    int& count;
};
} // namespace

TEST_F(LayoutManagerTest, RowsShareTheRestAndGiveLeftoverPixelsToTheFirstFlexibleItems)
{
    struct Case
    {
        const char* what;
        Rect area;
        int marginX, marginY, gapX;
        std::vector<int> extents; // -1 flexible
        std::vector<Rect> expected;
    };
    // In the first case 100 - 10 for margins - 20 fixed - 4 for two gaps leaves 66, or 33 for each
    // flexible item. One more pixel leaves 67, and the first flexible item gets 34. In the offset
    // case the item of extent 0 still has a gap on both sides, so the last one starts at 10 + 20 +
    // 5 + 0 + 5 = 40. In the overflow case the rest is 30 - 40 = -10; the flexible item takes that
    // negative width, and the next item starts at 25 - 10 = 15.
    const Case cases[] = {
        { "margins and a gap",
          { 0, 0, 100, 40 },
          5,
          4,
          2,
          { 20, -1, -1 },
          { { 5, 4, 20, 32 }, { 27, 4, 33, 32 }, { 62, 4, 33, 32 } } },
        { "one pixel more",
          { 0, 0, 101, 40 },
          5,
          4,
          2,
          { 20, -1, -1 },
          { { 5, 4, 20, 32 }, { 27, 4, 34, 32 }, { 63, 4, 33, 32 } } },
        { "ten pixels for three",
          { 0, 0, 10, 5 },
          0,
          0,
          0,
          { -1, -1, -1 },
          { { 0, 0, 4, 5 }, { 4, 0, 3, 5 }, { 7, 0, 3, 5 } } },
        { "offset area",
          { 10, 20, 50, 10 },
          0,
          0,
          5,
          { -1, 0, -1 },
          { { 10, 20, 20, 10 }, { 35, 20, 0, 10 }, { 40, 20, 20, 10 } } },
        { "fixed items overflow",
          { 0, 0, 30, 10 },
          0,
          0,
          0,
          { 25, -1, 15 },
          { { 0, 0, 25, 10 }, { 25, 0, -10, 10 }, { 15, 0, 15, 10 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HorizontalLayoutManager row;
        row.setMargins(c.marginX, c.marginY);
        row.setGaps(c.gapX, 0);
        for (size_t i = 0; i < c.extents.size(); ++i)
            row.addEmptyCell(static_cast<int>(i), c.extents[i]);
        row.layOut(c.area);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(row.getItemBounds(static_cast<int>(i)), c.expected[i]) << "item " << i;
    }
}

TEST_F(LayoutManagerTest, FixedExtentCountsMarginsFixedItemsAndGapsBetweenAllItems)
{
    HorizontalLayoutManager row;
    row.setMargins(5, 4);
    row.setGaps(2, 3);
    EXPECT_EQ(row.getFixedExtent(true), 10) << "empty: margins only";
    EXPECT_EQ(row.getNumFlexibleItems(), 0);
    row.layOut({ 0, 0, 100, 40 }); // nothing to do, nothing breaks

    row.addEmptyCell(1, 20);
    EXPECT_EQ(row.getFixedExtent(true), 30) << "one item: no gap";
    row.addEmptyCell(2);
    row.addEmptyCell(3, 0);
    // The flexible item adds no extent of its own, but the gaps on both sides of it count.
    EXPECT_EQ(row.getFixedExtent(true), 10 + 20 + 0 + 2 * 2);
    // Across the row's own direction the same extents are added to the vertical margins and gaps:
    // 8 + 20 + 6 = 34.
    EXPECT_EQ(row.getFixedExtent(false), 8 + 20 + 0 + 2 * 3);
    int w = 0, h = 0;
    row.getFixedSize(w, h);
    EXPECT_EQ(w, 34);
    EXPECT_EQ(h, 34);
    EXPECT_EQ(row.getNumFlexibleItems(), 1);
    EXPECT_TRUE(row.findCell(3, false).hasFixedExtent) << "an extent of 0 is fixed; only -1 is flexible";
}

TEST_F(LayoutManagerTest, ColumnsAndNestedManagersAreLaidOutDepthFirst)
{
    juce::Component a, b, c;
    // Made with new because the row takes it over and deletes it. The components above are only
    // referred to, and being declared before the row they outlive it.
    auto* column = new VerticalLayoutManager();
    column->setMargins(0, 2);
    column->setGaps(0, 4);
    column->addComponent(&b, 30);
    column->addEmptyCell(7);

    HorizontalLayoutManager row;
    row.addComponent(&a);
    row.addLayoutManager(column, 120);
    row.addComponent(&c, 10);
    // The first component gets 200 - 120 - 10 = 70, so the column starts at x = 70. Inside the
    // column, cell 7 starts at 2 + 30 + 4 = 36 and gets 100 - 4 - 30 - 4 = 62 of the height.
    row.layOut({ 0, 0, 200, 100 });

    EXPECT_EQ(a.getBounds(), Rect(0, 0, 70, 100));
    EXPECT_EQ(row.getBoundsOf(column), Rect(70, 0, 120, 100));
    EXPECT_EQ(b.getBounds(), Rect(70, 2, 120, 30));
    EXPECT_EQ(c.getBounds(), Rect(190, 0, 10, 100));
    EXPECT_EQ(row.getBoundsOf(&c), Rect(190, 0, 10, 100));

    EXPECT_EQ(row.getBoundsOfCell(7, false), Rect()) << "not at the outer level";
    EXPECT_EQ(row.getBoundsOfCell(7, true), Rect(70, 36, 120, 62));
    EXPECT_EQ(row.findCell(99, true).kind, LayoutManager::Item::noItem);
    EXPECT_EQ(row.getBoundsOf(&b), Rect()) << "look-ups of components do not search nested managers";

    // An outer cell of the same number wins over the nested one.
    row.insertEmptyCell(7, 0, 5);
    row.layOut({ 0, 0, 200, 100 });
    EXPECT_EQ(row.getBoundsOfCell(7, true), Rect(0, 0, 5, 100));
}

TEST_F(LayoutManagerTest, CentredRowStartsAtTheFloorOfHalfTheSlack)
{
    struct Case
    {
        int areaWidth, gapX;
        std::vector<int> extents;
        std::vector<int> xs;
    };
    // Half of the slack goes to the left: 101 - 40 = 61 gives 30, and 100 - 50 - 2 = 48 gives 24.
    // The negative case shows that the half is rounded down and not toward zero, since -2.5
    // becomes -3. In the last case the slack is 50 - 30 = 20, and the item after the flexible one
    // starts at the same x.
    const Case cases[] = {
        { 101, 0, { 40 }, { 30 } },
        { 100, 2, { 20, 30 }, { 24, 46 } },
        { 45, 0, { 50 }, { -3 } },                 // a slack of -5 moves the row left by 3
        { 50, 0, { 20, -1, 10 }, { 10, 30, 30 } }, // a flexible item takes no width here
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.areaWidth);
        HorizontallyCentredLayoutManager row;
        row.setGaps(c.gapX, 0);
        for (int extent : c.extents)
            row.addEmptyCell(0, extent);
        // The cells above all have number 0, so the results are read by list position and not by
        // cell number.
        row.layOut({ 0, 0, c.areaWidth, 20 });
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_EQ(row.getItemBounds(static_cast<int>(i)).getX(), c.xs[i]) << "item " << i;
    }
}

TEST_F(LayoutManagerTest, InsertAndRemoveChangeTheListButNotTheLayoutOrOwnership)
{
    int managers = 0;
    juce::Component a, b;
    HorizontalLayoutManager row;
    row.addComponent(&a, 10);
    row.insertComponent(&b, 0, 20);
    auto* nested = new CountedManager(managers);
    row.insertLayoutManager(nested, 2, 5);
    ASSERT_EQ(row.getNumItems(), 3);
    row.layOut({ 0, 0, 100, 10 });
    EXPECT_EQ(b.getBounds(), Rect(0, 0, 20, 10));
    EXPECT_EQ(a.getBounds(), Rect(20, 0, 10, 10));

    juce::Component stranger;
    // Removing a component that is not in the list changes nothing.
    row.removeComponent(&stranger);
    EXPECT_EQ(row.getNumItems(), 3);
    row.removeComponent(&b);
    EXPECT_EQ(row.getNumItems(), 2);
    // Item 0 is now the other component, still at x = 20; a new layout would move it to 0.
    EXPECT_EQ(row.getItemBounds(0), Rect(20, 0, 10, 10)) << "bounds stay until the next layOut";

    row.removeLayoutManager(nested);
    EXPECT_EQ(row.getNumItems(), 1);
    EXPECT_EQ(managers, 1) << "a removed manager goes back to the caller";
    // The row no longer knows this manager, so the caller has to delete it.
    delete nested;
    EXPECT_EQ(managers, 0);
}

TEST_F(LayoutManagerTest, ClearKeepsComponentsAndDeleteAllItemsDeletesThemRecursively)
{
    int components = 0, managers = 0;
    // Lives on the stack, so it must be out of the row before deleteAllItems runs; the call to
    // clear sees to that.
    CountedComponent kept(components);
    {
        auto row = std::make_unique<HorizontalLayoutManager>();
        row->addComponent(&kept);
        row->addLayoutManager(new CountedManager(managers));
        row->clear();
        EXPECT_EQ(row->getNumItems(), 0);
        EXPECT_EQ(components, 1);
        EXPECT_EQ(managers, 0) << "clear deletes the owned managers";

        auto* nested = new CountedManager(managers);
        nested->addComponent(new CountedComponent(components));
        row->addComponent(new CountedComponent(components));
        row->addLayoutManager(nested);
        row->addEmptyCell(3);
        // The kept component, the one in the nested manager and the one in the row.
        EXPECT_EQ(components, 3);
        row->deleteAllItems();
        EXPECT_EQ(row->getNumItems(), 0);
        EXPECT_EQ(components, 1);
        EXPECT_EQ(managers, 0);

        // Left in the row on purpose, so that only the row's destructor at the end of this block
        // can bring the count back to 0.
        row->addLayoutManager(new CountedManager(managers));
        EXPECT_EQ(managers, 1);
    }
    EXPECT_EQ(managers, 0) << "the destructor deletes owned managers";
    EXPECT_EQ(components, 1) << "and leaves components alone";
}
