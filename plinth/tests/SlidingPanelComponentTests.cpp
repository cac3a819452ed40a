/*
 * Checks a component that shows one of several panels by moving a strip holding them sideways.
 * Showing a panel moves the strip by whole panel widths, updates the navigation buttons and tells
 * the listeners the new index. Most tests read this state directly, while the back button is
 * tested with a real mouse click on a private display. That click and the slide after it take
 * effect through the message loop, so the test waits for conditions instead of checking at once.
 */
#include "plinth/tests/MessageLoopSupport.h"
#include "plinth/widgets/SlidingPanelComponent.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

using plinth::SlidingPanelComponent;
using plinth::test::pumpUntil;

namespace
{
struct PanelLog : SlidingPanelComponent::Listener
{
    void currentPanelChanged(int index) override { indexes.push_back(index); }
    std::vector<int> indexes;
};

class SlidingPanelTest : public ::testing::Test
{
protected:
    // The panel takes ownership of the components passed here, so the tests do not delete them.
    static void addPanels(SlidingPanelComponent& panel, int count)
    {
        for (int i = 0; i < count; ++i)
            panel.addPanel("panel " + juce::String(i), new juce::Component(), true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
};

class SlidingPanelClickTest : public SlidingPanelTest
{
protected:
    // Real pointer input: windows of other test processes must not be in the way.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }
};
} // namespace

TEST_F(SlidingPanelClickTest, BackGoesStraightToTheFirstPanel)
{
    SlidingPanelComponent panel(SlidingPanelComponent::backButtonStyle);
    panel.setBounds(20, 20, 400, 300);
    addPanels(panel, 4);
    panel.setAnimationDuration(50);
    panel.showPanel(3);
    panel.addToDesktop(0);
    panel.setVisible(true);
    // Panel 3 is in view when the strip has moved three widths of 400 to the left. The button's
    // screen position is read after this, once the window is showing.
    ASSERT_TRUE(pumpUntil([&] { return panel.isShowing() && panel.getStrip().getX() == -1200; }));
    PanelLog log;
    panel.addListener(&log);
    EXPECT_EQ(log.indexes, std::vector<int>({ 3 })) << "told the current panel at once";

    const auto back = panel.getPreviousButton()->getScreenBounds().getCentre();
    ASSERT_EQ(panel.getPreviousButton()->getButtonText(), "BACK");
    tarvelion::test::runXdotool({ "mousemove", juce::String(back.x), juce::String(back.y), "click", "1" });
    // The strip can reach 0 while the animator still holds it, so both conditions are needed for
    // the slide to be over.
    ASSERT_TRUE(pumpUntil([&] {
        return panel.getStrip().getX() == 0
               && !juce::Desktop::getInstance().getAnimator().isAnimating(&panel.getStrip());
    }));
    // One call for the whole jump: panels 2 and 1 are passed without being reported.
    EXPECT_EQ(log.indexes, std::vector<int>({ 3, 0 }));
    EXPECT_EQ(panel.getCurrentPanelIndex(), 0);
    // The log is declared after the panel and so is destroyed first; it must be removed before the
    // panel could call it again.
    panel.removeListener(&log);
}

TEST_F(SlidingPanelTest, DotsSitCentredNearTheBottom)
{
    SlidingPanelComponent panel(SlidingPanelComponent::dotsStyle);
    panel.setSize(200, 100);
    addPanels(panel, 3);
    std::vector<juce::Rectangle<int>> dots;
    for (auto* child : panel.getChildren())
        if (dynamic_cast<SlidingPanelComponent::DotButton*>(child) != nullptr)
            dots.push_back(child->getBounds());
    // Three dots of 20 take 60 of the 200, which leaves 70 on each side. They end at y 90, 10
    // above the bottom.
    EXPECT_EQ(dots,
              (std::vector<juce::Rectangle<int>> { { 70, 70, 20, 20 }, { 90, 70, 20, 20 }, { 110, 70, 20, 20 } }));
}

TEST_F(SlidingPanelTest, ArrowsAreEnabledWhereThereIsAPanelToGoTo)
{
    SlidingPanelComponent panel(SlidingPanelComponent::arrowsStyle);
    panel.setSize(300, 100);
    addPanels(panel, 3);
    auto& previous = *panel.getPreviousButton();
    auto& next = *panel.getNextButton();
    EXPECT_EQ(previous.getButtonText(), "<");
    EXPECT_EQ(next.getButtonText(), ">");
    EXPECT_FALSE(previous.isEnabled());
    EXPECT_TRUE(next.isEnabled());
    // Index 2 is the last of three panels, and going on does not wrap round to the first.
    panel.showPanel(2);
    EXPECT_TRUE(previous.isEnabled());
    EXPECT_FALSE(next.isEnabled());
    EXPECT_EQ(previous.getBounds(), juce::Rectangle<int>(0, 0, 30, 100));
    EXPECT_EQ(next.getBounds(), juce::Rectangle<int>(270, 0, 30, 100));
}

TEST_F(SlidingPanelTest, TheFirstPanelShowsAtOnceAndANameIsAddedOnce)
{
    SlidingPanelComponent panel(SlidingPanelComponent::plainStyle);
    panel.setSize(200, 100);
    PanelLog log;
    panel.addListener(&log);
    auto* first = new juce::Component();
    EXPECT_EQ(panel.addPanel("first", first, true), 0);
    // The -1 comes from adding the listener while there is no panel yet; the 0 comes from the
    // first panel, which becomes current by itself.
    EXPECT_EQ(log.indexes, std::vector<int>({ -1, 0 }));
    EXPECT_FALSE(juce::Desktop::getInstance().getAnimator().isAnimating(&panel.getStrip())) << "no slide";
    EXPECT_TRUE(first->isEnabled());

    EXPECT_EQ(panel.addPanel("second", new juce::Component(), true), 1);
    // A component refused because its name is taken stays with the caller, so the test deletes it.
    auto* spare = new juce::Component();
    EXPECT_EQ(panel.addPanel("second", spare, true), 1) << "the existing index";
    delete spare;
    EXPECT_EQ(panel.getNumPanels(), 2);
    // Adding a second panel leaves the current one in place, so no further call arrives.
    EXPECT_EQ(log.indexes.size(), 2u);
    panel.removeListener(&log);
}
