/*
 * Loads a small skin into a real window on a private display and checks how a collapsible block
 * hands its content to a popup box, and takes it back, as the block's size changes. The fixture
 * writes the skin to a temporary folder, maps the window, loads the skin through the LayoutManager
 * singleton and waits for the layout to settle before a test body runs. The tests then resize the
 * block's holder, press its button and compare component state with colours read from screenshots.
 * State is expected to follow a resize at once, while anything that goes through the display is
 * polled with pumpUntil.
 */
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableCollapsibleComponent.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
// The fold's content wants 120 x 60; the fold starts at 200 x 100, room enough.
const char* const collapsibleSkin = R"(<application><head><style>
  <page width="400px" height="300px" background-color="ff000000"/>
  <fold x="0px" y="0px" width="200px" height="100px"/>
  <inside width="120px" height="60px" background-color="ff00ff00"/>
  <spare x="0px" y="150px" width="200px" height="100px"/>
  <more background-color="ffff0000"/>
  <box width="160px" height="100px" background-color="ff0000ff" xPositionning="right"/>
</style></head>
<body class="page">
  <collapsibleBlock id="fold" class="fold">
    <placeholderButton class="more">More</placeholderButton>
    <contentBlock class="box"><block id="inside" class="inside"/></contentBlock>
  </collapsibleBlock>
  <collapsibleBlock id="bare" class="spare"><placeholderButton class="more">Nothing</placeholderButton></collapsibleBlock>
</body></application>)";

/** The colour of one screen pixel as "#RRGGBB", read back from a screenshot by ImageMagick. */
juce::String collapsibleScreenPixel(int x, int y)
{
    // ImageMagick's txt output starts with a header line that itself holds a "#", so the text is
    // cut after "0,0:" first and then at the next "#". Keeping seven characters drops alpha
    // digits, if there are some: "#FF0000FF" becomes "#FF0000". A failed command gives an empty
    // string, which equals no colour, so a polling caller simply tries again.
    const auto command = "import -window root png:- 2>/dev/null | convert png:- -crop 1x1+" + std::to_string(x) + "+"
                         + std::to_string(y) + " txt:- 2>/dev/null";
    return juce::String(tarvelion::test::runAndRead(command))
        .fromFirstOccurrenceOf("0,0:", false, false)
        .fromFirstOccurrenceOf("#", true, false)
        .substring(0, 7);
}

class CollapsibleBlockWindowTest : public test::ConsoleFixture
{
protected:
    // Runs once ahead of the suite's tests, so the display is chosen before the first window
    // opens.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        folder.write("manifest.xml", "<manifest><name>Fold</name></manifest>");
        folder.write("application.xml", collapsibleSkin);
        // At the screen's origin and as large as the page, so skin coordinates are also screen
        // coordinates: a click at 50, 50 lands inside the fold, which starts at 0, 0.
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 400, 300);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        ASSERT_NE(manager->getBodyComponent(), nullptr);
        manager->getBodyComponent()->setBounds(0, 0, 400, 300);
        holder = test::findLayoutComponent(*manager, "fold");
        ASSERT_NE(holder, nullptr);
        fold = dynamic_cast<StylableCollapsibleComponent*>(holder->getStylableComponent());
        ASSERT_NE(fold, nullptr);
        // Showing alone is not enough: the tests take 200 px as their starting width, so the
        // styled size must have arrived too.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return fold->isShowing() && fold->getWidth() == 200; }, 30000));
    }
    void TearDown() override
    {
        // The manager goes before the window it was laid out in. The fixture's manager, holder and
        // fold pointers must not be used after this.
        LayoutManager::deleteInstance();
        window.reset();
    }

    // Declared before the window made from it, and therefore destroyed after it.
    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
    LayoutComponent* holder = nullptr;
    StylableCollapsibleComponent* fold = nullptr;
};
} // namespace

TEST_F(CollapsibleBlockWindowTest, NarrowerThanItsContentItFoldsTheContentIntoTheBox)
{
    auto* content = fold->getContent();
    auto* button = fold->getPlaceholderButton();
    auto* box = fold->getCallout();
    ASSERT_NE(content, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(box, nullptr);
    // The fold's content is the inner block itself, not a component for the contentBlock element
    // around it.
    EXPECT_EQ(test::findLayoutComponent(*manager, "inside"), content);
    EXPECT_EQ(button->getButtonText(), "More");

    // Wide enough: the content inline over the whole block, no button. (The screen waits are long: each
    // look is a screenshot, slow on a loaded machine.)
    EXPECT_TRUE(fold->isShowingContentInline());
    EXPECT_FALSE(button->isVisible());
    // Inline, the content is stretched from its own 120 x 60 to the block's size. The pixel at
    // 150, 80 lies outside 120 x 60, so it turns green only if that stretch reaches the screen.
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(0, 0, 200, 100));
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return collapsibleScreenPixel(150, 80) == "#00FF00"; }, 30000));

    // Narrower than the content's 120: the button takes the block, the content goes to the box,
    // back at the size it was laid out for; too low (60) folds it too.
    for (const auto size : { juce::Point<int>(100, 100), juce::Point<int>(200, 50) })
    {
        // Each size falls short on one axis alone: 100 is under 120 while the height of 100
        // suffices, and 50 is under 60 while the width of 200 suffices.
        holder->setSize(size.x, size.y);
        EXPECT_FALSE(fold->isShowingContentInline()) << size.toString();
        EXPECT_EQ(content->getParentComponent(), box) << size.toString();
        EXPECT_EQ(box->getContentComponent(), content);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(0, 0, size.x, size.y));
        EXPECT_EQ(content->getWidth(), 120);
        EXPECT_EQ(content->getHeight(), 60);
        // Folding moves the content into the box but does not open it; that takes a press.
        EXPECT_FALSE(box->isOpen());
        // Growing back also makes the next size start from the inline state.
        holder->setSize(200, 100);
        EXPECT_TRUE(fold->isShowingContentInline()) << size.toString();
        EXPECT_FALSE(button->isVisible());
    }

    // Folded, a press on the button opens the box beside it with the content.
    holder->setSize(100, 100);
    // The button's red must be on the screen before the click, as the content's green was at this
    // spot until the resize.
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return collapsibleScreenPixel(50, 50) == "#FF0000"; }, 30000));
    tarvelion::test::xdotool("mousemove 50 50 click 1", 200);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return box->isOpen() && content->isShowing(); }, 30000));
    EXPECT_TRUE(box->isCurrentlyModal(false));
    const auto inside = content->getScreenBounds().getCentre();
    EXPECT_GE(inside.x, 100); // the box's forced side: right of the button
    ASSERT_TRUE(
        tarvelion::test::pumpUntil([&] { return collapsibleScreenPixel(inside.x, inside.y) == "#00FF00"; }, 30000));

    // Room again while it is open: the box closes and the content is back inline.
    holder->setSize(200, 100);
    EXPECT_FALSE(box->isOpen());
    EXPECT_TRUE(fold->isShowingContentInline());
    EXPECT_TRUE(content->isShowing());
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return collapsibleScreenPixel(150, 80) == "#00FF00"; }, 30000));
}

// An element with a placeholder button but no contentBlock has neither content nor box. The button
// fills the block whatever its size, and pressing it must open nothing.
TEST_F(CollapsibleBlockWindowTest, WithoutAContentBlockTheButtonIsInert)
{
    auto* bare = dynamic_cast<StylableCollapsibleComponent*>(
        test::findLayoutComponent(*manager, "bare")->getStylableComponent());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getContent(), nullptr);
    EXPECT_EQ(bare->getCallout(), nullptr);
    ASSERT_NE(bare->getPlaceholderButton(), nullptr);
    EXPECT_TRUE(bare->getPlaceholderButton()->isVisible());
    EXPECT_EQ(bare->getPlaceholderButton()->getBounds(), bare->getLocalBounds());
    // Presses the button without the mouse; the pump after it gives a box opened by a posted
    // message time to show up as modal.
    bare->getPlaceholderButton()->setState(juce::Button::buttonDown);
    tarvelion::test::pump(50);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    bare->getPlaceholderButton()->setState(juce::Button::buttonNormal);
    // Leaving out the content block is not reported on the console either.
    EXPECT_TRUE(consoleLines().empty());
}
} // namespace ormolay
