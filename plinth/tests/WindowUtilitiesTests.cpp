/*
 * Checks the helpers around windows: the holder component that owns its content, the curves drawn
 * between two components, and the menu bar placed on the main window. Deletions are counted
 * through a reference into the test, and paths are turned into text so that a whole curve is
 * compared at once. The main window is global state, so the menu test sets it and clears it again.
 * No window is shown; bounds are set and read back directly.
 */
#include "plinth/widgets/MainWindow.h"
#include "plinth/windows/ComponentHolder.h"
#include "plinth/windows/WindowUtilities.h"

#include <gtest/gtest.h>

namespace
{
class WindowUtilitiesTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

// Counts its own destruction in an int of the test, which has to outlive the component.
struct Tracked : juce::Component
{
    explicit Tracked(int& d) : deleted(d) {}
    ~Tracked() override { ++deleted; }
    int& deleted;
};

// The start point and the three points of the one cubic segment, as text.
juce::String curvePoints(const juce::Path& path)
{
    juce::StringArray points;
    for (juce::Path::Iterator it(path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            points.add(juce::Point<float>(it.x1, it.y1).toString());
        else if (it.elementType == juce::Path::Iterator::cubicTo)
            for (const auto& p : { juce::Point<float>(it.x1, it.y1), juce::Point<float>(it.x2, it.y2),
                                   juce::Point<float>(it.x3, it.y3) })
                points.add(p.toString());
    }
    return points.joinIntoString(" / ");
}
} // namespace

TEST_F(WindowUtilitiesTest, TheHolderOwnsAndFillsWithItsContent)
{
    int deleted = 0;
    {
        plinth::ComponentHolder holder;
        holder.setSize(120, 80);
        holder.setContentComponent(new Tracked(deleted));
        EXPECT_EQ(holder.getContentComponent()->getBounds(), juce::Rectangle<int>(0, 0, 120, 80));
        holder.setContentComponent(new Tracked(deleted));
        EXPECT_EQ(deleted, 1) << "the previous content is deleted";
        holder.setSize(60, 40);
        EXPECT_EQ(holder.getContentComponent()->getBounds(), juce::Rectangle<int>(0, 0, 60, 40));
    }
    EXPECT_EQ(deleted, 2) << "the holder deletes its content";
}

TEST_F(WindowUtilitiesTest, CurvesJoinTheCentres)
{
    juce::Component parent, a, b;
    parent.addChildComponent(a);
    parent.addChildComponent(b);
    a.setBounds(0, 0, 20, 20); // centre (10, 10)
    juce::Path path;
    struct Case
    {
        juce::Rectangle<int> b;
        const char* points;
    };
    // Where the height difference dominates, the first control point is (a.x, b.y); where the
    // width dominates, it is (b.x, a.y). The first case, 90 across and 0 down, still follows the
    // former rule.
    for (const auto& c : { Case { { 90, 0, 20, 20 }, "10, 10 / 10, 10 / 100, 10 / 100, 10" },  // same height: slope 1
                           Case { { 90, 20, 20, 20 }, "10, 10 / 100, 10 / 10, 30 / 100, 30" }, // mostly horizontal
                           Case { { 20, 90, 20, 20 }, "10, 10 / 10, 100 / 30, 10 / 30, 100" } })
    {
        b.setBounds(c.b);
        // One path serves each call, so points left from the previous curve would show up in the
        // text.
        plinth::createCurveBetweenCentres(a, b, path);
        EXPECT_EQ(curvePoints(path), c.points);
    }
    b.setBounds(50, 90, 20, 20);
    plinth::createVerticalCurveBetweenCentres(a, b, path);
    // Both control points lie halfway down: (10 + 100) / 2 = 55.
    EXPECT_EQ(curvePoints(path), "10, 10 / 10, 55 / 60, 55 / 60, 100");
    parent.setBounds(30, 40, 200, 200);
    plinth::createVerticalCurveBetweenCentres(a, b, path, &b);
    // b sits at 50,90 in the parent, so each point moves by that much: 10 - 50 = -40 and 10 - 90 =
    // -80. The parent's own position cancels out.
    EXPECT_EQ(curvePoints(path), "-40, -80 / -40, -35 / 10, -35 / 10, 10") << "in the target's coordinates";
}

TEST_F(WindowUtilitiesTest, TheMainMenuBarIsTheMainWindowsOwn)
{
    struct OneMenu : juce::MenuBarModel
    {
        juce::StringArray getMenuBarNames() override { return { "File" }; }
        juce::PopupMenu getMenuForIndex(int, const juce::String&) override { return {}; }
        void menuItemSelected(int, int) override {}
    } menu;
    juce::DocumentWindow window("Main", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    plinth::setMainMenuBar(&menu); // no main window: nothing
    plinth::setMainWindow(&window);
    plinth::setMainMenuBar(&menu);
    auto* bar = dynamic_cast<juce::MenuBarComponent*>(window.getMenuBarComponent());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getModel(), &menu);
    plinth::setMainMenuBar(&menu);
    EXPECT_EQ(window.getMenuBarComponent(), bar) << "already in use: left as it is";
    plinth::clearMainMenuBar();
    EXPECT_EQ(window.getMenuBarComponent(), nullptr);
    // The window is local, so its registration is cleared before it is destroyed.
    plinth::setMainWindow(nullptr);
}
