/*
 * Checks a width range made of a smallest, a largest and a preferred width, where -1 stands for a
 * missing limit. The early tests cover the value alone: how constructors and setters keep the
 * preferred width within the limits, and how widths are accepted, constrained and counted. The
 * later ones hand the range to a JUCE table header and read back the column's width, limits and
 * resizability.
 */
#include "foundation/slyde/DrawnSize.h"

#include <climits>
#include <gtest/gtest.h>

using slyde::DrawnSize;

namespace
{
// Takes the preferred width last, whereas the three-argument constructor takes it in the middle:
// DrawnSize(10, 12, 30) is expected as 10, 30, 12.
void expectSize(const DrawnSize& size, int smallest, int largest, int preferred)
{
    EXPECT_EQ(size.getSmallest(), smallest);
    EXPECT_EQ(size.getLargest(), largest);
    EXPECT_EQ(size.getPreferred(), preferred);
}
} // namespace

TEST(DrawnSize, ConstructorsPlacePreferredBetweenLimits)
{
    expectSize(DrawnSize(), -1, -1, 0);
    expectSize(DrawnSize(7), 7, 7, 7);
    // With two limits the preferred width is their midpoint, rounded down: 10 and 21 give 31 / 2 =
    // 15.
    expectSize(DrawnSize(10, 20), 10, 20, 15);
    expectSize(DrawnSize(10, 21), 10, 21, 15);
    expectSize(DrawnSize(10, 12, 30), 10, 30, 12);
    EXPECT_TRUE(DrawnSize().isEmpty());
    EXPECT_FALSE(DrawnSize().hasSmallest());
    // 0 is a real limit; only a missing one fails this test.
    EXPECT_TRUE(DrawnSize(0).hasSmallest());
}

TEST(DrawnSize, SettersKeepPreferredInsideLimits)
{
    DrawnSize size(10, 15, 20);
    // The preferred width wins over the limits here: 5 lies below 10, so the smallest width drops
    // to 5.
    size.setPreferred(5);
    expectSize(size, 5, 20, 5);

    size = DrawnSize(10, 15, 20);
    size.setPreferred(30);
    expectSize(size, 10, 30, 30);

    size = DrawnSize(0, 25, 30);
    // Here the limits win instead: a preferred 25 is pulled down to 20, and in the next case 5 is
    // pulled up to 10.
    size.setLimits(10, 20);
    expectSize(size, 10, 20, 20);
    size = DrawnSize(0, 5, 30);
    size.setLimits(10, 20);
    expectSize(size, 10, 20, 10);

    size = DrawnSize(10, 15, 20);
    size.setSmallest(25); // drags the upper limit along
    expectSize(size, 25, 25, 25);
    size = DrawnSize(10, 15, 20);
    size.setLargest(5); // drags the lower limit along
    expectSize(size, 5, 5, 5);

    size = DrawnSize(10, 15, 20);
    // Including a width stretches the limits only; the preferred 15 stays.
    size.include(40);
    size.include(3);
    expectSize(size, 3, 40, 15);

    size = DrawnSize(10, 15, 20);
    // Each of the three results is the larger of its pair: 10 over 5, 30 over 20, 15 over 12.
    size.merge(DrawnSize(5, 12, 30));
    expectSize(size, 10, 30, 15);
}

TEST(DrawnSize, AcceptsAndConstrain)
{
    const DrawnSize none;
    const DrawnSize onlyLargest(-1, 10, 50);
    const DrawnSize onlySmallest(10, 15, -1);
    const DrawnSize both(10, 15, 50);

    EXPECT_TRUE(none.accepts(-5));
    EXPECT_TRUE(onlyLargest.accepts(50));
    EXPECT_FALSE(onlyLargest.accepts(51));
    EXPECT_FALSE(onlySmallest.accepts(9));
    EXPECT_TRUE(onlySmallest.accepts(INT_MAX));
    EXPECT_TRUE(both.accepts(10));
    EXPECT_FALSE(both.accepts(51));

    EXPECT_EQ(none.constrain(-3), -3);
    // Without a lower limit a negative width still becomes 0 once there is an upper one; the size
    // with no limits returns -3 untouched.
    EXPECT_EQ(onlyLargest.constrain(-3), 0);
    EXPECT_EQ(onlyLargest.constrain(70), 50);
    EXPECT_EQ(onlySmallest.constrain(3), 10);
    EXPECT_EQ(onlySmallest.constrain(300), 300);
    EXPECT_EQ(both.constrain(3), 10);
    EXPECT_EQ(both.constrain(70), 50);
    EXPECT_EQ(both.constrain(30), 30);
}

TEST(DrawnSize, NumberOfWidths)
{
    struct Case
    {
        DrawnSize size;
        int64_t widths;
        bool variable;
    };
    // Both limits count, so 10 to 12 makes 3 widths. A missing upper limit counts as INT_MAX: from
    // 10 that is 2^31 - 10. With neither limit the count is 1, yet the size is variable, so
    // variability can't be read from the count alone. A preferred width of 0 gives no widths, even
    // with limits 10 and 20.
    const Case cases[] = {
        { DrawnSize(), 0, false },
        { DrawnSize(10, 0, 20), 0, false },
        { DrawnSize(-1, 5, -1), 1, true },
        { DrawnSize(-1, 5, 40), 40, true },
        { DrawnSize(10, 11, 12), 3, true },
        { DrawnSize(10, 11, -1), (int64_t { 1 } << 31) - 10, true },
        // Lower limit 0 and no upper limit: 2^31 widths, past the 32-bit range, still variable.
        { DrawnSize(0, 5, -1), int64_t { 1 } << 31, true },
        { DrawnSize(0, 5, INT_MAX), int64_t { 1 } << 31, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size.getSmallest() << " " << c.size.getPreferred() << " "
                                        << c.size.getLargest());
        EXPECT_EQ(c.size.getNumWidths(), c.widths);
        EXPECT_EQ(c.size.isVariable(), c.variable);
        EXPECT_NE(c.size.isFixed(), c.variable);
    }
}

namespace
{
// A header is a component: it needs the message manager.
class DrawnSizeColumn : public testing::Test
{
    // Built before each test body and destroyed after it, so it outlives the headers, which are
    // locals of the body.
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(DrawnSizeColumn, TakesWidthAndLimits)
{
    juce::TableHeaderComponent header;
    DrawnSize(10, 20).addTableColumn(header, "limited", 1, juce::TableHeaderComponent::defaultFlags);
    DrawnSize(-1, 30, -1).addTableColumn(header, "open", 2, juce::TableHeaderComponent::defaultFlags);

    // Names and widths are looked up by column id, which starts at 1 here; getColumnIdOfIndex
    // takes a zero-based position.
    ASSERT_EQ(header.getNumColumns(true), 2);
    EXPECT_EQ(header.getColumnName(1), "limited");
    EXPECT_EQ(header.getColumnIdOfIndex(1, true), 2); // appended
    // The column starts at its preferred width, the midpoint of 10 and 20; the later calls are
    // held to those limits.
    EXPECT_EQ(header.getColumnWidth(1), 15);
    header.setColumnWidth(1, 100);
    EXPECT_EQ(header.getColumnWidth(1), 20);
    header.setColumnWidth(1, 1);
    EXPECT_EQ(header.getColumnWidth(1), 10);
    header.setColumnWidth(2, 5000); // -1: no limit
    EXPECT_EQ(header.getColumnWidth(2), 5000);

    // Nothing to draw (no preferred width, or a single width of 0): the narrowest column, 1 pixel.
    DrawnSize().addTableColumn(header, "empty", 3, juce::TableHeaderComponent::defaultFlags);
    DrawnSize(0).addTableColumn(header, "zero", 4, juce::TableHeaderComponent::defaultFlags);
    ASSERT_EQ(header.getNumColumns(true), 4);
    EXPECT_EQ(header.getColumnWidth(3), 1);
    EXPECT_EQ(header.getColumnWidth(4), 1);
}

namespace
{
// Adds one column from the size and drags its right edge 10 pixels to the right, as a user
// would; answers whether the column got wider.
bool resizesByDragging(const DrawnSize& size)
{
    juce::TableHeaderComponent header;
    header.setBounds(0, 0, 1000, 20);
    // Resizing is always asked for, so a column that refuses the drag does so because of its size.
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    size.addTableColumn(header, "column", 1, flags);
    const int before = header.getColumnWidth(1);

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // The only column starts at x = 0, so its width is also the position of its right edge, where
    // the drag must begin.
    const juce::Point<float> down(static_cast<float>(before), 10.0f);
    // The last argument marks the mouse as moved since the press; the header ignores a drag event
    // that still counts as a click.
    const juce::MouseEvent drag(source, down + juce::Point<float>(10.0f, 0.0f), juce::ModifierKeys::leftButtonModifier,
                                1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &header, &header, now, down, now, 1, true);
    header.mouseDown(drag.withNewPosition(down));
    header.mouseDrag(drag);
    header.mouseUp(drag);
    // A size already at its upper limit would answer false too, so a case meant to resize needs
    // room above its preferred width.
    return header.getColumnWidth(1) > before;
}
} // namespace

TEST_F(DrawnSizeColumn, IsResizableOnlyWhenVariable)
{
    // Starts at 25 and is dragged to 35, still below the limit of 40.
    EXPECT_TRUE(resizesByDragging(DrawnSize(10, 40)));
    // Lower limit 0 and no upper limit: every width is acceptable, so the column stays resizable.
    EXPECT_TRUE(resizesByDragging(DrawnSize(0, 40, -1)));
    // Nothing to draw: the column is added, but cannot be resized.
    EXPECT_FALSE(resizesByDragging(DrawnSize()));
}
