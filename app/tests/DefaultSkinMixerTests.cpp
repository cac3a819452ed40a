// A process of its own (OWN_PROCESS). The pointer's clicks and drags go to a private display of the
// main window's size; as in the panes' suites, the skin's script class changes hold only in a process
// that has loaded no other package before.
#include "app/tests/skin/DefaultSkinFixture.h"
#include "control/ControlAction.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/components/StylableImageSliderComponent.h"
#include "ormolay/components/StylableProgressComponent.h"
#include "ormolay/components/StylableRotarySliderComponents.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

// Named, not anonymous: the test classes derive from the fixture.
namespace default_skin_mixer_tests
{
const juce::File skinFolder = juce::File(TARVELION_SOURCE_DIR).getChildFile("app/skin");

using tarvelion::test::consoleLinesAtOrAbove;
using tarvelion::test::ScopedEdition;

static juce::String hex(int channel) { return juce::String::toHexString(channel); }

/** The package loaded from its folder into a window of the main window's size on a display of the
    suite's own, on the program's control centre with every control the package names. */
class DefaultSkinMixer : public tarvelion::test::DefaultSkinFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1100, 720); }

    DefaultSkinMixer() : DefaultSkinFixture(skinFolder)
    {
        attachCentre();
        startLayout();
    }
    ~DefaultSkinMixer() override
    {
        tarvelion::test::runXdotool({ "mouseup", "1" });
        takeDown();
    }

    /** Loads the package and waits for its load handler, the stored page and the first states. */
    bool load() { return loadAndSettle("mixerChannels[1].colorId === -1"); }

    /** The window takes the host, the grid gets ten columns and the mixer page is shown. */
    bool showMixer()
    {
        showWindow();
        publish("fam(Session)[0x1].GridSize", control::ControlValue::integer((10 << 16) | 8));
        run("showMixer()");
        return waitFor("getComponent('mixer').visible && getComponent('mixerColumna').visible"
                       " && getComponent('volumeSlider1').height > 40 && getComponent('channelNoButton2').width > 0");
    }

    juce::String mixerShown()
    {
        return run(
            "['mixer', 'mixerColumn1', 'mixerColumna', 'volumeSlider1', 'channelNoButton2'].map(function (id) {"
            " var c = getComponent(id); return c === undefined ? id + ' -' : id + ' ' + c.visible + ' ' + c.x + ','"
            " + c.y + ' ' + c.width + 'x' + c.height; }).join('; ') + ' grid ' + columnCount + 'x' + rowCount");
    }

    /** The console's lines of level 3 or more, less the pads' controls, which this suite's
        controls leave out (the pad grids name them through template arguments). */
    static juce::String warnings()
    {
        juce::StringArray lines;
        for (const auto& line : consoleLinesAtOrAbove(3))
            if (!line.contains("fam(PadColumn") && !line.contains("fam(DrummingPadColumn"))
                lines.add(line);
        return lines.joinIntoString("\n");
    }

    static void movePointerTo(juce::Point<int> point)
    {
        tarvelion::test::runXdotool({ "mousemove", "--sync", "1", "1" });
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
        tarvelion::test::pump(50);
    }

    static void click(juce::Component& target)
    {
        movePointerTo(target.getScreenBounds().getCentre());
        tarvelion::test::runXdotool({ "mousedown", "1" });
        tarvelion::test::pump(100);
        tarvelion::test::runXdotool({ "mouseup", "1" });
    }

    /** Waits for a command to the control of that name and gives its action's text. */
    juce::String waitForCommand(const juce::String& name)
    {
        juce::String action;
        tarvelion::test::pumpUntil(
            [&] {
                for (const auto& line : controls.takeReceivedLines())
                    if (line.upToFirstOccurrenceOf(" ", false, false) == name)
                        action = line.fromFirstOccurrenceOf(" ", false, false);
                return action.isNotEmpty();
            },
            30000);
        return action;
    }

    /** A meter's colour ranges as "min-max:RRGGBB" joined by blanks. */
    juce::String meterRanges(const juce::String& id)
    {
        auto* meter = component(id);
        auto* progress = meter != nullptr
                             ? dynamic_cast<ormolay::StylableProgressComponent*>(meter->getStylableComponent())
                             : nullptr;
        if (progress == nullptr)
            return "no meter";
        juce::StringArray ranges;
        for (const auto& range : progress->getColourRanges())
            ranges.add(juce::String(range.min, 2) + "-" + juce::String(range.max, 2) + ":"
                       + range.colour.toDisplayString(false));
        return ranges.joinIntoString(" ");
    }
};

class DefaultSkinMixerEdition : public DefaultSkinMixer, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DefaultSkinMixerEdition, TheMixerHasAStripPerChannelAndEveryChannelAMeter)
{
    const bool video = GetParam();
    ScopedEdition edition(video);
    ASSERT_TRUE(load()) << consoleLinesAtOrAbove(0).joinIntoString("\n");
    EXPECT_EQ(warnings(), "");
    const int strips = video ? 8 : 10;

    // The strips' ids in the mixer's order, after the label strip (and, in the video edition, before
    // the closing one).
    auto* mixer = component("mixer");
    ASSERT_NE(mixer, nullptr);
    juce::StringArray order, expected;
    for (auto* child : mixer->getChildren())
        if (auto* layout = dynamic_cast<ormolay::LayoutComponent*>(child))
            order.add(layout->getStyle().classes.contains("mixerLabelsStart") ? juce::String("start")
                      : layout->getStyle().classes.contains("mixerLabelsEnd")
                          ? juce::String("end")
                          : layout->getName().removeCharacters("[]"));
    expected.add("start");
    for (int n = 1; n <= strips; ++n)
        expected.add("mixerColumn" + hex(n));
    if (video)
        expected.add("end");
    EXPECT_EQ(order.joinIntoString(" "), expected.joinIntoString(" "));

    for (int n = 1; n <= 10; ++n)
    {
        const auto c = hex(n);
        const bool built = n <= strips;
        for (const auto* prefix : { "mixerColumn", "channelNoButton", "columnEqTreb", "columnEqMid", "columnEqBass",
                                    "biFilter", "volumeSlider", "verticalMixerSeparator" })
            EXPECT_EQ(component(prefix + c) != nullptr, built) << prefix << c;
        // A meter for each of the session's columns: the video edition has eight.
        EXPECT_EQ(component("vumeter" + c) != nullptr, built) << "vumeter" << c;
        if (!built)
            continue;
        EXPECT_EQ(run("getComponent('channelNoButton" + c + "').text"), juce::String(n));
        auto* column = component("mixerColumn" + c);
        EXPECT_EQ(withClass(column, "audioOnlyMixerControlsVideo") != nullptr, video) << c;
        for (const auto* name : { "audioOnlyMixerControls", "muteButton", "soloButton", "soloMuteButtonWrapper" })
            EXPECT_NE(withClass(column, name), nullptr) << name << c;
    }
    EXPECT_EQ(withClass(mixer, "audioOnlyMixerControlsLabelVideo") != nullptr, video);
    EXPECT_EQ(run("mixerChannelCount"), juce::String(strips));
}

TEST_F(DefaultSkinMixer, AStripsControlsSendTheirColumnsControlsAndTheFaderFollowsThePointer)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    ASSERT_TRUE(showMixer()) << mixerShown();
    controls.takeReceivedLines();

    // Knobs and the fader turned as their slider's value changes; the buttons clicked.
    struct SliderCase
    {
        const char* id;
        double value;
        const char* control;
    };
    const SliderCase sliders[] = { { "columnEqTreb2", 0.25, "ColumnEqTreb" },
                                   { "columnEqMid2", 0.75, "ColumnEqMid" },
                                   { "columnEqBass2", 0.125, "ColumnEqBass" },
                                   { "biFilter2", 0.875, "BiFilter" },
                                   { "volumeSlider2", 0.5, "ColumnVolume" } };
    for (const auto& c : sliders)
    {
        auto* holder = component(c.id);
        ASSERT_NE(holder, nullptr) << c.id;
        auto* slider = dynamic_cast<juce::Slider*>(holder->getStylableComponent());
        ASSERT_NE(slider, nullptr) << c.id;
        slider->setValue(c.value, juce::sendNotificationSync);
        const auto action = waitForCommand(c.control);
        EXPECT_TRUE(action.contains(juce::String(c.value))) << c.id << ": " << action;
    }

    for (const auto& [name, control] : { std::pair { "muteButton", "ColumnMute" }, { "soloButton", "ColumnSolo" } })
    {
        auto* button = withClass(component("mixerColumn3"), name);
        ASSERT_NE(button, nullptr) << name;
        click(*button);
        const auto action = waitForCommand(control);
        EXPECT_TRUE(action.isNotEmpty()) << name;
        EXPECT_FALSE(action.containsIgnoreCase("false")) << name << ": " << action;
    }

    // The fader of channel 1 at its top, dragged with the pointer to below its bottom: volume 0.
    publish("fam(Column)[0x1].ColumnVolume", control::ControlValue::normal(1.0));
    auto* fader = component("volumeSlider1");
    ASSERT_NE(fader, nullptr);
    auto* faderSlider = dynamic_cast<juce::Slider*>(fader->getStylableComponent());
    ASSERT_NE(faderSlider, nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return faderSlider->getValue() > 0.99; }, 30000));
    controls.takeReceivedLines();
    const auto bounds = fader->getScreenBounds();
    movePointerTo({ bounds.getCentreX(), bounds.getY() + 8 });
    tarvelion::test::runXdotool({ "mousedown", "1" });
    tarvelion::test::pump(100);
    for (int step = 1; step <= 4; ++step)
    {
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(bounds.getCentreX()),
                                      juce::String(bounds.getY() + 8 + step * (bounds.getHeight() + 20) / 4) });
        tarvelion::test::pump(50);
    }
    tarvelion::test::runXdotool({ "mouseup", "1" });
    juce::String last;
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            for (const auto& line : controls.takeReceivedLines())
                if (line.startsWith("ColumnVolume "))
                    last = line;
            return faderSlider->getValue() < 0.001 && last.isNotEmpty();
        },
        30000))
        << faderSlider->getValue() << " " << last;
    EXPECT_EQ(last, "ColumnVolume SetNormal(.[0])");
}

TEST_F(DefaultSkinMixer, SoloDimsTheOtherMetersAMutedChannelStaysDimmedAndColourMinusOneLeavesNoRanges)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    juce::String colours[] = { "", "3", "5", "8" };
    for (int n = 1; n <= 3; ++n)
        publish("fam(Column)[0x" + hex(n) + "].ColorId", control::ControlValue::integer(colours[n].getIntValue()));
    // A meter lit in its accent ("a"), dimmed ("o"), or without ranges ("-").
    const auto expectedRanges = [&](int n, char state) {
        if (state == '-')
            return juce::String();
        const auto colour =
            run("columnColors[" + colours[n] + "]." + (state == 'a' ? "accent" : "accentOff")).toUpperCase();
        return "0.00-0.70:" + colour + " 0.70-0.84:" + colour + " 0.84-1.00:" + colour;
    };
    const auto metersAre = [&](const char* states) {
        return tarvelion::test::pumpUntil(
            [&] {
                for (int n = 1; n <= 3; ++n)
                    if (meterRanges("vumeter" + hex(n)) != expectedRanges(n, states[n - 1]))
                        return false;
                return true;
            },
            30000);
    };
    const auto meters = [&] {
        return meterRanges("vumeter1") + " | " + meterRanges("vumeter2") + " | " + meterRanges("vumeter3");
    };
    ASSERT_TRUE(metersAre("aaa")) << meters();
    EXPECT_EQ(meterRanges("vumeter4"), "") << "the engine's colour id -1";

    const auto logic = [](bool on) { return control::ControlValue::logic(on); };
    struct Step
    {
        const char* control;
        bool on;
        const char* meters;
    };
    // The engine has one solo channel at most: a solo ends before the next begins.
    const Step steps[] = {
        { "[0x3].ColumnMute", true, "aao" }, { "[0x2].ColumnSolo", true, "oao" },  { "[0x2].ColumnSolo", false, "aao" },
        { "[0x3].ColumnSolo", true, "ooa" }, { "[0x3].ColumnSolo", false, "aao" }, { "[0x3].ColumnMute", false, "aaa" },
    };
    for (const auto& step : steps)
    {
        publish(juce::String("fam(Column)") + step.control, logic(step.on));
        EXPECT_TRUE(metersAre(step.meters))
            << step.control << " " << step.on << ": " << meters() << " " << run("JSON.stringify(mixerChannels)");
    }

    // The strip's controls wear the colour's classes, one colour at a time.
    EXPECT_TRUE(
        waitFor("hasClass('channelNoButton2', 'channelNoButton5') && hasClass('volumeSlider2', 'sliderVertical5')"
                " && hasClass('columnEqMid2', 'eqKnob5') && hasClass('biFilter2', 'filterKnob5')"));
    publish("fam(Column)[0x2].ColorId", control::ControlValue::integer(6));
    EXPECT_TRUE(
        waitFor("hasClass('channelNoButton2', 'channelNoButton6') && !hasClass('channelNoButton2', 'channelNoButton5')"
                " && hasClass('columnEqTreb2', 'eqKnob6') && !hasClass('columnEqTreb2', 'eqKnob5')"
                " && hasClass('volumeSlider2', 'sliderVertical6') && !hasClass('volumeSlider2', 'sliderVertical5')"));
    colours[2] = "6";
    EXPECT_TRUE(metersAre("aaa")) << meters();
    // The drum editor's channel 2 button takes the dimmed colour as background, the accent when active.
    EXPECT_TRUE(waitFor("getComponent('previewGroupWrapperdrum2').backgroundColor.toUpperCase().indexOf("
                        "columnColors[6].accentOff.toUpperCase()) >= 0"
                        " && getComponent('previewGroupWrapperdrum2').backgroundColorActive.toUpperCase().indexOf("
                        "columnColors[6].accent.toUpperCase()) >= 0"))
        << run("getComponent('previewGroupWrapperdrum2').backgroundColor");

    // No colour: no ranges, and the controls keep the last colour's classes.
    publish("fam(Column)[0x1].ColorId", control::ControlValue::integer(-1));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return meterRanges("vumeter1").isEmpty(); }, 30000))
        << meterRanges("vumeter1");
    EXPECT_TRUE(waitFor("hasClass('channelNoButton1', 'channelNoButton3')"));
    publish("fam(Column)[0x3].ColumnSolo", logic(true));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return meterRanges("vumeter2") == expectedRanges(2, 'o'); }, 30000));
    EXPECT_EQ(meterRanges("vumeter1"), "")
        << "a meter without a colour stays without ranges when another channel goes solo";
    EXPECT_EQ(warnings(), "");
}

TEST_F(DefaultSkinMixer, TheColourButtonsPopoverHoldsSixteenSwatchesAndASwatchSendsItsColourId)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    ASSERT_TRUE(showMixer()) << mixerShown();
    auto* holder = component("channelNoButton2");
    ASSERT_NE(holder, nullptr);
    auto* button = dynamic_cast<ormolay::StylableImageButtonComponent*>(holder->getStylableComponent());
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->hasPopover());
    auto* content = button->getPopoverHolder();
    ASSERT_NE(content, nullptr);
    EXPECT_NE(withClass(content, "focusedPadColorContainer"), nullptr);
    for (int k = 0; k < 16; ++k)
        EXPECT_NE(withClass(content, "swatchColor" + juce::String(k)), nullptr) << k;

    // Each swatch sets channel 2's colour id to its own.
    for (const int k : { 0, 9, 15 })
    {
        controls.takeReceivedLines();
        auto* swatch =
            dynamic_cast<juce::Button*>(withClass(content, "swatchColor" + juce::String(k))->getStylableComponent());
        ASSERT_NE(swatch, nullptr) << k;
        swatch->triggerClick();
        EXPECT_EQ(waitForCommand("ColorId"), "SetInteger(" + juce::String(k) + ")") << k;
    }

    // With the pointer: a click on the button opens the swatches beside it, and a click on one sends its id.
    click(*button);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return content->isShowing() && content->getWidth() > 100; }, 30000));
    auto* swatch = withClass(content, "swatchColor6");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return swatch->isShowing() && swatch->getHeight() > 10; }, 30000));
    controls.takeReceivedLines();
    click(*swatch);
    EXPECT_EQ(waitForCommand("ColorId"), "SetInteger(6)");
}

TEST_F(DefaultSkinMixer, TheFilterKnobsArcRunsFromItsCentreToItsValue)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    ASSERT_TRUE(showMixer()) << mixerShown();
    auto* holder = component("biFilter2");
    ASSERT_NE(holder, nullptr);
    auto* knob = dynamic_cast<ormolay::StylableDrawableRotarySliderComponent*>(holder->getStylableComponent());
    ASSERT_NE(knob, nullptr);

    // The gauge ring the arc shows through, at the knob image's 29.4 of 70; a point at an angle
    // clockwise from the top is in the arc's colour or not.
    const auto lit = [&](const juce::Image& picture, float degrees) {
        const float radius = 0.42f * (float) std::min(picture.getWidth(), picture.getHeight());
        const float a = juce::degreesToRadians(degrees);
        const auto pixel =
            picture.getPixelAt(juce::roundToInt((float) picture.getWidth() * 0.5f + radius * std::sin(a)),
                               juce::roundToInt((float) picture.getHeight() * 0.5f - radius * std::cos(a)));
        const auto arc = knob->getArcColour();
        return std::abs(pixel.getRed() - arc.getRed()) + std::abs(pixel.getGreen() - arc.getGreen())
                   + std::abs(pixel.getBlue() - arc.getBlue())
               < 60;
    };
    // The value from the engine, as a remote's or the column's change comes back. The needle points
    // 68 degrees right of the top at 0.75 and left at 0.25: the points read lie away from it, and
    // the one 100 degrees left lies on the way from the knob's minimum, which no arc crosses.
    const struct
    {
        double value;
        bool left, right; // lit 30 degrees left and right of the top
    } cases[] = { { 0.75, false, true }, { 0.25, true, false }, { 0.5, false, false } };
    for (const auto& c : cases)
    {
        publish("fam(Column)[0x2].BiFilter", control::ControlValue::normal(c.value));
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return std::abs(knob->getValue() - c.value) < 1e-6; }, 30000))
            << c.value << ": " << knob->getValue();
        const auto picture = knob->createComponentSnapshot(knob->getLocalBounds(), true, 1.0f);
        EXPECT_EQ(lit(picture, -30.0f), c.left) << c.value;
        EXPECT_EQ(lit(picture, 30.0f), c.right) << c.value;
        EXPECT_FALSE(lit(picture, -100.0f)) << c.value;
    }
    EXPECT_EQ(warnings(), "");
}

INSTANTIATE_TEST_SUITE_P(Editions, DefaultSkinMixerEdition, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Video" : "Audio"; });
} // namespace default_skin_mixer_tests
