#include "ormolay/components/StylableCalloutBox.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/IsolatedRun.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <memory>

namespace ormolay
{
namespace
{
const juce::Rectangle<int> screen(0, 0, 1440, 900);

// The toolkit keeps the first display it meets, and the other window suites of this binary use
// smaller ones: each test runs in a process of its own, on a 1440 x 900 display of its own.
tarvelion::test::Isolation ownScreen()
{
    tarvelion::test::Isolation isolation;
    isolation.display = std::make_pair(1440, 900);
    return isolation;
}

LayoutComponentStyle styleOf(std::initializer_list<std::pair<const char*, const char*>> properties)
{
    LayoutComponentStyle style;
    for (const auto& [name, value] : properties)
        style.setProperty(name, value);
    return style;
}

/** A 200 x 100 box (its size from the style) holding a 176 x 76 content. */
struct SizedBox
{
    explicit SizedBox(std::initializer_list<std::pair<const char*, const char*>> extra = {})
    {
        content.setSize(176, 76);
        box = std::make_unique<StylableCalloutBox>(&content, LayoutComponentStyle());
        auto style = styleOf({ { "width", "200px" }, { "height", "100px" }, { "background-color", "ff3060c0" } });
        for (const auto& [name, value] : extra)
            style.setProperty(name, value);
        box->applyStyle(style, nullptr, false);
    }
    juce::Component content;
    std::unique_ptr<StylableCalloutBox> box;
};

class ClickCounter : public juce::Button::Listener
{
public:
    void buttonClicked(juce::Button*) override { ++clicks; }
    int clicks = 0;
};

class CalloutBoxTest : public test::ConsoleFixture
{
protected:
    static void movePointerTo(juce::Point<int> point)
    {
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
    }
    /** Waits until the box has been open for longer than the first, click-proof 200 ms. */
    static void waitPastOpening(const StylableCalloutBox& box)
    {
        tarvelion::test::pumpUntil(
            [&box] { return (juce::Time::getCurrentTime() - box.getShownTime()).inMilliseconds() > 250; });
    }
    /** "#RRGGBB" of a pixel of the screen as the X server shows it. */
    static juce::String screenPixelAt(juce::Point<int> point)
    {
        const auto command = "import -window root png:- 2>/dev/null | convert png:- -crop 1x1+"
                             + std::to_string(point.x) + "+" + std::to_string(point.y) + " txt:- 2>/dev/null";
        return juce::String(tarvelion::test::runAndRead(command))
            .fromFirstOccurrenceOf("0,0:", false, false)
            .fromFirstOccurrenceOf("#", true, false)
            .substring(0, 7);
    }
    static void keepScreenshot(const char* name)
    {
        if (const char* folder = std::getenv("TARVELION_SCREENSHOTS"))
            tarvelion::test::runAndRead(std::string("import -window root ") + folder + "/" + name + ".png");
    }
};
} // namespace

TEST_F(CalloutBoxTest, ALengthOfTheStyleInNoPixelsWrapsTheContentWithThePadding)
{
    // The toolbar's menu pop-over gives its height as "auto": it opened one pixel tall.
    struct Case
    {
        const char *width, *height;
        int desiredWidth, desiredHeight;
    };
    const Case cases[] = {
        { "260px", "auto", 260, 12 + 76 + 12 },
        { "auto", "60px", 12 + 176 + 12, 60 },
        { "50%", "auto", 12 + 176 + 12, 12 + 76 + 12 },
        { "120px", "60px", 120, 60 },
    };
    for (const auto& c : cases)
    {
        juce::Component content;
        content.setSize(176, 76);
        StylableCalloutBox box(&content, LayoutComponentStyle());
        box.applyStyle(styleOf({ { "width", c.width }, { "height", c.height } }), nullptr, false);
        EXPECT_EQ(box.getDesiredWidth(), c.desiredWidth) << c.width << " x " << c.height;
        EXPECT_EQ(box.getDesiredHeight(), c.desiredHeight) << c.width << " x " << c.height;
        // A padding of a later style's own goes into the wrapped length.
        box.applyStyle(styleOf({ { "width", c.width }, { "height", c.height }, { "padding-top", "4px" } }), nullptr,
                       false);
        EXPECT_EQ(box.getDesiredHeight(), c.desiredHeight == 60 ? 60 : 4 + 76 + 12) << c.width << " x " << c.height;
    }
}

TEST_F(CalloutBoxTest, AutomaticPlacementTakesTheFirstBestSideAndPointsTheArrowAtTheTarget)
{
    if (tarvelion::test::rerunIsolated(ownScreen()))
        return;
    ASSERT_EQ(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea, screen);
    struct Case
    {
        juce::Rectangle<int> target;
        juce::Rectangle<int> box;
        juce::Point<float> tip;
        int arrowTop, arrowBottom;
    };
    const Case cases[] = {
        // Below and right score the same: below comes first.
        { { 700, 430, 40, 40 }, { 700, 470, 200, 100 }, { 720.0f, 470.0f }, 12, 0 },
        // Near the bottom of the screen: above.
        { { 700, 820, 40, 40 }, { 700, 720, 200, 100 }, { 720.0f, 820.0f }, 0, 12 },
    };
    for (const auto& c : cases)
    {
        SizedBox sized;
        sized.box->updatePosition(c.target, screen, false);
        EXPECT_EQ(sized.box->getBounds(), c.box) << c.target.toString();
        EXPECT_EQ(sized.box->getArrowTip(), c.tip) << c.target.toString();
        EXPECT_EQ(sized.box->getArrowInsets().getTop(), c.arrowTop) << c.target.toString();
        EXPECT_EQ(sized.box->getArrowInsets().getBottom(), c.arrowBottom) << c.target.toString();
        // The arrow's apex is inside the outline, the rectangle's corner beside the arrow is not.
        const auto tip = c.tip - sized.box->getPosition().toFloat();
        EXPECT_TRUE(sized.box->hitTest(int(tip.x), c.arrowTop > 0 ? 1 : 98)) << c.target.toString();
        EXPECT_FALSE(sized.box->hitTest(1, c.arrowTop > 0 ? 1 : 98)) << c.target.toString();
        EXPECT_TRUE(sized.box->hitTest(100, 50));
    }
}

TEST_F(CalloutBoxTest, ABoxTallerThanTheRoomAboveOrBelowItsTargetOpensBesideItWithItsArrowOnTheEdge)
{
    if (tarvelion::test::rerunIsolated(ownScreen()))
        return;
    // The toolbar menu's button in the top left corner, its menu 424 pixels high: the box slid
    // along no side but towards the screen's middle, away from the button, and without its arrow
    // on an edge it had no outline and let every click through.
    SizedBox sized({ { "width", "260px" }, { "height", "424px" } });
    sized.box->updatePosition({ 5, 28, 40, 45 }, screen, false);
    EXPECT_EQ(sized.box->getBounds(), juce::Rectangle<int>(45, 30, 260, 424));
    EXPECT_EQ(sized.box->getArrowTip(), juce::Point<float>(45.0f, 50.0f));
    EXPECT_EQ(sized.box->getArrowInsets().getLeft(), 12);
    EXPECT_FALSE(sized.box->getOutline().isEmpty());
    EXPECT_TRUE(sized.box->hitTest(130, 212));
}

TEST_F(CalloutBoxTest, AForcedSideHoldsUnlessItLeavesTheScreenAndTheContentSizesTheBox)
{
    if (tarvelion::test::rerunIsolated(ownScreen()))
        return;
    // Automatic placement would put the box below this target; the style asks for above.
    SizedBox above({ { "yPositionning", "top" } });
    above.box->updatePosition({ 700, 430, 40, 40 }, screen, false);
    EXPECT_EQ(above.box->getBounds(), juce::Rectangle<int>(620, 330, 200, 100));
    EXPECT_EQ(above.box->getArrowTip(), juce::Point<float>(720.0f, 430.0f));
    EXPECT_EQ(above.box->getArrowInsets().getBottom(), 12);

    // Above a target at the top of the screen would leave it: automatic placement instead.
    above.box->updatePosition({ 700, 10, 40, 40 }, screen, false);
    EXPECT_EQ(above.box->getBounds(), juce::Rectangle<int>(700, 50, 200, 100));
    EXPECT_EQ(above.box->getArrowTip(), juce::Point<float>(720.0f, 50.0f));

    // "xPositionning" wins over "yPositionning".
    SizedBox right({ { "yPositionning", "top" }, { "xPositionning", "right" } });
    right.box->updatePosition({ 700, 430, 40, 40 }, screen, false);
    EXPECT_EQ(right.box->getBounds(), juce::Rectangle<int>(740, 400, 200, 100));
    EXPECT_EQ(right.box->getArrowInsets().getLeft(), 12);

    // The content growing by 10 pixels makes the box 10 pixels larger and places it again.
    SizedBox growing;
    growing.box->updatePosition({ 700, 430, 40, 40 }, screen, false);
    growing.content.setSize(186, 86);
    EXPECT_EQ(growing.box->getDesiredWidth(), 210);
    EXPECT_EQ(growing.box->getDesiredHeight(), 110);
    EXPECT_EQ(growing.box->getBounds(), juce::Rectangle<int>(700, 470, 210, 110));
    // Centred below the arrow's inset.
    EXPECT_EQ(growing.content.getPosition(), juce::Point<int>(12, 12 + (110 - 12 - 86) / 2));
}

TEST_F(CalloutBoxTest, WithTheArrowTipOnNoEdgeTheBoxHasNoOutlineAndLetsEveryClickThrough)
{
    if (tarvelion::test::rerunIsolated(ownScreen()))
        return;
    // An available area away from the target: the box is clamped into it, far from the tip.
    SizedBox sized;
    sized.box->updatePosition({ 700, 430, 40, 40 }, { 0, 0, 400, 300 }, true);
    EXPECT_EQ(sized.box->getBounds(), juce::Rectangle<int>(200, 200, 200, 100));
    // No side fits; above lies nearest to the area's middle.
    EXPECT_EQ(sized.box->getArrowTip(), juce::Point<float>(720.0f, 430.0f));
    EXPECT_TRUE(sized.box->getOutline().isEmpty());
    EXPECT_EQ(sized.box->getArrowInsets(), juce::BorderSize<int>());
    EXPECT_FALSE(sized.box->hitTest(100, 50));
    EXPECT_TRUE(sized.content.isVisible());
    EXPECT_EQ(sized.content.getPosition(), juce::Point<int>(12, 12));
}

TEST_F(CalloutBoxTest, OnScreenAClickOnTheTargetClosesTheBoxOnlyAfterItsFirstMomentsWithoutClickingTheTarget)
{
    if (tarvelion::test::rerunIsolated(ownScreen()))
        return;
    juce::TextButton target("target");
    ClickCounter counter;
    target.addListener(&counter);
    tarvelion::test::DesktopWindow window(target, 700, 430, 40, 40);
    ASSERT_TRUE(window.waitUntilMapped());
    movePointerTo({ 720, 450 });

    SizedBox sized;
    auto& box = *sized.box;
    box.showFor(&target, true);
    // Just opened: an attempt with the mouse over the target changes nothing.
    box.inputAttemptWhenModal();
    const bool checkedEarly = (juce::Time::getCurrentTime() - box.getShownTime()).inMilliseconds() < 200;
    EXPECT_TRUE(box.isOpen());
    EXPECT_TRUE(box.isCurrentlyModal());
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(700, 470, 200, 100));
    EXPECT_EQ(box.getArrowTip(), juce::Point<float>(720.0f, 470.0f));
    const auto boxWindow = tarvelion::test::xWindowOf(box);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return tarvelion::test::xMapStateOf(boxWindow) == "IsViewable"; }));
    EXPECT_EQ(tarvelion::test::xGeometryOf(boxWindow), "200x100+700+470");
    if (checkedEarly)
        EXPECT_TRUE(box.isCurrentlyModal());
    // The background fills the outline: the middle, and the arrow just below its tip.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
        return screenPixelAt({ 800, 530 }) == "#3060C0";
    })) << screenPixelAt({ 800, 530 });
    EXPECT_EQ(screenPixelAt({ 720, 478 }), "#3060C0");
    keepScreenshot("callout-below");

    waitPastOpening(box);
    tarvelion::test::xdotool("click 1");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !box.isOpen(); }));
    tarvelion::test::pump(100);
    EXPECT_FALSE(box.isCurrentlyModal());
    EXPECT_EQ(counter.clicks, 0); // used up by the box
    EXPECT_FALSE(box.isOnDesktop());

    // Closed, the target clicks again; opened once more, it still points at it.
    tarvelion::test::xdotool("click 1");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return counter.clicks == 1; }));
    box.showFor(&target, true);
    EXPECT_TRUE(box.isOpen());
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(700, 470, 200, 100));
    box.hide();
    EXPECT_FALSE(box.isOpen());
    target.removeListener(&counter);
}

TEST_F(CalloutBoxTest, OnScreenEscapeOverTheOutlineKeepsTheBoxAndAClickElsewhereClosesIt)
{
    if (tarvelion::test::rerunIsolated(ownScreen()))
        return;
    juce::TextButton target("target");
    tarvelion::test::DesktopWindow window(target, 700, 820, 40, 40);
    ASSERT_TRUE(window.waitUntilMapped());
    // Somewhere else of the program's: the toolkit follows the mouse over its own windows.
    juce::TextButton other("other");
    ClickCounter otherClicks;
    other.addListener(&otherClicks);
    tarvelion::test::DesktopWindow elsewhere(other, 100, 100, 200, 200);
    ASSERT_TRUE(elsewhere.waitUntilMapped());

    SizedBox sized;
    auto& box = *sized.box;
    box.showFor(&target, true);
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(700, 720, 200, 100));
    EXPECT_EQ(box.getArrowTip(), juce::Point<float>(720.0f, 820.0f));
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] { return tarvelion::test::xMapStateOf(tarvelion::test::xWindowOf(box)) == "IsViewable"; }));
    keepScreenshot("callout-above");
    waitPastOpening(box);

    movePointerTo({ 800, 760 }); // over the box's outline
    EXPECT_TRUE(box.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    tarvelion::test::pump(100);
    EXPECT_TRUE(box.isCurrentlyModal());
    EXPECT_TRUE(box.isOpen());
    EXPECT_FALSE(box.keyPressed(juce::KeyPress('a')));

    // Escape with the mouse away from the box and the target closes it.
    movePointerTo({ 200, 200 });
    tarvelion::test::pump(100);
    box.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !box.isOpen(); }));

    // So does a click elsewhere, at once, and the click reaches what it was made on.
    box.showFor(&target, true);
    waitPastOpening(box);
    tarvelion::test::xdotool("click 1");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !box.isOpen(); }));
    EXPECT_FALSE(box.isCurrentlyModal());
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return otherClicks.clicks == 1; }));
    other.removeListener(&otherClicks);
}
TEST_F(CalloutBoxTest, OnScreenTheFocusGoingToAnotherWindowClosesTheBoxFromTheMessageQueueAndNotOnceItIsGone)
{
    if (tarvelion::test::rerunIsolated(ownScreen()))
        return;
    juce::TextButton target("target");
    tarvelion::test::DesktopWindow window(target, 700, 430, 40, 40);
    ASSERT_TRUE(window.waitUntilMapped());
    // Another window of the program's, as an alert is, and the pointer away from the box.
    juce::TextButton other("other");
    other.setWantsKeyboardFocus(true);
    tarvelion::test::DesktopWindow elsewhere(other, 100, 100, 200, 200);
    ASSERT_TRUE(elsewhere.waitUntilMapped());
    movePointerTo({ 200, 200 });

    auto sized = std::make_unique<SizedBox>();
    auto& box = *sized->box;
    box.showFor(&target, true);
    waitPastOpening(box);
    // Told of the focus there in the middle of the framework's work (an alert coming up): the box
    // stays as it is until that work is done, then closes.
    box.globalFocusChanged(&other);
    EXPECT_TRUE(box.isCurrentlyModal(false));
    EXPECT_TRUE(box.isOpen());
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !box.isOpen(); }));
    EXPECT_FALSE(box.isCurrentlyModal(false));

    // Told again, then deleted with its button before the queue comes to it: nothing reaches it.
    box.showFor(&target, true);
    waitPastOpening(box);
    box.globalFocusChanged(&other);
    sized.reset();
    tarvelion::test::pump(300);
    EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F(CalloutBoxTest, OnScreenWithoutACompositorTheStripBesideTheArrowShowsTheWindowBelow)
{
    if (tarvelion::test::rerunIsolated(ownScreen()))
        return;
    // The test's display has no compositor: a window's transparent pixels would show black.
    ASSERT_FALSE(juce::Desktop::canUseSemiTransparentWindows());
    struct Fill : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff20a040)); }
    } fill;
    tarvelion::test::DesktopWindow below(fill, 600, 400, 400, 300);
    ASSERT_TRUE(below.waitUntilMapped());
    juce::TextButton target("target");
    tarvelion::test::DesktopWindow window(target, 700, 430, 40, 40);
    ASSERT_TRUE(window.waitUntilMapped());
    movePointerTo({ 1300, 850 });

    SizedBox sized;
    auto& box = *sized.box;
    box.showFor(&target, false);
    ASSERT_EQ(box.getBounds(), juce::Rectangle<int>(700, 470, 200, 100));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        return screenPixelAt({ 800, 530 }) == "#3060C0";
    })) << screenPixelAt({ 800, 530 });
    keepScreenshot("callout-over-a-window");
    // The arrow's 12-pixel strip along the top, away from the arrow, and a rounded corner.
    EXPECT_EQ(screenPixelAt({ 850, 474 }), "#20A040");
    EXPECT_EQ(screenPixelAt({ 898, 568 }), "#20A040");
    box.dismiss();
}
} // namespace ormolay
