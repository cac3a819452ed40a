/*
 * Tests three helpers: handing the keyboard focus to an ancestor, walking a range of children in
 * either direction, and drawing a component scaled into an area. The focus test needs a native
 * window that really has the focus, hence the private display; the other two use components that
 * are never put on the desktop.
 */
#include "plinth/tests/MessageLoopSupport.h"
#include "plinth/widgets/ComponentUtilities.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>

using plinth::test::pumpUntil;

namespace
{
class ComponentUtilitiesTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

class FocusTest : public ComponentUtilitiesTest
{
protected:
    // These tests move the keyboard focus: windows of other test processes must not take it.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }
};

// Two plain halves make a wrong offset or scale visible at the seam between them.
struct Halves : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::red);
        g.setColour(juce::Colours::blue);
        g.fillRect(getLocalBounds().withTrimmedLeft(getWidth() / 2));
    }
};
} // namespace

TEST_F(FocusTest, GoesToTheNearestEnabledAncestorThatWantsIt)
{
    // Nested as window, a, b, c from the outside in; at first b alone does not want the focus.
    juce::Component window, a, b, c;
    window.addAndMakeVisible(a);
    a.addAndMakeVisible(b);
    b.addAndMakeVisible(c);
    for (auto* component : { &window, &a, &c })
        component->setWantsKeyboardFocus(true);
    window.setBounds(20, 20, 100, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] {
        c.grabKeyboardFocus();
        return c.hasKeyboardFocus(false);
    }));

    // Null has to be accepted.
    plinth::grabFocusOnFocusableParent(nullptr);
    plinth::grabFocusOnFocusableParent(&c);
    EXPECT_TRUE(a.hasKeyboardFocus(false)) << "c itself is not considered, b does not want it";

    b.setWantsKeyboardFocus(true);
    b.setEnabled(false);
    // Each step up now meets a different obstacle: b wants the focus but is disabled, a is enabled
    // but does not want it. The search has to go on to the window.
    a.setWantsKeyboardFocus(false);
    plinth::grabFocusOnFocusableParent(&c);
    EXPECT_TRUE(window.hasKeyboardFocus(false)) << "b is disabled, a refuses";

    a.setWantsKeyboardFocus(true);
    // a takes the focus while it still wants it; clearing the wish afterwards does not take the
    // focus away.
    a.grabKeyboardFocus();
    window.setWantsKeyboardFocus(false);
    a.setWantsKeyboardFocus(false);
    plinth::grabFocusOnFocusableParent(&b);
    EXPECT_TRUE(a.hasKeyboardFocus(false)) << "no ancestor wants it: the focus stays";
}

TEST_F(ComponentUtilitiesTest, ChildIteratorRunsForwardsAndBackwards)
{
    juce::Component parent, first, second, third;
    for (auto* child : { &first, &second, &third })
        parent.addChildComponent(child);
    const auto walk = [&](int start, int end) {
        std::vector<juce::Component*> seen;
        for (plinth::ChildComponentIterator it(parent, start, end); !it.isFinished();)
            seen.push_back(it.next());
        return seen;
    };
    // An end of -1 stands for the number of children. Forwards the end is left out: (1, 3) visits
    // children 1 and 2. Backwards the start is left out: (3, 0) visits 2, 1, 0. Equal ends visit
    // nothing.
    EXPECT_EQ(walk(0, -1), (std::vector<juce::Component*> { &first, &second, &third }));
    EXPECT_EQ(walk(1, 3), (std::vector<juce::Component*> { &second, &third }));
    EXPECT_EQ(walk(3, 0), (std::vector<juce::Component*> { &third, &second, &first }));
    EXPECT_TRUE(walk(2, 2).empty());
}

TEST_F(ComponentUtilitiesTest, SnapshotShowsTheWholeComponentWhereverItSits)
{
    juce::Component parent;
    Halves child;
    parent.setSize(100, 100);
    parent.addAndMakeVisible(child);
    // The child sits away from its parent's corner, so a snapshot that kept this offset would miss
    // the expected pixels.
    child.setBounds(30, 20, 40, 20);

    juce::Image out(juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g(out);
        // The 40 x 20 child fills the 80 x 40 area exactly at twice its size: x from 10 to 89, y
        // from 10 to 49, with the seam at x = 50.
        plinth::drawComponentSnapshot(child, g, { 10, 10, 80, 40 }, juce::RectanglePlacement::centred);
    }
    EXPECT_EQ(out.getPixelAt(5, 30).getAlpha(), 0) << "outside the area";
    EXPECT_EQ(out.getPixelAt(12, 12), juce::Colour(juce::Colours::red));
    EXPECT_EQ(out.getPixelAt(45, 48), juce::Colour(juce::Colours::red));
    EXPECT_EQ(out.getPixelAt(55, 12), juce::Colour(juce::Colours::blue));
    EXPECT_EQ(out.getPixelAt(87, 48), juce::Colour(juce::Colours::blue)) << "scaled twice to fill the area";
}
