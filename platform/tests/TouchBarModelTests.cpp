/*
 * Builds a responder chain by hand and checks which touch bar a window shows as responders are
 * unlinked, then lays out and renders a view with a progress bar pinned inside it. A window keeps
 * the bar it found, so the first test clears it with setTouchBar(nullptr) before expecting a new
 * search. Windows outlive the test while its responders are locals, so the chain is emptied before
 * the end.
 */
#include "platform/touchbar/TouchBar.h"
#include "platform/touchbar/TouchBarItems.h"

#include <gtest/gtest.h>

namespace platform::touchbar
{
namespace
{
/** A responder with a touch bar of its own. */
struct PageResponder : Responder
{
    TouchBar* makeTouchBar() override { return &touchBar; }
    TouchBar touchBar;
};
} // namespace

TEST(TouchBarModel, TheWindowShowsTheFirstTouchBarOfItsChainAndUnlinksAPageWhereverItIs)
{
    // Only the address matters: it is the key of the window table and is never read through.
    int view = 0;
    auto& window = Window::forNativeView(&view);
    EXPECT_EQ(Window::find(&view), &window);
    EXPECT_EQ(window.getTouchBar(), nullptr);

    PageResponder first, second, third;
    // Makes no touch bar, so the search has to pass over it to reach second.
    Responder plain;
    // window -> third -> plain -> second -> first
    first.setNextResponder(nullptr);
    second.setNextResponder(&first);
    plain.setNextResponder(&second);
    third.setNextResponder(&plain);
    window.setNextResponder(&third);
    EXPECT_EQ(window.getTouchBar(), &third.touchBar);

    // Taken from the middle, the pages behind it stay in the chain.
    window.removeFromResponderChain(third);
    EXPECT_EQ(third.getNextResponder(), nullptr);
    // Unlinking leaves the bar already shown in place; without this the window would still return
    // third's.
    window.setTouchBar(nullptr);
    EXPECT_EQ(window.getTouchBar(), &second.touchBar);
    window.removeFromResponderChain(second);
    EXPECT_TRUE(window.isInResponderChain(first));
    EXPECT_TRUE(window.isInResponderChain(plain));
    EXPECT_FALSE(window.isInResponderChain(second));
    window.setTouchBar(nullptr);
    EXPECT_EQ(window.getTouchBar(), &first.touchBar);
    window.removeFromResponderChain(plain);
    window.removeFromResponderChain(first);
    window.setTouchBar(nullptr);
    EXPECT_EQ(window.getNextResponder(), nullptr);
    EXPECT_EQ(window.getTouchBar(), nullptr);
    EXPECT_EQ(&Window::forNativeView(&view), &window);
}

TEST(TouchBarModel, ASubviewPinnedByConstraintsFollowsItsSuperviewAndTheFlatBarFillsItsFraction)
{
    View button;
    auto* bar = static_cast<FlatProgressBar*>(button.addSubview(std::make_unique<FlatProgressBar>()));
    for (const auto& [edge, constant] : { std::pair { View::Edge::leading, 4.0 },
                                          { View::Edge::trailing, -4.0 },
                                          { View::Edge::top, 4.0 },
                                          { View::Edge::bottom, -4.0 } })
        button.addConstraint({ bar, edge, 1.0, constant });
    // The frame is relative to the superview, so the button's own 10, 10 plays no part: 108 - 4 -
    // 4 = 100 wide, 38 - 4 - 4 = 30 high.
    button.setFrame({ 10.0f, 10.0f, 108.0f, 38.0f });
    EXPECT_EQ(bar->getFrame(), juce::Rectangle<float>(4.0f, 4.0f, 100.0f, 30.0f));

    bar->setProgressColour(juce::Colours::red);
    bar->setEmptyColour(juce::Colours::lightgrey);
    bar->setMinValue(0.0);
    bar->setMaxValue(100.0);
    bar->setDoubleValue(25.0);
    const auto image = button.render();
    ASSERT_EQ(image.getWidth(), 108);
    // 25 of 0..100 fills 25 of the bar's 100 pixels, x 4 to 29 in the image: 14 lies inside the
    // fill, 34 beyond it.
    EXPECT_EQ(image.getPixelAt(4 + 10, 20), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(4 + 30, 20), juce::Colours::lightgrey);
}
} // namespace platform::touchbar
