#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/LayoutComponentFactory.h"
#include "ormolay/components/PlaceholderComponents.h"
#include "ormolay/scripting/GuiActionManager.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
/** A widget painting itself solid blue. */
class BlueWidget : public PlaceholderWidget
{
public:
    BlueWidget() : PlaceholderWidget("block", false) {}
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff0000ff)); }
};

/** A widget showing a native view of its own. */
class NativeVideoWidget : public PlaceholderWidget
{
public:
    NativeVideoWidget() : PlaceholderWidget("native", true) {}
    bool needsNativeProxy() const override { return true; }
};

/** The window's white background; counts the clicks that reach it. */
class ClickBackground : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }
    void mouseDown(const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};

/** Counts the left presses a layout component reports. */
class PressCounter : public LayoutComponent::Listener
{
public:
    void leftButtonDown(LayoutComponent*) override { ++presses; }
    int presses = 0;
};

/** Releases the mouse button on every exit path of a test that pressed it. */
struct ButtonRelease
{
    ~ButtonRelease() { tarvelion::test::xdotool("mouseup 1"); }
};

/** Windows on a display of the suite's own: clicks and the pointer are not shared with other tests. */
class LayoutComponentWindowTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        window = std::make_unique<tarvelion::test::DesktopWindow>(background, 0, 0, 300, 200);
        ASSERT_TRUE(window->waitUntilMapped());
    }
    void TearDown() override { window.reset(); }

    juce::Image snapshot() { return window->createComponentSnapshot(window->getLocalBounds()); }

    /** Moves the pointer there and waits until it is there ("--sync" waits for a movement, so the
        pointer goes to the window's corner first). */
    static void movePointerTo(juce::Point<int> point)
    {
        tarvelion::test::runXdotool({ "mousemove", "--sync", "1", "1" });
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
    }

    /** Clicks the centre of the component on the screen and waits until the click arrived somewhere. */
    void clickCentreOf(juce::Component& component, const std::function<bool()>& arrived)
    {
        movePointerTo(component.getScreenBounds().getCentre());
        tarvelion::test::runXdotool({ "click", "1" });
        EXPECT_TRUE(tarvelion::test::pumpUntil(arrived));
        tarvelion::test::pump(50); // a second receiver would have had its click by now
    }

    ClickBackground background;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
};

/** "#RRGGBB" of a pixel of the root window, as the X server shows it. */
juce::String rootPixelAt(juce::Point<int> point)
{
    const auto command = "import -window root png:- 2>/dev/null | convert png:- -crop 1x1+" + std::to_string(point.x)
                         + "+" + std::to_string(point.y) + " txt:- 2>/dev/null";
    return juce::String(tarvelion::test::runAndRead(command))
        .fromFirstOccurrenceOf("0,0:", false, false)
        .fromFirstOccurrenceOf("#", true, false)
        .substring(0, 7);
}

/** "r,g,b" of a pixel. */
juce::String rgbOf(juce::Colour colour)
{
    return juce::String(colour.getRed()) + "," + juce::String(colour.getGreen()) + "," + juce::String(colour.getBlue());
}
} // namespace

TEST_F(LayoutComponentWindowTest, EffectsShowAroundTheWidgetInTheWindow)
{
    LayoutComponentStyle style;
    LayoutComponent component(new BlueWidget(), &style, nullptr, true);
    component.setBounds(100, 60, 40, 40); // the widget covers x 100-139, y 60-99
    background.addAndMakeVisible(component);
    const auto apply = [&](const char* effect) {
        component.getStyle().setProperty("effect", effect);
        component.updateEffect();
        return snapshot();
    };
    const auto isReddish = [](juce::Colour c) { return c.getRed() > 250 && c.getGreen() < 240 && c.getBlue() < 240; };
    const auto isGrey = [](juce::Colour c) {
        return c.getRed() < 240 && c.getRed() == c.getGreen() && c.getGreen() == c.getBlue();
    };

    auto plain = snapshot();
    EXPECT_EQ(plain.getPixelAt(142, 80), juce::Colours::white) << "nothing outside without an effect";

    auto faded = apply("opacity,0.3"); // the widget's alpha: blue at 0.3 over white
    const auto centre = faded.getPixelAt(120, 80);
    EXPECT_NEAR(centre.getRed(), 255 * 0.7, 3.0) << rgbOf(centre);
    EXPECT_NEAR(centre.getGreen(), 255 * 0.7, 3.0) << rgbOf(centre);
    EXPECT_EQ(centre.getBlue(), 255) << rgbOf(centre);
    apply("opacity,1");

    auto glow = apply("GLOW,8,ffff0000");
    EXPECT_TRUE(isReddish(glow.getPixelAt(142, 80))) << rgbOf(glow.getPixelAt(142, 80)); // right of the widget
    EXPECT_TRUE(isReddish(glow.getPixelAt(120, 57))) << rgbOf(glow.getPixelAt(120, 57)); // above it
    EXPECT_EQ(glow.getPixelAt(170, 80), juce::Colours::white) << "beyond the radius";
    EXPECT_EQ(glow.getPixelAt(120, 80), juce::Colour(0xff0000ff)) << "the widget itself";

    auto shadow = apply("shadow,4,0.5,2,3");
    const auto underRight = shadow.getPixelAt(141, 101); // offset (2, 3): below and right of the corner
    EXPECT_TRUE(isGrey(underRight)) << rgbOf(underRight);
    EXPECT_EQ(shadow.getPixelAt(98, 58), juce::Colours::white) << "the shadow is cast away from the top left";

    auto glowAgain = apply("glow,8,ffff0000");
    EXPECT_TRUE(isReddish(glowAgain.getPixelAt(141, 101)))
        << "the glow replaced the shadow: " << rgbOf(glowAgain.getPixelAt(141, 101));
    EXPECT_TRUE(isReddish(glowAgain.getPixelAt(98, 58))) << rgbOf(glowAgain.getPixelAt(98, 58));

    auto fadedGlow = apply("opacity,0.3"); // alpha only: the glow stays
    EXPECT_TRUE(isReddish(fadedGlow.getPixelAt(141, 80))) << rgbOf(fadedGlow.getPixelAt(141, 80));
    EXPECT_LT(fadedGlow.getPixelAt(120, 80).getBlue(), 255) << "the widget lets the glow under it show";

    component.getStyle().setProperty("effect", "");
    component.removeEffects();
    EXPECT_EQ(snapshot().getPixelAt(142, 80), juce::Colours::white);
}

TEST_F(LayoutComponentWindowTest, ADragSourceGivesItsCursorToTheComponentUnderThePressedMouse)
{
    LayoutComponentStyle style;
    juce::Component target;
    target.setBounds(10, 10, 60, 60);
    background.addAndMakeVisible(target);
    LayoutComponent source(new BlueWidget(), &style, nullptr, true);
    source.setBounds(200, 10, 60, 60);
    background.addAndMakeVisible(source);

    movePointerTo(target.getScreenBounds().getCentre());
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return mouse.getComponentUnderMouse() == &target; }));

    source.setCursor("CrosshairCursor"); // no button down: only the widget shows it
    EXPECT_EQ(target.getMouseCursor(), juce::MouseCursor());
    const ButtonRelease release;
    tarvelion::test::xdotool("mousedown 1");
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); }));
    source.setCursor("PointingHandCursor"); // a button down but no highlight: not a drag
    EXPECT_EQ(target.getMouseCursor(), juce::MouseCursor());

    source.createDragHighlight();
    source.setCursor("PointingHandCursor");
    EXPECT_EQ(target.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ(source.getStylableComponent()->getMouseCursor(),
              juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
}

TEST_F(LayoutComponentWindowTest, ForceHandleMouseEventsDecidesWhoTakesARealClick)
{
    struct Case
    {
        const char* tag;
        const char* force; // nullptr: not set
        bool componentTakesIt;
    };
    const Case cases[] = {
        { "button", "false", false },         // the button would take it: forced off, it goes through
        { "block", "true", true },            // a block would let it through: forced on
        { "slider-vertical", nullptr, true }, // the widget's own answer
        { "block", nullptr, false },
    };
    LayoutComponentFactory factory;
    for (const auto& c : cases)
    {
        LayoutComponentStyle style;
        if (c.force != nullptr)
            style.setProperty("forceHandleMouseEvents", c.force);
        auto component = factory.createLayoutComponent(c.tag, "m", {}, style, nullptr, nullptr, true);
        ASSERT_NE(component, nullptr);
        component->setBounds(50, 50, 100, 40);
        background.addAndMakeVisible(component.get());
        PressCounter presses;
        component->addListener(&presses);
        background.clicks = 0;
        clickCentreOf(*component, [&] { return presses.presses + background.clicks > 0; });
        EXPECT_EQ(presses.presses, c.componentTakesIt ? 1 : 0) << c.tag << " " << (c.force ? c.force : "-");
        EXPECT_EQ(background.clicks, c.componentTakesIt ? 0 : 1) << c.tag << " " << (c.force ? c.force : "-");
        component->removeListener(&presses);
    }
}

TEST_F(LayoutComponentWindowTest, TheNativeProxyIsANativeChildOfTheWindowOverTheComponent)
{
    LayoutComponentStyle style;
    auto* widget = new NativeVideoWidget();
    widget->setName("video");
    LayoutComponent component(widget, &style, nullptr, true);
    component.setBounds(60, 70, 100, 50);
    background.addAndMakeVisible(component);
    auto* overlay = new LayoutComponent(new BlueWidget(), &style, nullptr, true);
    component.addAndMakeVisible(overlay);
    auto* nativeProxy = component.getNativeProxy();
    ASSERT_NE(nativeProxy, nullptr);
    ASSERT_TRUE(nativeProxy->isActivated());
    ASSERT_TRUE(nativeProxy->isOnDesktop());
    EXPECT_EQ(overlay->getParentComponent(), nativeProxy);
    EXPECT_EQ(nativeProxy->getBounds(), juce::Rectangle<int>(50, 60, 100, 50)); // 10 px up and left

    // The X server has it as a child window of the top-level window, in that place.
    const auto proxyId = tarvelion::test::xId(tarvelion::test::xWindowOf(*nativeProxy));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        return tarvelion::test::xChildrenOf(tarvelion::test::xWindowOf(*window)).contains(proxyId + " 100x50+50+60");
    })) << tarvelion::test::xChildrenOf(tarvelion::test::xWindowOf(*window)).joinIntoString("; ");

    component.setTopLeftPosition(80, 70); // it follows the owner
    EXPECT_EQ(nativeProxy->getBounds(), juce::Rectangle<int>(70, 60, 100, 50));
    component.setVisible(false);
    EXPECT_FALSE(nativeProxy->isVisible());
}

TEST_F(LayoutComponentWindowTest, ADropWindowCoversANativeViewWhileAnItemHoversAndGoesWhenItLeaves)
{
    test::ScriptHandlers::load({ "dropped" });
    LayoutComponentStyle style;
    auto* widget = new NativeVideoWidget();
    LayoutComponent component(widget, &style, nullptr, true);
    component.setName("video");
    component.setHandlerName("onDropped", "dropped");
    component.setBounds(60, 70, 100, 50);
    background.addAndMakeVisible(component);
    const juce::DragAndDropTarget::SourceDetails details("item", nullptr, {});

    component.itemDragEnter(details);
    juce::Component::SafePointer<juce::Component> dropWindow(component.getDropWindow());
    ASSERT_NE(dropWindow, nullptr);
    EXPECT_TRUE(dropWindow->isOnDesktop());
    EXPECT_EQ(dropWindow->getName(), "[video] Window");
    EXPECT_EQ(dropWindow->getScreenBounds(), component.getScreenBounds());
    EXPECT_FALSE(component.isDropHighlightShown()) << "the window shows it instead";
    const auto centre = component.getScreenBounds().getCentre();
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return rootPixelAt(centre) == "#ADFF2F"; })) << rootPixelAt(centre);

    component.getDropWindow()->itemDragExit(details); // the drag leaves the window
    EXPECT_EQ(dropWindow, nullptr);
    EXPECT_EQ(component.getDropWindow(), nullptr);

    component.itemDragEnter(details);
    ASSERT_NE(component.getDropWindow(), nullptr);
    component.getDropWindow()->itemDropped(details); // dropped on the window: the owner takes it
    EXPECT_EQ(component.getDropWindow(), nullptr);
    EXPECT_EQ(test::ScriptHandlers::calls().joinIntoString("; "), "dropped(item)");
    GuiActionManager::deleteInstance();
}

TEST_F(LayoutComponentWindowTest, ARealDragCarriesItsDescriptionToTheDropHandlerAsOneString)
{
    test::ScriptHandlers::load({ "accepts", "dropped" });
    const juce::String description = "it's \\'); evil(); //";
    test::ScriptHandlers::setAnswer("accepts(" + description + ")", "true");
    LayoutComponentStyle style;
    LayoutComponentThatIsDragAndDropContainer body(new BlueWidget(), &style, nullptr, true);
    body.setBounds(background.getLocalBounds());
    background.addAndMakeVisible(body);
    auto* source = new LayoutComponent(new BlueWidget(), &style, nullptr, true);
    source->setBounds(20, 20, 60, 60);
    source->setHandlesMouseEvents(true);
    source->setHandlerName("dragDescription", description);
    body.addAndMakeVisible(source);
    auto* target = new LayoutComponent(new BlueWidget(), &style, nullptr, true);
    target->setBounds(180, 20, 80, 80);
    target->setHandlesMouseEvents(true);
    target->setHandlerName("isInterestedInDrop", "accepts");
    target->setHandlerName("onDropped", "dropped");
    body.addAndMakeVisible(target);

    const auto from = source->getScreenBounds().getCentre();
    const auto to = target->getScreenBounds().getCentre();
    movePointerTo(from);
    {
        const ButtonRelease release;
        tarvelion::test::xdotool("mousedown 1");
        ASSERT_TRUE(tarvelion::test::pumpUntil(
            [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); }));
        for (int step = 1; step <= 10; ++step)
        {
            const auto at = from + (to - from) * step / 10;
            tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(at.x), juce::String(at.y) });
            tarvelion::test::pump(20);
        }
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return body.isDragAndDropActive(); }));
    }
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        return test::ScriptHandlers::calls().contains("dropped(" + description + ")");
    })) << test::ScriptHandlers::calls().joinIntoString("; ");
    EXPECT_TRUE(DeveloperConsole::getInstance().getLinesStartingWith("ReferenceError").empty());
    // The drag image fades out in a window of its own, which must go while the display is open.
    EXPECT_TRUE(tarvelion::test::pumpUntil([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    GuiActionManager::deleteInstance();
}
} // namespace ormolay
