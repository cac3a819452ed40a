/*
 * Checks a window's layout, dragging, activation and centring against a real X server. The fixture
 * shows a 400x300 window at 100,100 around a content component that the fixture keeps owning, and
 * expected positions are worked out from the window's current border and title bar height. Layout
 * is read straight after a call, while activation depends on the server and is polled. Drags are
 * sent by xdotool as pointer input, so they take the same path as a user's mouse.
 */
#include "plinth/tests/MessageLoopSupport.h"
#include "plinth/windows/Window.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

using plinth::test::pump;
using plinth::test::pumpUntil;
using tarvelion::test::runXdotool;
using tarvelion::test::xGeometryOf;
using tarvelion::test::xWindowOf;

namespace
{
struct OneMenu : juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override { return { "File" }; }
    juce::PopupMenu getMenuForIndex(int, const juce::String&) override { return {}; }
    void menuItemSelected(int, int) override {}
};

class WindowTest : public ::testing::Test
{
protected:
    // Pointer drags and the active window: windows of other test processes must not interfere.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        window.setContentNonOwned(&content, false);
        window.setBounds(100, 100, 400, 300);
        window.setVisible(true);
        ASSERT_TRUE(pumpUntil([&] { return window.isShowing(); }));
    }

    int border() { return window.getBorderThickness().getTop(); }

    juce::ScopedJuceInitialiser_GUI gui;
    plinth::Window window { "Window under test", juce::Colours::black, juce::DocumentWindow::allButtons, true };
    juce::Component content;
};
} // namespace

TEST_F(WindowTest, TheSideComponentSitsAtTheEndOfTheMenuBarRow)
{
    OneMenu menu;
    window.setMenuBar(&menu, 24);
    const int top = border() + window.getTitleBarHeight();
    EXPECT_EQ(content.getY(), top + 24) << "below the menu bar";

    auto* side = new juce::Component();
    window.setMenuBarSideComponent(side, 0, 0);
    // Zero width and height ask for the defaults: 100 wide and as high as the 24-high menu bar,
    // which gives up those 100.
    EXPECT_EQ(side->getBounds(), juce::Rectangle<int>(400 - border() - 100, top, 100, 24));
    EXPECT_EQ(window.getMenuBarComponent()->getWidth(), 400 - 2 * border() - 100);

    window.setMenuBarSideComponent(side, 0, 0); // the same one: nothing changes
    EXPECT_EQ(window.getMenuBarSideComponent(), side);

    // 30 beats the menu bar's 24, so the content moves down by 6 and comes back once the side
    // component is removed.
    window.setMenuBarSideComponent(new juce::Component(), 30, 30);
    EXPECT_EQ(content.getY(), top + 30) << "below the taller of the menu bar and the side component";
    window.setMenuBarSideComponent(nullptr, 0, 0);
    EXPECT_EQ(content.getY(), top + 24);
    // The menu is local to this test and dies before the window, so the window has to let go of it
    // here.
    window.setMenuBar(nullptr);
}

TEST_F(WindowTest, DraggingInsideNeverMovesIt)
{
    const auto where = xGeometryOf(xWindowOf(window));
    ASSERT_EQ(where, "400x300+100+100");
    const auto titleBar = window.getScreenPosition() + juce::Point<int>(150, window.getTitleBarHeight() / 2 + 1);
    const auto inside = content.getScreenBounds().getCentre();
    for (const auto start : { titleBar, inside })
    {
        // Press, move and release are sent apart with pumping between them, so the window handles
        // the held button before the pointer travels.
        runXdotool({ "mousemove", juce::String(start.x), juce::String(start.y), "mousedown", "1" });
        pump(30);
        runXdotool({ "mousemove", juce::String(start.x + 80), juce::String(start.y + 60) });
        pump(30);
        runXdotool({ "mousemove", juce::String(start.x + 120), juce::String(start.y + 90), "mouseup", "1" });
        pump(60);
        EXPECT_EQ(xGeometryOf(xWindowOf(window)), where);
    }
}

TEST_F(WindowTest, DeactivatingDisablesTheSideComponent)
{
    auto* side = new juce::Component();
    window.setMenuBarSideComponent(side, 50, 20);
    window.toFront(true);
    ASSERT_TRUE(pumpUntil([&] { return window.isActiveWindow(); }));
    EXPECT_TRUE(side->isEnabled());

    plinth::Window other("Other", juce::Colours::grey, juce::DocumentWindow::closeButton, true);
    // Starts at x 520, right of the first window's edge at 500, so the two don't overlap.
    other.setBounds(520, 100, 200, 150);
    other.setVisible(true);
    other.toFront(true);
    EXPECT_TRUE(pumpUntil([&] { return !window.isActiveWindow(); }));
    EXPECT_FALSE(side->isEnabled());

    window.toFront(true);
    EXPECT_TRUE(pumpUntil([&] { return side->isEnabled(); }));
}

TEST_F(WindowTest, DialogsCentreOverTheMainWindow)
{
    EXPECT_FALSE(plinth::centreAroundMainWindow(&window)) << "the main window itself";
    EXPECT_EQ(window.getBounds(), juce::Rectangle<int>(100, 100, 400, 300));

    plinth::Window dialog("Dialog", juce::Colours::grey, juce::DocumentWindow::closeButton, true);
    dialog.setBounds(0, 0, 200, 100);
    EXPECT_TRUE(plinth::centreAroundMainWindow(&dialog));
    // Centred over 400x300 at 100,100: 100 + (400 - 200) / 2 = 200 across and 100 + (300 - 100) /
    // 2 = 200 down.
    EXPECT_EQ(dialog.getBounds(), juce::Rectangle<int>(200, 200, 200, 100));
}
