/*
 * Drives the native touch bar items of a loaded skin the way a finger, a script or the engine
 * would, and checks what they show and what they send. The fixture builds one skin and one strip
 * for all the tests, and each test picks its items from the strip by id. Many ids also name a
 * holder whose skin component does the real work, so a test can change one side and look at the
 * other. What reaches the engine is read from the recorder, which is expected to hold only what
 * came since it was last read.
 */
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "ormolay/components/StylableAudioTimelineComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/components/StylableImageSliderComponent.h"
#include "ormolay/components/StylableProgressComponent.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/RecordingControllable.h"
#include "ormolay/tests/TouchbarSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace ormolay
{
namespace
{
using tarvelion::test::pumpUntil;

// The skin document. The drawn class takes its colours from look and replaces only the two
// pictures, so a button of that class still shows ff112233. The handler script logs its arguments
// joined by a comma and a space, which is the form the tests compare, as in "handler(0.25, gain)".
const char* const touchbarProxyApplication = R"xml(<application><head>
    <style>
      <look background-color="ff112233" background-color-active="ff445566" color="ff778899" color-active="ffaabbcc"
            background-image="normal.png" background-image-active="active.png"/>
      <drawn inherit-from="look" background-image="icon.svg" background-image-active="icon.svg"/>
      <bar background-color="ff010203" color="ff040506" color-over="ff0000ff" color-active-over="ff00ff00"/>
      <timelineBox width="200px" height="40px"/>
      <snapBox width="120px" height="40px"/>
    </style>
    <script>function handler() { log('handler(' + Array.prototype.map.call(arguments, String).join(', ') + ')'); }</script>
    <touchbar source="strip.xml"/>
  </head><body>
    <audioTimeline id="timeline" class="timelineBox"/>
    <block id="snapped" class="snapBox"/>
  </body></application>)xml";

// The strip's children decide what a button becomes: page holds a popover and turns into a popover
// item, quantise holds an option and turns into a scrubber, while toggle stays a button. The
// control addresses are aliases that SetUp points at the recorder.
const char* const touchbarProxyStrip = R"xml(<touchbar id="strip" default="true">
    <button id="toggle" class="look" onClickControlAddressOut="logic" onClick="handler('toggle')">Toggle<param name="toggleable" value="true"/></button>
    <button id="page" class="drawn">Page<popover id="sub"><block id="subLabel">x</block></popover></button>
    <block id="label">Hello</block>
    <progress id="meter" class="bar" onMouseDownControlAddressOut="trigger">Meter</progress>
    <slider-horizontal id="gain" onValueChangedControlAddressOut="normal" onValueChanged="handler">Gain</slider-horizontal>
    <button id="quantise" onClickControlAddressOut="logic" onClick="handler('quantise')">Q<option value="1">1</option></button>
    <waveform id="wave" componentId="timeline"/>
    <componentImage id="snap" componentId="snapped"/>
  </touchbar>)xml";

/** Keeps the lines written to the process log, then gives the log back to its logger. */
struct TouchbarLogCapture : juce::Logger
{
    // The initialiser reads the current logger before the body replaces it. The other way round,
    // previous would be this object and the destructor would leave a destroyed logger installed.
    TouchbarLogCapture() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }
    ~TouchbarLogCapture() override { juce::Logger::setCurrentLogger(previous); }
    void logMessage(const juce::String& message) override { lines.add(message); }
    juce::Logger* const previous;
    juce::StringArray lines;
};

class TouchbarProxyTest : public test::TouchbarFixture
{
protected:
    // Order matters: the control centre, aliases and pictures are in place before the skin loads,
    // and the window is shown after it. A failed assertion here makes gtest skip the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        centre.setMainControllable(&recorder);
        centre.finishStartUpRegistration();
        ASSERT_TRUE(pumpUntil([&] { return !centre.isRegistering(); }));
        for (const char* name : { "logic", "trigger", "normal" })
            aliases.addAlias(name, recorder.addressOf(name));
        manager->getGuiActionManager()->setControlCenter(&centre);
        manager->setAliasTranslator(&aliases);

        // loadSkin writes text files only, so the pictures go straight into its folder beforehand.
        // Their different sides, 8 and 12 pixels, let a test tell from the width alone which one a
        // button shows.
        for (const auto& [name, side, colour] : { std::tuple { "normal.png", 8, juce::Colours::blue },
                                                  std::tuple { "active.png", 12, juce::Colours::yellow } })
        {
            juce::Image picture(juce::Image::ARGB, side, side, true);
            picture.clear(picture.getBounds(), colour);
            juce::MemoryOutputStream png;
            juce::PNGImageFormat().writeImageToStream(picture, png);
            folder.getChildFile(name).replaceWithData(png.getData(), png.getDataSize());
        }
        ASSERT_TRUE(loadSkin({
            { "application.xml", touchbarProxyApplication },
            { "strip.xml", touchbarProxyStrip },
            { "icon.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                          R"(<rect width="10" height="10" fill="#00ff00"/></svg>)" },
        }));
        // Showing the window brings the peer that the touch bars attach to, so the isAttached
        // check below can only come after it.
        show();
        strip = touchbarNamed("strip");
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(strip->isAttached());
        // Drops whatever loading and showing caused, so that each test starts from an empty record
        // and no script calls.
        recorder.takeReceived();
        test::ScriptHandlers::clear();
    }
    // The centre, recorder and aliases are members of this class and are destroyed before the base
    // destructor deletes the layout manager. Their pointers are therefore taken back here, while
    // both sides still exist.
    void TearDown() override
    {
        manager->setAliasTranslator(nullptr);
        GuiActionManager::getInstance().setControlCenter(nullptr);
        centre.setMainControllable(nullptr);
    }

    // Gives null both when no holder has the id and when its component is of another type, so a
    // non-null result also proves the type.
    template <typename Widget>
    Widget* widget(const juce::String& id) const
    {
        auto* found = holder(id);
        return found != nullptr ? dynamic_cast<Widget*>(found->getStylableComponent()) : nullptr;
    }
    // Eight upper-case hex digits with alpha first, so the skin's "ff112233" is compared as
    // "FF112233". An unset colour reads "none" and shows up plainly in a failure message.
    static juce::String colourText(const platform::touchbar::Colour& colour)
    {
        return colour.has_value() ? colour->toDisplayString(true) : juce::String("none");
    }

    control::ControlCenter centre;
    test::RecordingControllable recorder;
    control::AliasTable aliases;
    Touchbar* strip = nullptr;
};
} // namespace

TEST_F(TouchbarProxyTest, AButtonShowsTheSkinButtonsStateAndATouchClicksIt)
{
    auto* native = viewOf<TouchbarButton>(*strip, "toggle");
    auto* skin = widget<StylableImageButtonComponent>("toggle");
    ASSERT_NE(native, nullptr);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(native->getTitle(), "Toggle");
    EXPECT_EQ(native->getImagePosition(), platform::touchbar::Button::ImagePosition::imageLeft);
    // Used at the start and again after the control has gone on and off, to prove that colours,
    // state and picture all come back. The assertion inside leaves only the lambda, not the test.
    const auto normalLook = [&] {
        EXPECT_EQ(colourText(native->getBezelColour()), "FF112233");
        EXPECT_EQ(colourText(native->getTitleTextColour()), "FF778899");
        EXPECT_FALSE(native->getState());
        // The bitmap, at 18 points square.
        ASSERT_FALSE(native->getImage().isNull());
        EXPECT_EQ(native->getImage().pixels.getWidth(), 8);
        EXPECT_EQ(native->getImage().pixels.getPixelAt(4, 4), juce::Colours::blue);
        EXPECT_EQ(native->getImage().width, 18.0f);
    };
    normalLook();

    // The bound control turning on, as a state from the engine does.
    skin->setControlValue({}, control::ControlValue::logic(true));
    ASSERT_TRUE(skin->getToggleState());
    EXPECT_EQ(colourText(native->getBezelColour()), "FF445566");
    EXPECT_EQ(colourText(native->getTitleTextColour()), "FFAABBCC");
    EXPECT_TRUE(native->getState());
    ASSERT_FALSE(native->getImage().isNull());
    EXPECT_EQ(native->getImage().pixels.getWidth(), 12);
    EXPECT_EQ(native->getImage().pixels.getPixelAt(6, 6), juce::Colours::yellow);
    EXPECT_EQ(native->getImage().height, 18.0f);
    EXPECT_EQ(native->getTitle(), "Toggle");

    skin->setControlValue({}, control::ControlValue::logic(false));
    normalLook();
    // Covers both setControlValue calls above: a state that came from the engine is not sent back
    // to it.
    EXPECT_EQ(recorder.takeReceived(), "");

    // A colour set on the holder (as a script's backgroundColor does) comes over at once.
    holder("toggle")->setBackgroundColor(LayoutColor(juce::Colour(0xff000001)));
    EXPECT_EQ(colourText(native->getBezelColour()), "FF000001");

    // A touch is the skin button's click: its script and its control, on touch-down.
    native->touchDown();
    EXPECT_TRUE(native->isHighlighted());
    EXPECT_EQ(recorder.takeReceived(), "logic ToggleLogic 1");
    EXPECT_EQ(test::ScriptHandlers::calls(), juce::StringArray({ "handler(toggle)" }));
    native->touchUp();
    EXPECT_EQ(recorder.takeReceived(), "");

    // A holder without a skin button: dark grey, and a touch reaches nothing.
    LayoutComponent bare(nullptr, nullptr, nullptr, false);
    // With a click address set, the empty record below shows that the missing skin button keeps
    // the touch quiet, not a missing address.
    bare.addresses.click = "logic";
    // Declared after bare and so destroyed before it, which keeps the holder alive as long as the
    // button points to it.
    TouchbarButton loose("Loose");
    loose.setLayoutComponent(&bare);
    EXPECT_EQ(loose.getBezelColour(), std::optional<juce::Colour>(juce::Colours::darkgrey));
    loose.touchDown();
    EXPECT_EQ(recorder.takeReceived(), "");
}

TEST_F(TouchbarProxyTest, APopoversCollapsedButtonFollowsTheHoldersTextAndTheSkinButtonsLook)
{
    auto* popover = dynamic_cast<TouchbarPopover*>(itemOf(*strip, "page"));
    ASSERT_NE(popover, nullptr);
    auto* collapsed = popover->getProxy().getCollapsedButton();
    ASSERT_NE(collapsed, nullptr);
    EXPECT_EQ(popover->getCollapsedRepresentation(), collapsed);
    EXPECT_EQ(popover->getCollapsedRepresentationLabel(), "Page");
    EXPECT_EQ(collapsed->getTitle(), "Page");
    EXPECT_EQ(collapsed->getImagePosition(), platform::touchbar::Button::ImagePosition::imageLeft);
    EXPECT_EQ(colourText(collapsed->getBezelColour()), "FF112233");
    // An SVG icon is drawn into 36 pixels square.
    ASSERT_FALSE(collapsed->getImage().isNull());
    EXPECT_EQ(collapsed->getImage().pixels.getWidth(), 36);
    // The icon is a 10 by 10 green square without a margin, so the centre of the 36 pixel picture
    // must be green once it is scaled up.
    EXPECT_EQ(collapsed->getImage().pixels.getPixelAt(18, 18), juce::Colour(0xff00ff00));
    EXPECT_EQ(collapsed->getImage().width, 18.0f);

    manager->runScript("getComponent('page').text = 'Tune'", "test", 0);
    // The script's change arrives through the message loop, hence the wait. The title is then
    // checked without another wait, so label and button have to change together.
    ASSERT_TRUE(pumpUntil([&] { return popover->getCollapsedRepresentationLabel() == "Tune"; }));
    EXPECT_EQ(collapsed->getTitle(), "Tune");

    widget<StylableImageButtonComponent>("page")->setControlValue({}, control::ControlValue::logic(true));
    EXPECT_EQ(colourText(collapsed->getBezelColour()), "FF445566");
    EXPECT_TRUE(collapsed->getState());

    // Opening it shows the sub page and sends nothing to the skin.
    collapsed->touchDown();
    EXPECT_TRUE(popover->isPopoverShown());
    EXPECT_EQ(popover->getPopoverTouchBar(), strip->getSubTouchbars()[0]->getNativeTouchBar());
    EXPECT_EQ(recorder.takeReceived(), "");
}

TEST_F(TouchbarProxyTest, ALabelShowsTheBlocksText)
{
    auto* label = viewOf<TouchbarLabel>(*strip, "label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getStringValue(), "Hello");
    holder("label")->setText("World");
    ASSERT_TRUE(pumpUntil([&] { return label->getStringValue() == "World"; }));
}

TEST_F(TouchbarProxyTest, AProgressBarShowsTheValueOnceAndItsStyleColours)
{
    auto* native = viewOf<TouchbarProgress>(*strip, "meter");
    auto* skin = widget<StylableProgressComponent>("meter");
    ASSERT_NE(native, nullptr);
    ASSERT_NE(skin, nullptr);
    auto* bar = native->getIndicator();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(colourText(native->getBezelColour()), "FF010203");
    EXPECT_EQ(colourText(native->getTitleTextColour()), "FF040506");
    EXPECT_EQ(colourText(bar->getEmptyColour()), "FF0000FF");
    EXPECT_EQ(colourText(bar->getProgressColour()), "FF00FF00");
    EXPECT_FALSE(bar->isIndeterminate());
    EXPECT_TRUE(bar->isAnimating());
    EXPECT_EQ(bar->getAppearanceName(), "NSAppearanceNameVibrantDark");

    // The hidden component tells its listeners while it animates (an active Logic value keeps it so).
    skin->setControlValue({}, control::ControlValue::logic(true));
    skin->setValue(0.5);
    EXPECT_EQ(native->getProgressValue(), 0.5);
    // The skin component counts from 0 to 1 and the native bar from 0 to 100, so 0.5 becomes 50.
    EXPECT_EQ(bar->getDoubleValue(), 50.0);
    // Setting the same value again must not ask for a redraw, while the change to 0.25 must. The
    // count is compared with this one, not with a fixed number.
    const auto redraws = bar->getDisplayRequests();
    skin->setValue(0.5);
    EXPECT_EQ(bar->getDisplayRequests(), redraws);
    skin->setValue(0.25);
    EXPECT_EQ(bar->getDoubleValue(), 25.0);
    EXPECT_GT(bar->getDisplayRequests(), redraws);

    // Pinned 4 points inside the button, filled a quarter.
    native->setFrame({ 0.0f, 0.0f, 108.0f, 38.0f });
    EXPECT_EQ(bar->getFrame(), juce::Rectangle<float>(4.0f, 4.0f, 100.0f, 30.0f));
    const auto image = native->render();
    EXPECT_EQ(image.getPixelAt(4 + 10, 19), juce::Colour(0xff00ff00));
    EXPECT_EQ(image.getPixelAt(4 + 60, 19), juce::Colour(0xff0000ff));

    // A touch is a left mouse-down on the holder.
    native->touchDown();
    EXPECT_EQ(recorder.takeReceived(), "trigger Trigger 1");
}

TEST_F(TouchbarProxyTest, MovingTheSliderSetsTheSkinSliderAndSendsOneSetNormalPerMove)
{
    auto* native = dynamic_cast<TouchbarSlider*>(itemOf(*strip, "gain"));
    auto* skin = widget<StylableImageSliderComponent>("gain");
    ASSERT_NE(native, nullptr);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(native->getMaxValue(), 1.0);

    native->slideTo(0.25);
    EXPECT_DOUBLE_EQ(skin->getValue(), 0.25);
    // Read directly after the move, without pumping. If the skin slider's own change were sent as
    // well, a second entry would show up here.
    EXPECT_EQ(recorder.takeReceived(), "normal SetNormal(.[0.25]) 1");
    native->slideTo(0.75);
    EXPECT_EQ(recorder.takeReceived(), "normal SetNormal(.[0.75]) 1");
    // The script calls are not emptied between the moves, so the list holds both, in order.
    EXPECT_EQ(test::ScriptHandlers::calls(), juce::StringArray({ "handler(0.25, gain)", "handler(0.75, gain)" }));
    // Nothing follows later for the same moves.
    tarvelion::test::pump(100);
    EXPECT_EQ(recorder.takeReceived(), "");

    // A state from the engine moves both sliders and sends nothing.
    skin->setControlValue({}, control::ControlValue::normal(0.4));
    // 0.4 has no exact binary form, unlike the quarters above, so it is compared within a
    // tolerance.
    ASSERT_TRUE(pumpUntil([&] { return std::abs(native->getDoubleValue() - 0.4) < 1e-9; }));
    EXPECT_EQ(recorder.takeReceived(), "");
}

TEST_F(TouchbarProxyTest, TheWaveformRendersAtTwiceItsSizeAndDrawsThePositionLine)
{
    auto* wave = viewOf<TouchbarWaveform>(*strip, "wave");
    auto* timeline = widget<StylableAudioTimelineComponent>("timeline");
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(wave->getProxy().getTimeline(), timeline);
    // Made with a zero frame, it rendered the timeline's whole area.
    ASSERT_FALSE(wave->getImage().isNull());
    EXPECT_EQ(wave->getImage().pixels.getWidth(), timeline->getWidth());

    wave->setFrame({ 0.0f, 0.0f, 100.0f, 30.0f });
    // Two pixels a point: a frame of 100 by 30 gives a picture of 200 by 60.
    EXPECT_EQ(wave->getImage().pixels.getWidth(), 200);
    EXPECT_EQ(wave->getImage().pixels.getHeight(), 60);
    EXPECT_EQ(wave->getNormalPosition(), 0.0);
    auto image = wave->render();
    EXPECT_EQ(image.getPixelAt(0, 15), juce::Colours::red);
    EXPECT_NE(image.getPixelAt(50, 15), juce::Colours::red);

    timeline->setPlayPosition(0.5);
    ASSERT_TRUE(pumpUntil([&] { return wave->getNormalPosition() == 0.5; }));
    image = wave->render();
    // Position 0.5 of a 100 point frame is x = 50. The check at x = 0 below shows that the line
    // moved and was not drawn a second time.
    EXPECT_EQ(image.getPixelAt(50, 15), juce::Colours::red);
    EXPECT_NE(image.getPixelAt(0, 15), juce::Colours::red);
}

TEST_F(TouchbarProxyTest, AComponentImageIsASnapshotTakenWhenTheComponentReportsNewContent)
{
    auto* view = viewOf<TouchbarComponentImage>(*strip, "snap");
    auto* body = holder("snapped");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(body, nullptr);
    view->setFrame({ 0.0f, 0.0f, 60.0f, 20.0f });
    // A frame alone makes no picture; the first one is taken inside the sendTextChanged call
    // below, which needs no pumping.
    EXPECT_TRUE(view->getImage().isNull());
    const auto bounds = body->getBounds();

    body->sendTextChanged();
    ASSERT_FALSE(view->getImage().isNull());
    // 120 by 40 is the size of the snapBox class and also twice the view's frame of 60 by 20.
    EXPECT_EQ(view->getImage().pixels.getWidth(), 120);
    EXPECT_EQ(view->getImage().pixels.getHeight(), 40);
    // Taking the snapshot must leave the component's place and size in the skin as they were.
    EXPECT_EQ(body->getBounds(), bounds);
    EXPECT_TRUE(view->acceptsFirstResponder());
}

TEST_F(TouchbarProxyTest, AScrubberSelectionIsLoggedAndChangesNothingInTheSkin)
{
    auto* scrubber = viewOf<TouchbarScrubber>(*strip, "quantise");
    ASSERT_NE(scrubber, nullptr);
    EXPECT_EQ(scrubber->getLayoutComponent(), holder("quantise"));
    const auto text = holder("quantise")->getText();
    // Installed after the lookups, so it holds just what the touch itself logs.
    TouchbarLogCapture log;
    scrubber->touchItem(3);
    EXPECT_EQ(log.lines, juce::StringArray({ "selectedIndex = 3" }));
    EXPECT_EQ(scrubber->getSelectedIndex(), 3);
    EXPECT_EQ(recorder.takeReceived(), "");
    // The strip gives quantise a click address and an onClick script, so silence on both shows
    // that a selection is not treated as a click.
    EXPECT_TRUE(test::ScriptHandlers::calls().isEmpty());
    EXPECT_EQ(holder("quantise")->getText(), text);
}

TEST_F(TouchbarProxyTest, AHolderDeletedFirstLeavesItsItemInert)
{
    auto* native = viewOf<TouchbarButton>(*strip, "toggle");
    auto* slider = dynamic_cast<TouchbarSlider*>(itemOf(*strip, "gain"));
    ASSERT_NE(native, nullptr);
    ASSERT_NE(slider, nullptr);
    // The native items are looked up first because they outlive their holders here. Each proxy has
    // to drop its pointers when its holder goes, or the touches below would reach deleted objects.
    delete holder("toggle");
    delete holder("gain");
    EXPECT_EQ(native->getProxy().getButton(), nullptr);
    EXPECT_EQ(native->getProxy().getLayoutComponent(), nullptr);
    native->touchDown();
    slider->slideTo(0.5);
    EXPECT_EQ(recorder.takeReceived(), "");
    // The touch bar still goes cleanly (ASan watches the unbinding).
    touchbars().clear();
}
} // namespace ormolay
