// The debug overlay's search for the component under the pointer.
#include "ormolay/tools/DebugBodyProxyComponent.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

namespace ormolay
{
TEST(DebugOverlayTest, TheSearchFindsTheDeepestVisibleComponentTopmostFirst)
{
    juce::Component root, left, nested, hidden, over, turned;
    root.setBounds(0, 0, 200, 100);
    root.setVisible(true);
    for (auto* child : { &left, &hidden, &over, &turned })
        root.addAndMakeVisible(child);
    left.setBounds(10, 10, 80, 80);
    left.addAndMakeVisible(nested);
    nested.setBounds(20, 20, 10, 10); // (30, 30) to (40, 40) in the root
    hidden.setBounds(100, 0, 50, 50);
    hidden.setVisible(false);
    over.setBounds(60, 60, 40, 40); // above the end of left (added later)
    turned.setBounds(0, 0, 20, 20);
    // Moved 150 px to the right by a transform: the search takes the inverse.
    turned.setTransform(juce::AffineTransform::translation(150.0f, 60.0f));

    struct Case
    {
        juce::Point<int> point;
        juce::Component* found;
    };
    const Case cases[] = {
        { { 35, 35 }, &nested },  { { 30, 30 }, &nested },
        { { 40, 40 }, &left },                            // the right and bottom edges are outside
        { { 70, 70 }, &over },    { { 120, 20 }, &root }, // hidden: its parent
        { { 155, 65 }, &turned }, { { 5, 5 }, &root },    // the transform's old place is empty
        { { -1, 5 }, nullptr },   { { 200, 5 }, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugOverlayComponent::findComponentAt(&root, c.point), c.found) << c.point.toString();

    root.setVisible(false);
    EXPECT_EQ(DebugOverlayComponent::findComponentAt(&root, { 35, 35 }), nullptr);
}

TEST(DebugOverlayTest, TheProxyOwnsItsChildrenAndKeepsTheOverlayOnTop)
{
    // The body is deleted by the proxy when it is still its child (ASan sees a leak otherwise).
    auto proxy = std::make_unique<DebugBodyProxyComponent>(nullptr);
    auto* body = new LayoutComponentThatIsDragAndDropContainer(nullptr, nullptr, nullptr, false);
    proxy->setBodyComponent(body);
    proxy->setSize(120, 80);
    EXPECT_EQ(body->getBounds(), juce::Rectangle<int>(0, 0, 120, 80));
    EXPECT_EQ(proxy->getOverlay().getBounds(), body->getBounds());
    EXPECT_EQ(proxy->getIndexOfChildComponent(&proxy->getOverlay()), 1) << "above the body";
    EXPECT_TRUE(body->isVisible());
    EXPECT_FALSE(proxy->getOverlay().isVisible());
    EXPECT_EQ(proxy->getOverlay().getHighlightColour(), juce::Colour(0x7f00ff00));
    proxy->setTracking(true);
    EXPECT_TRUE(proxy->getOverlay().isVisible());
    proxy.reset();
}
} // namespace ormolay
