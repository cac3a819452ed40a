/*
 * Loads a small skin into a real window and checks its blocks, sliders and buttons through the
 * values they report and the pixels the X server shows. The fixture writes the skin files, maps
 * the window and loads the skin before a test body runs, then tears the manager down ahead of the
 * window. Tests send control values through the layout holders or move the pointer with xdotool,
 * then pump the message loop until an expected colour or event arrives. The window sits at the
 * screen's origin at the size of the skin's page, so the skin's pixel positions double as screen
 * coordinates in the checks. Recorders are locals of a test and have to be detached before they go
 * out of scope.
 */
#include "ormolay/components/StylableGenericComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/components/StylableImageSliderComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ormolay
{
namespace
{
// Every widget placed at a fixed spot of a 300 x 200 body in the window's top-left corner.
const char* const widgetSkin = R"(<application><head><style>
  <page width="300px" height="200px" background-color="ffffffff"/>
  <pad width="40px" height="40px" y="10px" background-color="ff202020" background-color-active="ffff8000"/>
  <padA inherit-from="pad" x="10px"/>
  <padB inherit-from="pad" x="50px"/>
  <padC inherit-from="pad" x="10px" y="140px"/>
  <padD inherit-from="pad" x="50px" y="140px"/>
  <fader y="10px" width="20px" height="120px" background-color="ff000080" button-normal="thumb.png"/>
  <faderA inherit-from="fader" x="120px"/>
  <faderB inherit-from="fader" x="150px"/>
  <faderC inherit-from="fader" x="180px"/>
  <atDefault background-color="ff00ff00"/>
  <lamp x="220px" y="10px" width="40px" height="40px" background-color="ff0000ff" background-color-active="ffff0000"
        color="ffffffff" font-height="14px" text-align="center"/>
  <go x="10px" y="80px" width="60px" height="30px" background-color="ff404040" background-color-active="ff40c040"
      color="ffffffff" font-height="14px" text-align="center"/>
</style></head>
<body class="page">
  <button id="padA" class="padA"><param name="mouseGroup" value="pad" maxDeepSearch="5"/></button>
  <button id="padB" class="padB"><param name="mouseGroup" value="pad" maxDeepSearch="5"/></button>
  <button id="padC" class="padC"><param name="mouseGroup" value="near" maxDeepSearch="1"/></button>
  <button id="padD" class="padD"><param name="mouseGroup" value="near" maxDeepSearch="1"/></button>
  <slider-vertical id="fader" class="faderA"/>
  <slider-vertical id="inverted" class="faderB"><param name="invert" value="true"/></slider-vertical>
  <slider-vertical id="detent" class="faderC">
    <param name="defaultPosition" value="0.5"/><param name="defaultPositionStyleClass" value="atDefault"/>
  </slider-vertical>
  <block id="lamp" class="lamp">x<param name="unit" value=" dB"/></block>
  <button id="go" class="go">GO</button>
</body></application>)";

/** The left presses and releases reported for layout components, as "down id" and "up id". */
class PressRecorder : public LayoutComponent::Listener
{
public:
    void leftButtonDown(LayoutComponent* component) override { events.add("down " + component->getId()); }
    void leftButtonUp(LayoutComponent* component) override { events.add("up " + component->getId()); }
    juce::StringArray events;
};

// Kept apart from PressRecorder so that a test can tell clicks from presses: a value set from
// outside may change how a button looks without counting here.
class ClickCounter : public juce::Button::Listener
{
public:
    void buttonClicked(juce::Button*) override { ++clicks; }
    int clicks = 0;
};

/** The Normal values a slider reports as it takes them. */
class SliderRecorder : public StylableImageSliderComponent::Listener
{
public:
    void imageSliderValueChanged(StylableImageSliderComponent* slider) override
    {
        // Reads the control value, not getValue(): on an inverted slider the two differ, and this
        // is the unmirrored one.
        values.push_back(slider->getControlValue({}).getNormal());
    }
    std::vector<double> values;
};

/** Releases the mouse button on every exit path of a test that pressed it. */
struct ButtonRelease
{
    // A failed ASSERT returns from the test at once, and a button still held on the display would
    // turn the next test's pointer moves into drags. On the normal path the test has already sent
    // a mouseup, so this one finds the button up.
    ~ButtonRelease() { tarvelion::test::xdotool("mouseup 1"); }
};

/** The widget skin loaded into a window on a display of the suite's own. */
class StylableWidgetWindowTest : public test::ConsoleFixture
{
protected:
    // Runs once, before the suite's first test, so the display is chosen before SetUp opens a
    // window.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        folder.write("manifest.xml", "<manifest><name>Widgets</name></manifest>");
        folder.write("application.xml", widgetSkin);
        // The 20 x 10 size matters: the slider tests compute the thumb's travel from it, 120 - 10
        // = 110 px, and look for its flat colour as #D0D0D0.
        juce::Image thumb(juce::Image::ARGB, 20, 10, true);
        thumb.clear(thumb.getBounds(), juce::Colour(0xffd0d0d0));
        juce::FileOutputStream stream(folder.getChildFile("thumb.png"));
        // A fatal failure here or below skips the test body, but TearDown still runs.
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(thumb, stream);
        // The stream stays open until SetUp returns, after the skin is loaded, so buffered bytes
        // have to reach the file now or the loader could find an incomplete image.
        stream.flush();

        // Position 0, 0 makes body and screen coordinates equal, which the tests' literal points
        // rely on.
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 300, 200);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        ASSERT_NE(manager->getBodyComponent(), nullptr);
        manager->getBodyComponent()->setBounds(0, 0, 300, 200);
        tarvelion::test::pump(50);
    }
    void TearDown() override
    {
        // The manager was initialised with the host, so it goes first, while the host and its
        // window still exist. The manager pointer must not be used after this.
        LayoutManager::deleteInstance();
        window.reset();
    }

    LayoutComponent* holder(const juce::String& id) const { return test::findLayoutComponent(*manager, id); }
    // Gives null both for an unknown id and for a widget of another type, so a single null check
    // in a test covers the two.
    template <typename Widget>
    Widget* widget(const juce::String& id) const
    {
        auto* component = holder(id);
        return component != nullptr ? dynamic_cast<Widget*>(component->getStylableComponent()) : nullptr;
    }

    /** "#RRGGBB" of a pixel of the screen as the X server shows it. */
    static juce::String screenPixelAt(juce::Point<int> point)
    {
        // Captures the whole root window and cuts it to one pixel, printed as text. Each call
        // starts new processes, so it is slow next to a widget query.
        const auto command = "import -window root png:- 2>/dev/null | convert png:- -crop 1x1+"
                             + std::to_string(point.x) + "+" + std::to_string(point.y) + " txt:- 2>/dev/null";
        // The text output begins with a header line that has a '#' of its own, so the search first
        // skips past "0,0:" to the pixel's entry. Seven characters keep "#RRGGBB" and drop an
        // alpha part. If a tool fails, the result is empty and matches no colour.
        return juce::String(tarvelion::test::runAndRead(command))
            .fromFirstOccurrenceOf("0,0:", false, false)
            .fromFirstOccurrenceOf("#", true, false)
            .substring(0, 7);
    }
    /** Waits until the screen shows the colour there. */
    static bool screenShows(juce::Point<int> point, const juce::String& colour)
    {
        // Painting follows a change of value with a delay, so the pixel is read again and again
        // while messages are pumped. False means the colour never came in time.
        return tarvelion::test::pumpUntil([&] { return screenPixelAt(point) == colour; });
    }
    /** With $TARVELION_SCREENSHOTS naming a folder, the screen goes there as <name>.png (to look at). */
    static void keepScreenshot(const char* name)
    {
        // Does nothing when the variable is unset, so the checks don't depend on it.
        if (const char* folder = std::getenv("TARVELION_SCREENSHOTS"))
            tarvelion::test::runAndRead(std::string("import -window root ") + folder + "/" + name + ".png");
    }
    static void movePointerTo(juce::Point<int> point)
    {
        // With --sync, xdotool waits for the pointer to have moved before it exits, so a following
        // press lands at the new place.
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
    }
    static juce::Point<int> centreOf(const juce::Component& component)
    {
        return component.getScreenBounds().getCentre();
    }

    // Declared before the window, so it is destroyed after it.
    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    LayoutManager* manager = nullptr;
    test::TemporaryFolder folder;
};
} // namespace

TEST_F(StylableWidgetWindowTest, TheSkinShowsEachWidgetAndABlockLightsUpForATrueLogic)
{
    auto* lamp = holder("lamp");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(widget<StylableGenericComponent>("lamp"), nullptr);
    // The body text "x" is followed by the unit parameter " dB".
    EXPECT_EQ(widget<StylableGenericComponent>("lamp")->getText(), "x dB");
    const juce::Point<int> lampCorner(222, 12); // inside the lamp, clear of its text
    EXPECT_TRUE(screenShows(lampCorner, "#0000FF")) << screenPixelAt(lampCorner);
    keepScreenshot("widgets-idle");

    lamp->setComponentValue({}, control::ControlValue::logic(true));
    EXPECT_TRUE(screenShows(lampCorner, "#FF0000")) << screenPixelAt(lampCorner);
    // A number replaces the text and keeps the unit, where a logic value switches the background
    // colour.
    holder("lamp")->setComponentValue({}, control::ControlValue::integer(3));
    EXPECT_EQ(widget<StylableGenericComponent>("lamp")->getText(), "3 dB");
    keepScreenshot("widgets-lamp-on");
    lamp->setComponentValue({}, control::ControlValue::logic(false));
    EXPECT_TRUE(screenShows(lampCorner, "#0000FF")) << screenPixelAt(lampCorner);
}

TEST_F(StylableWidgetWindowTest, AnInvertedSliderDrawsItsThumbAtTheMirroredValue)
{
    auto* fader = widget<StylableImageLinearSliderComponentVertical>("fader");
    auto* inverted = widget<StylableImageLinearSliderComponentVertical>("inverted");
    ASSERT_NE(fader, nullptr);
    ASSERT_NE(inverted, nullptr);
    holder("fader")->setComponentValue({}, control::ControlValue::normal(0.25));
    holder("inverted")->setComponentValue({}, control::ControlValue::normal(0.25));
    // The widget holds the mirrored position, 1 - 0.25 = 0.75, while the control value reads back
    // as the 0.25 that was set. Mirroring twice may round, hence the tolerance on the second
    // check.
    EXPECT_DOUBLE_EQ(inverted->getValue(), 0.75);
    EXPECT_NEAR(inverted->getControlValue({}).getNormal(), 0.25, 1e-9);

    // A 20 x 10 thumb on a 120 px track: its top is at 110 - 110 p.
    const auto thumbCentre = [](int x, double p) { return juce::Point<int>(x + 10, 10 + int(110 - 110 * p) + 5); };
    // For p = 0.25 the top is int(82.5) = 82, so the centre is at y = 10 + 82 + 5 = 97; for p =
    // 0.75 it is at 10 + 27 + 5 = 42.
    EXPECT_TRUE(screenShows(thumbCentre(120, 0.25), "#D0D0D0")) << screenPixelAt(thumbCentre(120, 0.25));
    EXPECT_TRUE(screenShows(thumbCentre(150, 0.75), "#D0D0D0")) << screenPixelAt(thumbCentre(150, 0.75));
    // One read is enough, as the wait above has already seen the thumb drawn at its mirrored
    // place.
    EXPECT_EQ(screenPixelAt(thumbCentre(150, 0.25)), "#000080"); // the track, no thumb
    keepScreenshot("widgets-sliders");
}

TEST_F(StylableWidgetWindowTest, TheDefaultPositionStyleShowsAtTheDefaultPositionOnly)
{
    auto* detent = widget<StylableImageLinearSliderComponentVertical>("detent");
    ASSERT_NE(detent, nullptr);
    const juce::Point<int> track(182, 15); // near the top: the thumb stays clear below 0.9
    // Enters the default position, leaves it downwards, returns and leaves it upwards, so the
    // style has to come back as well as go away.
    for (const double value : { 0.5, 0.4, 0.5, 0.6 })
    {
        holder("detent")->setComponentValue({}, control::ControlValue::normal(value));
        const bool atDefault = value == 0.5;
        // Checked without pumping: the style has to switch within setComponentValue, and only the
        // painting may lag.
        EXPECT_EQ(detent->isShowingDefaultPositionStyle(), atDefault) << value;
        EXPECT_TRUE(screenShows(track, atDefault ? "#00FF00" : "#000080")) << value << " " << screenPixelAt(track);
    }
}

TEST_F(StylableWidgetWindowTest, DraggingAVerticalSliderUpGivesRisingValues)
{
    auto* fader = widget<StylableImageLinearSliderComponentVertical>("fader");
    ASSERT_NE(fader, nullptr);
    SliderRecorder recorder;
    fader->addListener(&recorder);
    const auto bounds = fader->getScreenBounds();
    const ButtonRelease release;
    movePointerTo({ bounds.getCentreX(), bounds.getBottom() - 15 });
    tarvelion::test::xdotool("mousedown 1");
    // On a track from y = 10 to 130 the press is at 115 and the moves go to 105, 90, 75, 60, 45
    // and 30. From 105 to 30 is 75 of the 110 px of travel, about 0.68, which leaves room above
    // the 0.5 asked for below.
    for (int y = bounds.getBottom() - 25; y > bounds.getY() + 10; y -= 15)
    {
        movePointerTo({ bounds.getCentreX(), y });
        const auto seen = recorder.values.size();
        // The result is ignored on purpose: a step that brings no report only costs its wait, and
        // the checks after the drag judge the whole series.
        tarvelion::test::pumpUntil([&] { return recorder.values.size() > seen; }, 1000);
    }
    tarvelion::test::xdotool("mouseup 1");
    tarvelion::test::pump(50);
    // Detached before the ASSERT below, which could return and destroy the recorder while the
    // slider still pointed to it.
    fader->removeListener(&recorder);
    ASSERT_GE(recorder.values.size(), 3u);
    for (size_t index = 1; index < recorder.values.size(); ++index)
        EXPECT_GE(recorder.values[index], recorder.values[index - 1]) << index;
    EXPECT_GT(recorder.values.back(), recorder.values.front() + 0.5);
}

TEST_F(StylableWidgetWindowTest, AButtonClicksOnceWhenPressedAndShowsItsToggleState)
{
    auto* go = widget<StylableImageButtonComponent>("go");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->getText(), "GO");
    ClickCounter counter;
    PressRecorder presses;
    // The qualified name picks Button's own listener list, whatever the derived class declares
    // under the same name.
    go->juce::Button::addListener(&counter);
    holder("go")->addListener(&presses);
    movePointerTo(centreOf(*go));
    tarvelion::test::runXdotool({ "click", "1" });
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return presses.events.size() >= 2; }));
    // No pumping comes between the wait and this check, so the click has to be counted by the time
    // the release is reported.
    EXPECT_EQ(counter.clicks, 1);
    EXPECT_EQ(presses.events, juce::StringArray({ "down go", "up go" }));

    const juce::Point<int> corner(12, 82);
    EXPECT_TRUE(screenShows(corner, "#404040")) << screenPixelAt(corner);
    holder("go")->setComponentValue({}, control::ControlValue::logic(true));
    EXPECT_TRUE(screenShows(corner, "#40C040")) << screenPixelAt(corner);
    EXPECT_EQ(counter.clicks, 1); // the state coming back is no click
    keepScreenshot("widgets-button-on");
    holder("go")->removeListener(&presses);
    go->juce::Button::removeListener(&counter);
}

TEST_F(StylableWidgetWindowTest, ASweepMovesThePressThroughTheMouseGroup)
{
    // "pad" searches from five levels up and finds its neighbour; "near" searches its own holder
    // only, so the press never reaches the neighbour and is released when it leaves.
    const struct
    {
        // In the first case the press goes from A to B and back: three presses, of which A takes
        // two and B one. Leaving a pad releases it and counts as a click, so clicks match the "up"
        // events.
        const char *first, *second;
        juce::StringArray events;
        int firstClicks, secondClicks;
    } cases[] = {
        { "padA", "padB", { "down padA", "up padA", "down padB", "up padB", "down padA", "up padA" }, 2, 1 },
        { "padC", "padD", { "down padC", "up padC", "down padC", "up padC" }, 2, 0 },
    };
    for (const auto& c : cases)
    {
        auto* first = widget<StylableImageButtonComponent>(c.first);
        auto* second = widget<StylableImageButtonComponent>(c.second);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        PressRecorder presses;
        ClickCounter firstClicks, secondClicks;
        for (auto* pad : { first, second })
        {
            // The recorder is attached both to the pad and to its holder, yet the expected lists
            // hold each event once, so a press or release must not be reported through both.
            pad->setMouseReportListener(&presses);
            pad->findParentComponentOfClass<LayoutComponent>()->addListener(&presses);
        }
        first->juce::Button::addListener(&firstClicks);
        second->juce::Button::addListener(&secondClicks);
        const bool reaches = c.secondClicks > 0;
        // The count is cumulative over the case, since events are never cleared. Surplus events
        // pass here and are caught by the exact comparison after the release.
        const auto waitFor = [&](int count) {
            return tarvelion::test::pumpUntil([&] { return presses.events.size() >= count; });
        };
        {
            const ButtonRelease release;
            movePointerTo(centreOf(*first));
            tarvelion::test::xdotool("mousedown 1");
            EXPECT_TRUE(waitFor(1)) << c.first;
            // Still inside the first pad, 10 px right of its centre, so the drag begins there
            // before it crosses to the neighbour.
            movePointerTo(centreOf(*first) + juce::Point<int>(10, 0));
            movePointerTo(centreOf(*second));
            EXPECT_TRUE(waitFor(reaches ? 3 : 2)) << c.first;
            // Gives an unwanted press on the second pad time to show up before its absence is
            // checked.
            tarvelion::test::pump(50);
            EXPECT_EQ(second->isDown(), reaches) << c.first;
            EXPECT_FALSE(first->isDown()) << c.first;
            if (reaches)
            {
                // The press shows on the second pad alone (the pads' active colour is orange).
                EXPECT_TRUE(screenShows(centreOf(*second), "#FF8000"));
                EXPECT_EQ(screenPixelAt(centreOf(*first)), "#202020");
                keepScreenshot("widgets-sweep-b");
            }
            movePointerTo(centreOf(*first));
            // Coming back presses the first pad again in both cases: after "up padB" and "down
            // padA" that makes 5 events, or 3 where the neighbour was never pressed.
            EXPECT_TRUE(waitFor(reaches ? 5 : 3)) << c.first;
            tarvelion::test::xdotool("mouseup 1");
            EXPECT_TRUE(waitFor(reaches ? 6 : 4)) << c.first;
        }
        // Lets late events arrive, so that the comparison sees one too many as well as one too
        // few.
        tarvelion::test::pump(50);
        EXPECT_EQ(presses.events, c.events) << c.first;
        EXPECT_EQ(firstClicks.clicks, c.firstClicks) << c.first; // pressed twice, clicking each time
        EXPECT_EQ(secondClicks.clicks, c.secondClicks) << c.first;
        EXPECT_FALSE(first->isDown());
        EXPECT_FALSE(second->isDown());
        for (auto* pad : { first, second })
        {
            // The widgets live on into the next case, while the recorder and counters end with
            // this pass of the loop.
            pad->setMouseReportListener(nullptr);
            pad->findParentComponentOfClass<LayoutComponent>()->removeListener(&presses);
        }
        first->juce::Button::removeListener(&firstClicks);
        second->juce::Button::removeListener(&secondClicks);
    }
}
} // namespace ormolay
