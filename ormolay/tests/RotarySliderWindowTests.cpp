/*
 * Shows two rotary sliders from a small skin in a real X window and checks one's popover and the
 * pixels both paint. SetUp writes the skin and its generated images to a temporary folder, maps
 * the window, loads the skin into the LayoutManager singleton and waits until the knob is laid
 * out. The tests then set control values directly and pump the message loop, which timers and
 * painting need. Pixels are read from the X root window, where skin and screen coordinates agree
 * because the window sits at 0,0.
 */
#include "ormolay/components/StylableRotarySliderComponents.h"
#include "ormolay/layout/SkinSource.h"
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
const char* const rotaryKnobSkin = R"(<application><head><style>
  <page width="300px" height="200px" background-color="ffffffff"/>
  <strip x="20px" y="20px" width="60px" height="60px" button-normal="strip.png" button-slice-count="4"
         button-angle-origin="0" button-angle-start="0" button-angle-end="2" button-mask="clear.png"
         color="ff00c0c0" background-color="ff303030"/>
  <knob x="120px" y="20px" width="60px" height="60px" background-color="ff202020" button-normal="knob.png"
        button-mask="ring.png" button-angle-origin="1.2" button-angle-start="1.2" button-angle-end="2.8" color="ffff8000"/>
  <box width="80px" height="40px" background-color="ff404040"/>
  <readout width="60px" height="20px" background-color="ff00ff00"/>
</style></head>
<body class="page">
  <slider-rotary id="strip" class="strip"/>
  <slider-rotary-drawable id="knob" class="knob">
    <popover class="box"><block id="readout" class="readout"/></popover>
  </slider-rotary-drawable>
</body></application>)";

/** Both knobs in a window on a display of the suite's own (the popover is a window of its own). */
class RotarySliderWindowTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        folder.write("manifest.xml", "<manifest><name>Knobs</name></manifest>");
        folder.write("application.xml", rotaryKnobSkin);
        // Dividing x by 20 picks the colour, so each 20 pixel square of the 80 pixel image is one
        // frame: x from 40 to 59 gives index 2, blue.
        const juce::uint32 colours[] = { 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff };
        writeImage("strip.png", 80, 20, [&](int x, int) { return juce::Colour(colours[x / 20]); });
        writeImage("clear.png", 20, 20, [](int, int) { return juce::Colour(0x00000000); });
        writeImage("knob.png", 60, 60, [](int x, int y) {
            const bool dot = juce::Point<int>(x, y).getDistanceFrom({ 30, 12 }) < 5;
            return juce::Colour(dot ? 0xffffffff : 0x00000000);
        });
        // Opaque only between radius 22 and 29 around the centre 30,30; the area within stays
        // transparent.
        writeImage("ring.png", 60, 60, [](int x, int y) {
            const auto r = juce::Point<int>(x, y).getDistanceFrom({ 30, 30 });
            return juce::Colour(r > 22 && r < 29 ? 0xff000000 : 0x00000000);
        });
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 300, 200);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        ASSERT_NE(manager->getBodyComponent(), nullptr);
        manager->getBodyComponent()->setBounds(0, 0, 300, 200);
        knob = widget<StylableDrawableRotarySliderComponent>("knob");
        // A failed assertion in SetUp makes googletest skip the test body, so the tests can use
        // manager and knob without checking them.
        ASSERT_NE(knob, nullptr);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return knob->isShowing() && knob->getWidth() == 60; }));
    }
    void TearDown() override
    {
        // The manager was initialised with a pointer to host, so it goes first, while host and its
        // window still exist.
        LayoutManager::deleteInstance();
        window.reset();
    }

    void writeImage(const char* name, int width, int height, const std::function<juce::Colour(int, int)>& pixel)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt(x, y, pixel(x, y));
        juce::FileOutputStream stream(folder.getChildFile(name));
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }
    template <typename Widget>
    Widget* widget(const juce::String& id) const
    {
        // The result is null both for an id the layout lacks and for a component of another type,
        // so callers check it.
        auto* holder = test::findLayoutComponent(*manager, id);
        return holder != nullptr ? dynamic_cast<Widget*>(holder->getStylableComponent()) : nullptr;
    }
    static void keepScreenshot(const char* name)
    {
        if (const char* shots = std::getenv("TARVELION_SCREENSHOTS"))
            tarvelion::test::runAndRead(std::string("import -window root ") + shots + "/" + name + ".png");
    }

    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
    StylableDrawableRotarySliderComponent* knob = nullptr;
};
} // namespace

TEST_F(RotarySliderWindowTest, TheDrawableKnobsPopoverShowsOnAChangeAndHidesAfterTheTimeout)
{
    auto* callout = knob->getCallout();
    ASSERT_NE(callout, nullptr);
    ASSERT_NE(knob->getPopoverContent(), nullptr);
    EXPECT_EQ(knob->getPopoverContent()->getId(), "readout");
    EXPECT_EQ(knob->getPopoverHideTimeout(), 500);
    EXPECT_FALSE(callout->isOpen());
    using Timers = StylableDrawableRotarySliderComponent;

    // Driven by the timer callbacks: a change shows it and arms the hide timer, which hides it.
    knob->setControlValue({}, control::ControlValue::normal(0.3));
    EXPECT_TRUE(callout->isOpen());
    EXPECT_TRUE(knob->isTimerRunning(Timers::hidePopoverTimer));
    EXPECT_TRUE(knob->getPopoverContent()->isShowing());
    tarvelion::test::pump(100);
    keepScreenshot("rotary-popover");
    // Called by hand, the callback hides the popover without waiting out the 500 ms; the 100 ms
    // pumped above are too short for the timer to have done it.
    knob->timerCallback(Timers::hidePopoverTimer);
    EXPECT_FALSE(callout->isOpen());
    EXPECT_FALSE(knob->isTimerRunning(Timers::hidePopoverTimer));
    knob->setControlValue({}, control::ControlValue::normal(0.3)); // no change, no popover
    EXPECT_FALSE(callout->isOpen());

    // On the clock: changes keep it open, and it goes a timeout after the last one.
    knob->setPopoverHideTimeout(300);
    juce::uint32 lastChange = 0;
    for (const double value : { 0.4, 0.5, 0.6 })
    {
        if (lastChange != 0)
            tarvelion::test::pump(100);
        // On the first value the popover is still shut from the steps above, so only the later
        // passes check it here. Their 100 ms pause is shorter than the 300 ms timeout.
        EXPECT_TRUE(value == 0.4 || callout->isOpen()) << value; // still open from the change before
        knob->setControlValue({}, control::ControlValue::normal(value));
        lastChange = juce::Time::getMillisecondCounter();
        EXPECT_TRUE(callout->isOpen()) << value;
    }
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !callout->isOpen(); }));
    // lastChange is read after the value is set, so the measured wait can fall slightly short of
    // 300 ms, and 250 leaves room for that. A timer still counting from the change to 0.4 would
    // end about 100 ms after the last change and fail here.
    EXPECT_GE(juce::Time::getMillisecondCounter() - lastChange, 250u);
}

TEST_F(RotarySliderWindowTest, BothKnobsPaintTheirValuesOnScreen)
{
    auto* strip = widget<StylableImageRotarySliderComponent>("strip");
    ASSERT_NE(strip, nullptr);
    strip->setControlValue({}, control::ControlValue::normal(0.6));
    // A 1 ms timeout gets rid of the popover quickly; as a window of its own it would be part of
    // the screen capture.
    knob->setPopoverHideTimeout(1);
    knob->setControlValue({}, control::ControlValue::normal(0.75));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !knob->getCallout()->isOpen(); }));
    tarvelion::test::pump(200);
    keepScreenshot("rotary-knobs");
    // Captures the root window, cuts out one pixel and has convert print it as text. Searching for
    // 0,0: first skips the header line, which has a # of its own; from 0,0: (0,0,255) #0000FF blue
    // the seven characters #0000FF remain. A failed command gives an empty string, which matches
    // no colour.
    const auto pixel = [](int x, int y) {
        const auto command = "import -window root png:- 2>/dev/null | convert png:- -crop 1x1+" + std::to_string(x)
                             + "+" + std::to_string(y) + " txt:- 2>/dev/null";
        return juce::String(tarvelion::test::runAndRead(command))
            .fromFirstOccurrenceOf("0,0:", false, false)
            .fromFirstOccurrenceOf("#", true, false)
            .substring(0, 7);
    };
    EXPECT_EQ(pixel(50, 50), "#0000FF");  // frame 2 of the strip at 0.6 of a turn
    // This is point 10,30 within the knob, 20 from its centre: inside the ring's inner radius of
    // 22 and clear of the dot, so the background shows.
    EXPECT_EQ(pixel(130, 50), "#202020"); // the knob's track inside the ring
}
} // namespace ormolay
