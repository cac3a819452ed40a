// The debug overlay over a skin shown in a window, on a display of the suite's own: the pointer
// moved and clicked with xdotool, the highlight read back from the screen.
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/tools/DebugBodyProxyComponent.h"
#include "ormolay/tools/LayoutDebugWindow.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
// With outer at (40, 30) and inner 20 and 10 further in, inner starts at (60, 40) in the frame.
// Its width is half of 200, so it covers 100x40 with white on every side, and the pixel checks
// rely on that border.
const char* const debugOverlaySkin = R"(<application><head><style>
    <frame width="300px" height="200px" background-color="ff202020"/>
    <outer x="40px" y="30px" width="200px" height="120px" background-color="ffffffff"/>
    <inner x="20px" y="10px" width="50%" height="40px" background-color="ffff0000" forceHandleMouseEvents="true"/>
    </style></head><body class="frame">
    <block id="outer" class="outer"><block id="inner" class="inner"/></block>
    </body></application>)";

/** Counts the left presses a layout component reports. */
class DebugOverlayPressCounter : public LayoutComponent::Listener
{
public:
    void leftButtonDown(LayoutComponent*) override { ++presses; }
    int presses = 0;
};

/** The colour of a pixel of the root window, as the X server shows it. */
juce::Colour debugOverlayScreenPixel(juce::Point<int> point)
{
    // Captures the whole root window anew for each pixel and prints the cropped pixel as text, so
    // the result is what is on screen at that moment, including the overlay's blending.
    const auto command = "import -window root png:- 2>/dev/null | convert png:- -crop 1x1+" + std::to_string(point.x)
                         + "+" + std::to_string(point.y) + " txt:- 2>/dev/null";
    // The text starts with a header line that has a # of its own, so the search first goes to the
    // "0,0:" of the pixel line and then to its #. Six digits keep red, green and blue and drop an
    // alpha that may follow. If a tool fails, the text is empty and the colour comes out black.
    const auto hex = juce::String(tarvelion::test::runAndRead(command))
                         .fromFirstOccurrenceOf("0,0:", false, false)
                         .fromFirstOccurrenceOf("#", false, false)
                         .substring(0, 6);
    return juce::Colour(static_cast<juce::uint32>(0xff000000 | hex.getHexValue32()));
}

bool debugOverlayNear(juce::Colour a, juce::Colour b)
{
    // Two steps per channel leave room for rounding when half-transparent colours are blended: 127
    // matches 129 but not 130. Alpha is not compared, as screen pixels are built opaque.
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2
           && std::abs(a.getBlue() - b.getBlue()) <= 2;
}

class DebugOverlayWindowTest : public test::ConsoleFixture
{
protected:
    // Runs before the first fixture is constructed, so the display is chosen before any window
    // opens.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    DebugOverlayWindowTest()
    {
        folder.write("manifest.xml", "<manifest><name>Overlay</name></manifest>");
        folder.write("application.xml", debugOverlaySkin);
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, true, false);
        // Opened at the screen's origin and larger than the 300x200 frame, so the whole skin is
        // visible and the small screen coordinates used below fall inside it.
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 320, 220);
    }
    ~DebugOverlayWindowTest() override
    {
        // The window goes first because it shows host, whose children belong to the manager's
        // skin.
        window.reset();
        LayoutManager::deleteInstance();
    }

    bool load()
    {
        // The wait for the window starts only after a load that returned 0, so a failed load
        // returns false at once.
        return manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, false, true, nullptr)
                   == 0
               && window->waitUntilMapped();
    }

    // The id has to exist in the loaded skin, as the result is dereferenced without a check.
    LayoutComponent& find(const juce::String& id) const { return *test::findLayoutComponent(*manager, id); }

    void setTracking(bool on)
    {
        // Goes through the application command instead of calling the proxy, so the manager's
        // handling of the command is tested too.
        const juce::ApplicationCommandTarget::InvocationInfo info(on ? LayoutManager::enableDebugTrackingCommand
                                                                     : LayoutManager::disableDebugTrackingCommand);
        EXPECT_TRUE(manager->perform(info));
    }

    static void moveTo(juce::Point<int> point)
    {
        // The detour over (1, 1) makes the pointer really move even when it already rests on the
        // target; otherwise no move event would reach the overlay.
        tarvelion::test::runXdotool({ "mousemove", "--sync", "1", "1" });
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
    }

    test::TemporaryFolder folder;
    juce::Component host;
    LayoutManager* manager = nullptr;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
};
} // namespace

TEST_F(DebugOverlayWindowTest, TrackingHighlightsTheComponentUnderThePointerAndTakesTheClicks)
{
    ASSERT_TRUE(load());
    auto& proxy = *manager->getDebugProxy();
    auto& overlay = proxy.getOverlay();
    auto& inner = find("inner");
    // An element without a widget of its own is drawn by its layout component, so that one is
    // measured instead.
    auto* innerWidget =
        inner.getStylableComponent() != nullptr ? inner.getStylableComponent() : static_cast<juce::Component*>(&inner);
    EXPECT_EQ(manager->getBodyComponent()->getParentComponent(), &proxy);
    EXPECT_EQ(proxy.getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    EXPECT_EQ(overlay.getBounds(), proxy.getLocalBounds());
    EXPECT_FALSE(overlay.isVisible());
    DebugOverlayPressCounter presses;
    inner.addListener(&presses);

    const auto innerOnScreen = innerWidget->getScreenBounds();
    ASSERT_EQ(innerOnScreen.getWidth(), 100) << "half the outer element's width";
    // Growing the area by one pixel makes sure that the ring around inner still belongs to outer,
    // and the outside pixels below are expected to be white.
    ASSERT_TRUE(find("outer").getScreenBounds().contains(innerOnScreen.expanded(1)));
    // The bottom right corner of a rectangle is exclusive: an area of 100x40 at (60, 40) ends at
    // (160, 80), but its last pixel is (159, 79).
    const juce::Point<int> corners[] = { innerOnScreen.getTopLeft(),
                                         innerOnScreen.getBottomRight() - juce::Point<int>(1, 1) };
    const juce::Point<int> outside[] = { innerOnScreen.getTopLeft() - juce::Point<int>(1, 1),
                                         innerOnScreen.getBottomRight() };
    // The skin's own colours, once the window has painted them: red inside, the outer white around.
    const std::vector<juce::Colour> plainInside(2, juce::Colour(0xffff0000)), plainOutside(2, juce::Colours::white);
    // Both colours have to be on screen before tracking starts, or a window not yet painted could
    // be taken for a wrong highlight.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
        return debugOverlayNear(debugOverlayScreenPixel(corners[0]), plainInside[0])
               && debugOverlayNear(debugOverlayScreenPixel(outside[1]), plainOutside[1]);
    })) << debugOverlayScreenPixel(corners[0]).toDisplayString(false);

    setTracking(true);
    EXPECT_TRUE(overlay.isVisible());
    moveTo(innerOnScreen.getCentre());
    // The pointer passes over the body on its way, so wait for the inner element's area, then for the
    // screen to show it: green over the corners, the outer white untouched just beyond them.
    const auto innerArea = overlay.getLocalArea(innerWidget, innerWidget->getLocalBounds());
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return overlay.getHighlightArea() == innerArea; }))
        << overlay.getHighlightArea().toString();
    // Alpha 127 is about one half, so over pure red the expected pixel has roughly equal red and
    // green and no blue.
    const auto green = juce::Colour(static_cast<juce::uint8>(0), 255, 0, static_cast<juce::uint8>(127));
    const auto showsTheInnerHighlight = [&] {
        // Each inside corner is paired with the pixel diagonally beyond it, so a highlight that is
        // one pixel too large or too small at either corner fails.
        for (size_t index = 0; index < 2; ++index)
            if (!debugOverlayNear(debugOverlayScreenPixel(corners[index]), plainInside[index].overlaidWith(green))
                || !debugOverlayNear(debugOverlayScreenPixel(outside[index]), plainOutside[index]))
                return false;
        return true;
    };
    EXPECT_TRUE(tarvelion::test::pumpUntil(showsTheInnerHighlight))
        << debugOverlayScreenPixel(corners[0]).toDisplayString(false) << " "
        << debugOverlayScreenPixel(corners[1]).toDisplayString(false) << " "
        << debugOverlayScreenPixel(outside[0]).toDisplayString(false) << " "
        << debugOverlayScreenPixel(outside[1]).toDisplayString(false);

    // A click selects the inner element in the inspector; the skin sees nothing of it.
    auto& inspector = manager->getDebugWindow()->getInspector();
    // Button 1 is pressed where moveTo left the pointer, in the centre of inner.
    tarvelion::test::runXdotool({ "click", "1" });
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return inspector.getComponent() == &inner; }));
    EXPECT_EQ(inspector.getNumRows(), 62);
    EXPECT_EQ(inspector.getRowText(*inspector.findRow("general", "ID")), inner.getId());
    // The inspector shows the number from the style, 50 percent, not the 100 pixels it results in.
    EXPECT_EQ(inspector.getRowText(*inspector.findRow("described style", "Width")), "50");
    // A press that got through to the skin would need the message loop to be counted, so time
    // passes before the zero is checked.
    tarvelion::test::pump(200);
    EXPECT_EQ(presses.presses, 0);
    EXPECT_EQ(inner.getStyle().width.getUnit(), LayoutPosition::percent) << "selecting writes nothing back";
    EXPECT_EQ(innerWidget->getScreenBounds(), innerOnScreen);

    // Over the body where no element is: the body itself.
    moveTo({ 10, 190 });
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return overlay.getHighlightArea() == overlay.getLocalBounds(); }))
        << overlay.getHighlightArea().toString();

    // Off: the overlay hides (keeping its area) and the skin has its clicks again.
    setTracking(false);
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(overlay.getHighlightArea(), overlay.getLocalBounds());
    moveTo(innerOnScreen.getCentre());
    tarvelion::test::runXdotool({ "click", "1" });
    // A count of exactly one also confirms that the click made during tracking never reached the
    // skin.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return presses.presses == 1; }));
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] { return debugOverlayNear(debugOverlayScreenPixel(corners[0]), plainInside[0]); }));
    // The counter is a local object, and the reload below builds the skin again, so it is removed
    // while inner is still there.
    inner.removeListener(&presses);

    // A load forgets the inspected component.
    ASSERT_FALSE(manager->reloadSkin(true, false, true, -1, false));
    EXPECT_EQ(inspector.getComponent(), nullptr);
}

TEST_F(DebugOverlayWindowTest, SetUpWithoutDebugTheToolsGoAndTheBodyStays)
{
    ASSERT_TRUE(load());
    auto* body = manager->getBodyComponent();
    // The same manager is set up a second time, now with the fifth argument false. The debug
    // window and proxy have to go while the body they surrounded moves over to host.
    manager->initialise(&host, nullptr, -1, -1, false, false);
    EXPECT_EQ(manager->getDebugWindow(), nullptr);
    EXPECT_EQ(manager->getDebugProxy(), nullptr);
    EXPECT_EQ(manager->getBodyComponent(), body);
    EXPECT_EQ(body->getParentComponent(), &host) << "shown where it is shown without the tools";
    EXPECT_TRUE(body->isShowing());
    ASSERT_FALSE(manager->reloadSkin(true, false, true, -1, false));
    // The body is fetched again because the reload may have replaced it; the new one must go
    // straight into host as well.
    EXPECT_EQ(manager->getBodyComponent()->getParentComponent(), &host);
}
} // namespace ormolay
