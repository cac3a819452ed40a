/*
 * Drives a scrolling LayoutComponent without a layout engine and checks its bars, its padding, its
 * jumps and its animations. ScrollingFixture builds the component with one child; layChild()
 * writes the child's size as a layout pass would and has the component lay itself out, and the
 * checks then read the viewport and the live style. The test class loads script handlers whose run
 * counts tell that an animation has ended, so the animation test samples the position while it
 * pumps the message loop.
 */
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/PlaceholderComponents.h"
#include "ormolay/scripting/GuiActionManager.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
/** A scrolling component of the given size with one child whose laid-out size can change. */
struct ScrollingFixture
{
    ScrollingFixture(int width, int height, const char* overflowVisible = "true")
    {
        // Both styles end with this constructor, while the tests go on reading the component's own
        // through getStyle().
        LayoutComponentStyle style, childStyle;
        style.setProperty("overflow", "true");
        style.setProperty("overflow-visible", overflowVisible);
        style.setProperty("padding-right", "5");
        style.setProperty("padding-bottom", "5");
        scrolling = std::make_unique<LayoutComponent>(new PlaceholderWidget("block", false), &style, nullptr, true);
        // No layout pass runs here, so the displayed size is written by hand beside the bounds.
        scrolling->getDisplayedStyle().width = width;
        scrolling->getDisplayedStyle().height = height;
        scrolling->setBounds(0, 0, width, height);
        child = new LayoutComponent(new PlaceholderWidget("block", false), &childStyle, nullptr, true);
        scrolling->addAndMakeVisible(child);
    }

    /** The child as the layout pass would leave it; the component then lays itself out. */
    void layChild(int width, int height)
    {
        child->getDisplayedStyle().width = width;
        child->getDisplayedStyle().height = height;
        child->setBounds(0, 0, width, height);
        // Called directly because the component's own size has not changed, and JUCE calls
        // resized() by itself only when it does.
        scrolling->resized();
    }

    std::unique_ptr<LayoutComponent> scrolling;
    LayoutComponent* child = nullptr; // in the proxy, deleted with it
};

class LayoutComponentScrollingTest : public test::ConsoleFixture
{
protected:
    // Handlers that must not run are loaded too, so that a wrong run is counted like a right one.
    LayoutComponentScrollingTest() { test::ScriptHandlers::load({ "never", "doneX", "replaced", "back", "doneY" }); }
    ~LayoutComponentScrollingTest() override { GuiActionManager::deleteInstance(); }

    // Takes the text given to the setters, parentheses included: "doneX()", not the loaded name
    // "doneX".
    static int runsOf(const juce::String& script) { return test::ScriptHandlers::count(script); }
};
} // namespace

TEST_F(LayoutComponentScrollingTest, ABarAppearsWhenTheChildrenOutgrowTheComponentAndGivesItsPaddingBack)
{
    struct Case
    {
        int height;
        const char* overflowVisible;
        int thickness; // 0: no bar ever
    };
    const Case cases[] = { { 20, "true", 12 }, { 100, "true", 20 }, { 60, "true", 20 }, { 100, "false", 0 } };
    for (const auto& c : cases)
    {
        ScrollingFixture f(100, c.height, c.overflowVisible);
        auto& viewport = *f.scrolling->getViewport();
        const auto& style = f.scrolling->getStyle();
        f.layChild(50, c.height / 2);
        EXPECT_FALSE(viewport.isVerticalScrollBarShown()) << c.height;
        EXPECT_EQ(style.paddingRight.getValue(), 5);

        // At height 20 the child is 60 high: a bar 12 thick on the right makes that padding 5 + 12
        // = 17. The 88 left across still hold the child's 50, so no bar is needed below.
        f.layChild(50, c.height * 3);
        EXPECT_EQ(viewport.isVerticalScrollBarShown(), c.thickness > 0) << c.height;
        EXPECT_FALSE(viewport.isHorizontalScrollBarShown()) << c.height;
        EXPECT_EQ(style.paddingRight.getValue(), 5 + c.thickness) << c.height;
        EXPECT_EQ(style.paddingBottom.getValue(), 5) << c.height;
        if (c.thickness > 0)
            EXPECT_EQ(viewport.getScrollBarThickness(), c.thickness);

        f.layChild(50, c.height * 3); // still needed: nothing added twice
        EXPECT_EQ(style.paddingRight.getValue(), 5 + c.thickness) << c.height;
        // The extra padding moves from right to bottom in one pass. At height 20 the bar of 12
        // leaves 8 for a child 10 high, and still no vertical bar is expected.
        f.layChild(500, c.height / 2); // now only the width outgrows it
        EXPECT_FALSE(viewport.isVerticalScrollBarShown()) << c.height;
        EXPECT_EQ(viewport.isHorizontalScrollBarShown(), c.thickness > 0) << c.height;
        EXPECT_EQ(style.paddingRight.getValue(), 5) << c.height;
        EXPECT_EQ(style.paddingBottom.getValue(), 5 + c.thickness) << c.height;
        f.layChild(50, c.height / 2);
        EXPECT_EQ(style.paddingBottom.getValue(), 5) << c.height;
    }
}

TEST_F(LayoutComponentScrollingTest, JumpsKeepTheirFractionWhenTheContentChangesSize)
{
    ScrollingFixture f(100, 100);
    f.layChild(400, 400);
    auto& scrolling = *f.scrolling;
    EXPECT_EQ(scrolling.getProxy()->getWidth(), 400);
    scrolling.setViewportX(150, 0, {});
    scrolling.setViewportY(100, 0, {});
    EXPECT_EQ(scrolling.getViewportX(), 150);
    // The fraction is taken of the whole content, not of the distance left to scroll: 150 / 400 =
    // 0.375 and 100 / 400 = 0.25.
    EXPECT_FLOAT_EQ(scrolling.getScrollFractionX(), 0.375f);
    EXPECT_FLOAT_EQ(scrolling.getScrollFractionY(), 0.25f);

    f.layChild(800, 800); // the content doubles
    EXPECT_EQ(scrolling.getProxy()->getWidth(), 800);
    // The fractions are applied to the new size: 0.375 * 800 = 300 and 0.25 * 800 = 200.
    EXPECT_EQ(scrolling.getViewportX(), 300);
    EXPECT_EQ(scrolling.getViewportY(), 200);

    LayoutComponentStyle plainStyle;
    LayoutComponent plain(new PlaceholderWidget("block", false), &plainStyle, nullptr, true);
    EXPECT_FALSE(plain.hasViewport());
    // Without a viewport the jump is ignored and the position reads 0.
    plain.setViewportX(10, 0, {});
    EXPECT_EQ(plain.getViewportX(), 0);
}

TEST_F(LayoutComponentScrollingTest, AnimationsRunTheirWholeCourseAndEndExactlyOnTheTarget)
{
    ScrollingFixture f(100, 100);
    f.layChild(600, 600);
    auto& scrolling = *f.scrolling;
    scrolling.setViewportX(100, 0, {});

    scrolling.setViewportX(100, 300, "never()"); // already there: nothing, not even the script
    juce::Array<int> seen;
    scrolling.setViewportX(400, 300, "doneX()");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        seen.add(scrolling.getViewportX());
        return runsOf("doneX()") > 0;
    }));
    EXPECT_EQ(scrolling.getViewportX(), 400);
    EXPECT_EQ(scrolling.getViewportY(), 0);
    // Equal neighbours are allowed, as the loop may sample twice between two steps.
    for (int index = 1; index < seen.size(); ++index)
        EXPECT_GE(seen[index], seen[index - 1]) << "moves one way only";
    EXPECT_GE(seen.getFirst(), 100);

    // Replacing a running animation: the new one takes its own full time from where the view is.
    scrolling.setViewportX(100, 0, {});
    scrolling.setViewportX(400, 600, "replaced()");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return scrolling.getViewportX() > 150; }));
    // Read before the new animation starts, so the time measured can only be longer than its 300
    // ms.
    const auto replacedAt = juce::Time::getMillisecondCounterHiRes();
    // The furthest point the way back may show; nothing pumps messages before the call below, so
    // the view is still here when it starts.
    const int from = scrolling.getViewportX();
    seen.clearQuick();
    scrolling.setViewportX(100, 300, "back()");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        seen.add(scrolling.getViewportX());
        return runsOf("back()") > 0;
    }));
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - replacedAt, 300.0) << "no time inherited";
    EXPECT_EQ(scrolling.getViewportX(), 100);
    for (const int x : seen)
        EXPECT_TRUE(x >= 100 && x <= from) << x;

    // The vertical axis moves alike and leaves x alone.
    seen.clearQuick();
    scrolling.setViewportY(300, 300, "doneY()");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        seen.add(scrolling.getViewportY());
        return runsOf("doneY()") > 0;
    }));
    EXPECT_EQ(scrolling.getViewportY(), 300);
    EXPECT_EQ(scrolling.getViewportX(), 100);
    EXPECT_GT(seen.size(), 1);
    tarvelion::test::pump(150); // two more periods: a timer left running would run a script again
    EXPECT_EQ(runsOf("doneX()"), 1);
    EXPECT_EQ(runsOf("back()"), 1);
    EXPECT_EQ(runsOf("doneY()"), 1);
    EXPECT_EQ(runsOf("never()"), 0);
    // A replaced animation drops its script with it.
    EXPECT_EQ(runsOf("replaced()"), 0);
}
} // namespace ormolay
