// The tabbed component with add and remove buttons: its hooks, what removal deletes, the buttons'
// places for each orientation and the free end of the tab bar.
#include "plinth/widgets/ExtendableTabbedComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/** A content that counts its deletions. */
struct CountedContent : juce::Component
{
    // The counter lives outside the content, so it can still be read once the content is gone.
    explicit CountedContent(int& deletionCount) : deletions(deletionCount) {}
    ~CountedContent() override { ++deletions; }
    int& deletions;
};

struct RecordingTabs : plinth::ExtendableTabbedComponent<CountedContent>
{
    explicit RecordingTabs(juce::TabbedButtonBar::Orientation o = juce::TabbedButtonBar::TabsAtTop)
        : ExtendableTabbedComponent(o)
    {
    }
    // Supplies the content for tabs made by the button or by addNewTab. Such content is marked for
    // deletion with its tab, and the red background lets a test recognise that this colour was
    // taken over.
    void prepareNewTab(TabInfo& info) override
    {
        info.content = new CountedContent(deletions);
        info.deleteAtTabRemoval = true;
        info.colour = juce::Colours::red;
    }
    void tabAdded(CountedContent* content) override { added.push_back(content); }
    void tabRemoved(CountedContent* content) override
    {
        removed.push_back(content);
        // Captures the count at the moment of the notification. If it is still 0 here and 1 after
        // the removal, the content was alive while the hook ran.
        deletionsWhenRemoved = deletions;
    }

    int deletions = 0;
    int deletionsWhenRemoved = -1;
    std::vector<CountedContent*> added, removed;
};
} // namespace

TEST(ExtendableTabbedComponent, RemovalTakesTheCurrentOrLastTabAndDeletesOnlyWhatWasMarked)
{
    juce::ScopedJuceInitialiser_GUI gui;
    RecordingTabs tabs;
    auto& tabbed = tabs.getTabbedComponent();
    tabs.removeCurrentTab(true); // no tab: nothing
    // The hook is called even without a tab and then receives a null pointer, so an implementation
    // has to expect one.
    EXPECT_EQ(tabs.removed, std::vector<CountedContent*>({ nullptr }));
    EXPECT_EQ(tabs.deletions, 0);

    tabs.getAddButton().triggerClick();
    // triggerClick only posts the click, so the message loop has to run before the new tab exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    tabs.addNewTab();
    int keptDeletions = 0;
    CountedContent kept(keptDeletions);
    RecordingTabs::TabInfo plain;
    plain.content = &kept;
    // The content is a local variable, and plain is not marked for deletion, so removing the tab
    // must leave it alone. Passing false also skips tabAdded, which is why added holds two entries
    // for three tabs.
    tabs.addTab(plain, false);
    ASSERT_EQ(tabbed.getNumTabs(), 3);
    EXPECT_EQ(tabs.added.size(), 2u) << "only the notified additions";
    EXPECT_EQ(tabbed.getTabNames(), juce::StringArray({ "Tab 1", "Tab 2", "Tab 3" }));
    EXPECT_EQ(tabbed.getCurrentTabIndex(), 0) << "\"+\" made its new tab current";
    EXPECT_EQ(tabbed.getTabBackgroundColour(1), juce::Colours::red);
    EXPECT_EQ(tabbed.getTabBackgroundColour(2), juce::Colours::white);

    // The current tab goes: notified before its content is deleted; the others are renamed.
    auto* first = tabs.added[0];
    tabs.removeCurrentTab(true);
    // The content has been deleted by now; only the pointer values are compared.
    EXPECT_EQ(tabs.removed.back(), first);
    EXPECT_EQ(tabs.deletionsWhenRemoved, 0);
    EXPECT_EQ(tabs.deletions, 1);
    EXPECT_EQ(tabbed.getTabNames(), juce::StringArray({ "Tab 1", "Tab 2" }));

    // A content not marked for deletion survives its tab.
    tabbed.setCurrentTabIndex(1);
    // After the first removal the kept content has moved up to index 1. Passing false keeps
    // tabRemoved from being called, so removed stays at its two entries, the null pointer and the
    // first content.
    tabs.removeCurrentTab(false);
    EXPECT_EQ(keptDeletions, 0);
    EXPECT_EQ(tabbed.getNumTabs(), 1);
    EXPECT_EQ(tabs.removed.size(), 2u);
}

TEST(ExtendableTabbedComponent, TheButtonsSitAtTheFreeEndOfTheTabBar)
{
    juce::ScopedJuceInitialiser_GUI gui;
    using O = juce::TabbedButtonBar::Orientation;
    struct Case
    {
        O orientation;
        juce::Point<int> add, remove;
    };
    // With a size of 400 by 300 the two buttons take 50 pixels off the end of the bar. Along the
    // top it ends at x 350, followed by the buttons at 350 and 375; along a side it ends at y 250,
    // followed by buttons at 250 and 275. The 5 pixels centre a button of 20 across a bar 30
    // thick.
    const Case cases[] = {
        { O::TabsAtTop, { 350, 5 }, { 375, 5 } },
        { O::TabsAtBottom, { 350, 275 }, { 375, 275 } },
        { O::TabsAtLeft, { 5, 250 }, { 5, 275 } },
        { O::TabsAtRight, { 375, 250 }, { 375, 275 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        RecordingTabs tabs(c.orientation);
        tabs.setSize(400, 300);
        EXPECT_EQ(tabs.getAddButton().getBounds(), juce::Rectangle<int>(c.add.x, c.add.y, 20, 20));
        EXPECT_EQ(tabs.getRemoveButton().getBounds(), juce::Rectangle<int>(c.remove.x, c.remove.y, 20, 20));
        EXPECT_FALSE(tabs.getAddButton().isVisible());
        EXPECT_EQ(tabs.getTabbedComponent().getBounds(), tabs.getLocalBounds());
        const auto bar = tabs.getTabbedComponent().getTabbedButtonBar().getBounds();
        // Only the right-hand bar reaches x 400. The left-hand one ends at its own thickness of
        // 30, and the horizontal ones stop at 350 to leave room for the buttons.
        EXPECT_EQ(bar.getRight(), c.orientation == O::TabsAtRight ? 400 : c.orientation == O::TabsAtLeft ? 30 : 350);
        EXPECT_EQ(bar.getBottom(), c.orientation == O::TabsAtTop ? 30 : c.orientation == O::TabsAtBottom ? 300 : 250);
    }
}
