// A process of its own (OWN_PROCESS). The default skin's effect pad, channel selector, video pane and
// video pads, loaded in-process on a control centre whose controls record what the skin sends, with
// real mouse events under Xvfb; as in the panes' suites, the skin's script class changes hold only in
// a process that has loaded no other package before.
#include "app/tests/skin/DefaultSkinFixture.h"
#include "control/ControlAction.h"
#include "ormolay/components/LayoutComponent.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Named, not anonymous: the test classes derive from the fixture.
namespace default_skin_fx_video_tests
{
const juce::File skinFolder = juce::File(TARVELION_SOURCE_DIR).getChildFile("app/skin");

using tarvelion::test::consoleLinesAtOrAbove;
using tarvelion::test::ScopedEdition;

/** The grid pads' controls beyond those the package's other tests serve (the pad documents name
    theirs through template arguments), and the effect slots' switches. */
static juce::StringArray padAndEffectAliases()
{
    static const char* const padControls[] = { "State",
                                               "Select",
                                               "MediaName",
                                               "BeatProgress",
                                               "MediaId",
                                               "MediaPath",
                                               "PlayModeId",
                                               "MediaLoading",
                                               "MediaBeatsCount",
                                               "QuantizePending",
                                               "Play",
                                               "ColorId",
                                               "QuantizeValueString",
                                               "PlayDenied",
                                               "Record",
                                               "MediaTypeId",
                                               "RecordDrumPads",
                                               "ArtworkThumbPath",
                                               "QuantizeValue",
                                               "MuteAudio",
                                               "HasAudioSubstitute" };
    juce::StringArray aliases;
    for (const auto* family : { "PadColumn", "DrummingPadColumn" })
        for (int column = 1; column <= 10; ++column)
            for (int row = 1; row <= 10; ++row)
                for (const auto* name : padControls)
                    aliases.add("fam(" + juce::String(family) + juce::String(column) + ")[0x"
                                + juce::String::toHexString(row) + "]." + name);
    for (int slot = 1; slot <= 11; ++slot)
        aliases.add("fam(Fx)[0x" + juce::String::toHexString(slot) + "].OnOffControl");
    return aliases;
}

/** Every control the package and its pads name, each command recorded as "alias action". */
static tarvelion::test::PackageControlsOptions padAndEffectControls()
{
    tarvelion::test::PackageControlsOptions options;
    options.moreAliases = padAndEffectAliases();
    options.wholeAliases = true;
    return options;
}

/** Releases the mouse buttons a test pressed, on every exit path. */
struct MouseRelease
{
    ~MouseRelease()
    {
        tarvelion::test::xdotool("mouseup 1", 0);
        tarvelion::test::xdotool("mouseup 3", 0);
    }
};

/** The package loaded from its folder into a desktop window at the screen's top left, on a control
    centre holding every control the package and its pads name. */
class DefaultSkinFxVideo : public tarvelion::test::DefaultSkinFixture
{
protected:
    // Real mouse events: a display of the process's own.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1280, 800); }

    DefaultSkinFxVideo() : DefaultSkinFixture(skinFolder, padAndEffectControls())
    {
        attachCentre();
        startLayout();
    }
    ~DefaultSkinFxVideo() override { takeDown(); }

    /** Loads the package in a window on the screen and waits for the body's load handler, the
        stored page's return and the controls' first states. */
    bool load()
    {
        const bool settled = loadAndSettle();
        // On the screen once built, for the pointer's events.
        showWindow();
        const bool mapped = waitUntilMapped();
        tarvelion::test::pump(300);
        controls.takeReceivedLines();
        return settled && mapped;
    }

    /** The component's first layout-component child (a template's unnamed inner widget). */
    static ormolay::LayoutComponent* firstChild(ormolay::LayoutComponent* parent)
    {
        if (parent != nullptr)
            for (auto* child : parent->getChildren())
                if (auto* layout = dynamic_cast<ormolay::LayoutComponent*>(child))
                    return layout;
        return nullptr;
    }

    /** Waits until the component shows on the screen with a size, then gives its screen bounds. */
    juce::Rectangle<int> shownBounds(ormolay::LayoutComponent* c)
    {
        if (c == nullptr)
            return {};
        tarvelion::test::pumpUntil([&] { return c->isShowing() && c->getWidth() > 4 && c->getHeight() > 4; }, 30000);
        tarvelion::test::pump(100);
        return c->getScreenBounds();
    }

    /** The commands received until none came for a while. The first may take seconds: a click's
        events reach a sanitized process late when other display runs share the machine. */
    juce::StringArray settledCommands()
    {
        juce::StringArray all;
        tarvelion::test::pumpUntil(
            [&] {
                const auto fresh = controls.takeReceivedLines();
                all.addArray(fresh);
                return fresh.isEmpty() && !all.isEmpty();
            },
            30000);
        tarvelion::test::pump(100);
        all.addArray(controls.takeReceivedLines());
        return all;
    }

    static void movePointerTo(juce::Point<int> point)
    {
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
    }

    /** A press and release of the button at the point. */
    juce::StringArray clickAt(juce::Point<int> point, int button = 1)
    {
        movePointerTo(point);
        tarvelion::test::pump(100);
        controls.takeReceivedLines();
        tarvelion::test::xdotool("click " + std::to_string(button), 100);
        return settledCommands();
    }

    /** With TARVELION_SCREENSHOTS set, the screen goes to that folder as name.png, painted afresh. */
    void keepScreenshot(const char* name)
    {
        if (const char* shots = std::getenv("TARVELION_SCREENSHOTS"))
        {
            window.repaint();
            tarvelion::test::pump(500);
            tarvelion::test::runAndRead(std::string("import -window root ") + shots + "/" + name + ".png");
        }
    }
};

static juce::StringArray startingWith(const juce::StringArray& commands, const juce::String& alias)
{
    juce::StringArray found;
    for (const auto& command : commands)
        if (command.startsWith(alias + " "))
            found.add(command);
    return found;
}

/** The Normal a "SetNormal(.[v])" command carries. */
static double normalOf(const juce::String& command)
{
    return command.fromLastOccurrenceOf("[", false, false).upToFirstOccurrenceOf("]", false, false).getDoubleValue();
}

TEST_F(DefaultSkinFxVideo, DraggingOnTheEffectPadSendsTheFocusedEffectsXAndYWithinTheirRange)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    run("showFx()");
    ASSERT_TRUE(waitFor("getComponent('fx').visible === true && getComponent('sampler').visible === false"));
    const auto pad = shownBounds(component("fxPad"));
    ASSERT_GT(pad.getWidth(), 40) << pad.toString();
    ASSERT_GT(pad.getHeight(), 40) << pad.toString();
    keepScreenshot("fx-page");
    MouseRelease release;

    // Press on the pad's middle (the pin is there at the start), drag past its top right corner, and
    // on past its bottom left one: every value stays within 0..1, and each corner reaches its end.
    movePointerTo(pad.getCentre());
    tarvelion::test::pump(100);
    controls.takeReceivedLines();
    tarvelion::test::xdotool("mousedown 1");
    juce::StringArray sent;
    for (int step = 1; step <= 8; ++step)
    {
        movePointerTo(pad.getCentre() + juce::Point<int>(pad.getWidth() * step / 8, -pad.getHeight() * step / 8));
        tarvelion::test::pump(30);
    }
    sent.addArray(settledCommands());
    const auto xAtTopRight = startingWith(sent, "fam(FocusedFx)[0x1].ParamX");
    const auto yAtTopRight = startingWith(sent, "fam(FocusedFx)[0x1].ParamY");
    for (int step = 1; step <= 8; ++step)
    {
        movePointerTo(pad.getCentre()
                      + juce::Point<int>(pad.getWidth() / 2 - pad.getWidth() * step * 2 / 8,
                                         -pad.getHeight() / 2 + pad.getHeight() * step * 2 / 8));
        tarvelion::test::pump(30);
    }
    tarvelion::test::xdotool("mouseup 1");
    sent.addArray(settledCommands());

    ASSERT_FALSE(xAtTopRight.isEmpty()) << sent.joinIntoString("\n");
    ASSERT_FALSE(yAtTopRight.isEmpty()) << sent.joinIntoString("\n");
    EXPECT_NEAR(normalOf(xAtTopRight[xAtTopRight.size() - 1]), 1.0, 0.05) << xAtTopRight.joinIntoString("\n");
    EXPECT_NEAR(normalOf(yAtTopRight[yAtTopRight.size() - 1]), 1.0, 0.05) << yAtTopRight.joinIntoString("\n");
    const auto xs = startingWith(sent, "fam(FocusedFx)[0x1].ParamX");
    const auto ys = startingWith(sent, "fam(FocusedFx)[0x1].ParamY");
    EXPECT_NEAR(normalOf(xs[xs.size() - 1]), 0.0, 0.05) << xs.joinIntoString("\n");
    EXPECT_NEAR(normalOf(ys[ys.size() - 1]), 0.0, 0.05) << ys.joinIntoString("\n");
    for (const auto& command : sent)
        if (command.contains("ParamX") || command.contains("ParamY"))
        {
            EXPECT_TRUE(command.contains("SetNormal")) << command;
            EXPECT_GE(normalOf(command), 0.0) << command;
            EXPECT_LE(normalOf(command), 1.0) << command;
        }
    // The pin held the effect on for the drag's duration.
    const auto onOff = startingWith(sent, "fam(FocusedFx)[0x1].OnOffControl");
    ASSERT_EQ(onOff.size(), 2) << sent.joinIntoString("\n");
    EXPECT_TRUE(onOff[0].containsIgnoreCase("true")) << onOff[0];
    EXPECT_TRUE(onOff[1].containsIgnoreCase("false")) << onOff[1];
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
}

TEST_F(DefaultSkinFxVideo, EachBeatRepeatButtonHoldsItsOwnRollWhileItIsPressed)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    run("showFx()");
    ASSERT_TRUE(waitFor("getComponent('fx').visible === true"));
    MouseRelease release;
    for (const auto* roll : { "ToggleRollOnesixteenth", "ToggleRollOneeighth", "ToggleRollOnequarter", "ToggleRollTwo",
                              "ToggleRollOne", "ToggleRollOnehalf" })
    {
        const auto bounds = shownBounds(component(roll));
        ASSERT_FALSE(bounds.isEmpty()) << roll;
        const auto sent = clickAt(bounds.getCentre());
        const auto alias = "fam(FocusedFx)[0x1]." + juce::String(roll);
        ASSERT_EQ(sent.size(), 2) << roll << ": " << sent.joinIntoString(" | ");
        EXPECT_TRUE(sent[0].startsWith(alias + " ") && sent[0].containsIgnoreCase("true")) << sent[0];
        EXPECT_TRUE(sent[1].startsWith(alias + " ") && sent[1].containsIgnoreCase("false")) << sent[1];
    }
}

TEST_F(DefaultSkinFxVideo, TheChannelSelectorsFocusTheirChannelsEffectAndShowWhichEffectsAreOn)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(load());
    publish("fam(Session)[0x1].GridSize", control::ControlValue::integer((10 << 16) | 4));
    run("showFx()");
    ASSERT_TRUE(waitFor("getComponent('fx').visible === true && getComponent('channelSelectorButton10').visible"));
    MouseRelease release;

    // A click on selector 3 (in the middle) or 10 (the last) focuses that channel's effect; MASTER is 0.
    for (const int channel : { 3, 10 })
    {
        auto* selector = firstChild(component("channelSelectorButton" + juce::String(channel)));
        ASSERT_NE(selector, nullptr) << channel;
        EXPECT_EQ(selector->getText(), juce::String(channel));
        const auto sent = clickAt(shownBounds(selector).getCentre());
        ASSERT_FALSE(sent.isEmpty()) << channel;
        EXPECT_EQ(startingWith(sent, "fam(FocusedFx)[0x1].Focus").size(), sent.size()) << sent.joinIntoString(" | ");
        EXPECT_TRUE(sent[0].contains(juce::String(channel))) << sent[0];
    }
    // The focused effect's selector is lit, the others not.
    const auto lit = [&] {
        juce::StringArray states;
        for (int channel = 1; channel <= 10; ++channel)
        {
            auto* selector = firstChild(component("channelSelectorButton" + juce::String(channel)));
            auto* button =
                selector == nullptr ? nullptr : dynamic_cast<juce::Button*>(selector->getStylableComponent());
            states.add(button != nullptr && button->getToggleState() ? "1" : "0");
        }
        return states.joinIntoString("");
    };
    publish("fam(FocusedFx)[0x1].Focus", control::ControlValue::integer(3));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return lit() == "0010000000"; }, 30000)) << lit();
    publish("fam(FocusedFx)[0x1].Focus", control::ControlValue::integer(0));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return lit() == "0000000000"; }, 30000)) << lit();

    // Slot n + 1 on lights channel n's indicator (slot 1 is the master's) and the pane selector's effect
    // icon, until the last slot that was on goes off.
    const auto indicators = [&] {
        return run("[1, 3, 10].map(function (i) { return getComponent('activeFxIndicator' + i).active ? '1' : '0';"
                   " }).join('') + ' ' + (hasClass('fxSelectorButton', 'fxIconActive') ? 'active' : '')"
                   " + (hasClass('fxSelectorButton', 'fxIcon') ? 'idle' : '')");
    };
    const auto indicatorsBecome = [&](const juce::String& expected) {
        return tarvelion::test::pumpUntil([&] { return indicators() == expected; }, 30000);
    };
    EXPECT_TRUE(indicatorsBecome("000 idle")) << indicators();
    publish("fam(Fx)[0x4].OnOffControl", control::ControlValue::logic(true));
    EXPECT_TRUE(indicatorsBecome("010 active")) << indicators();
    publish("fam(Fx)[0x1].OnOffControl", control::ControlValue::logic(true));
    publish("fam(Fx)[0xb].OnOffControl", control::ControlValue::logic(true));
    EXPECT_TRUE(indicatorsBecome("011 active")) << indicators();
    EXPECT_EQ(run("activeFxCount"), "3");
    for (const auto* slot : { "4", "b" })
        publish("fam(Fx)[0x" + juce::String(slot) + "].OnOffControl", control::ControlValue::logic(false));
    EXPECT_TRUE(indicatorsBecome("000 active")) << "the master's effect is still on: " << indicators();
    publish("fam(Fx)[0x1].OnOffControl", control::ControlValue::logic(false));
    EXPECT_TRUE(indicatorsBecome("000 idle")) << indicators();
    EXPECT_EQ(run("activeFxCount"), "0");
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
}

TEST_F(DefaultSkinFxVideo, TheVideoEditionsEightByEightPackShowsEightColumnsOfEightVideoPadsAndOneGridOnly)
{
    ScopedEdition edition(true);
    ASSERT_TRUE(load());
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
    // No drum grid, no ninth column, no ninth row, no effect page in this edition.
    for (const auto* id : { "fingerDrumGrid", "samplerloopColumn9", "padloopC1L9Wrapper", "paddrumC1L1Wrapper", "fx",
                            "channelSelectorButton1" })
        EXPECT_EQ(component(id), nullptr) << id;
    ASSERT_NE(component("samplerPadAudioArtworkloopC8L8"), nullptr) << "the video pad's own parts";
    EXPECT_EQ(component("normalPadloopC1L1"), nullptr) << "no audio pad";

    publish("fam(Session)[0x1].GridSize", control::ControlValue::integer((8 << 16) | 8));
    const auto shownPads = [&] {
        return run(
            "(function () { var n = 0; for (var c = 1; c <= 8; ++c) {"
            " if (!getComponent('samplerloopColumn' + c).visible) continue;"
            " for (var r = 1; r <= 8; ++r) if (getComponent('padloopC' + c + 'L' + r + 'Wrapper').visible) ++n; }"
            " return n; })()");
    };
    ASSERT_TRUE(waitFor("getComponent('samplerloopColumn8').visible === true"));
    EXPECT_EQ(shownPads(), "64");
    EXPECT_EQ(run("String(getComponent('emptySessionLogo').visible)"), "false");
    auto* last = component("padloopC8L8");
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(shownBounds(last).isEmpty());
    keepScreenshot("video-grid");

    // The grids do not switch in this edition.
    controls.takeReceivedLines();
    run("setGridViewType('drum'); toggleFingerDrumGrid()");
    tarvelion::test::pump(300);
    EXPECT_EQ(run("currentGridType"), "loop");
    EXPECT_EQ(component("loopGrid")->getX(), 0);
    EXPECT_EQ(run("getComponent('sampler').visible + ' ' + getComponent('loopGrid').visible"), "true true");
    EXPECT_TRUE(controls.takeReceivedLines().isEmpty());
}

TEST_F(DefaultSkinFxVideo, AVideoPadSendsItsStateOnEveryButtonAndSelectOnTheRightOne)
{
    ScopedEdition edition(true);
    ASSERT_TRUE(load());
    publish("fam(Session)[0x1].GridSize", control::ControlValue::integer((2 << 16) | 2));
    ASSERT_TRUE(waitFor("getComponent('padloopC2L2Wrapper').visible === true"));
    auto* pad = component("padloopC2L2");
    ASSERT_NE(pad, nullptr);
    // On the artwork line, away from the title line's own button.
    const auto bounds = shownBounds(pad);
    const juce::Point<int> point(bounds.getCentreX(), bounds.getY() + bounds.getHeight() / 5);
    MouseRelease release;
    const juce::String state = "fam(PadColumn2)[0x2].State", select = "fam(PadColumn2)[0x2].Select";

    auto sent = clickAt(point, 1);
    ASSERT_EQ(sent.size(), 2) << sent.joinIntoString(" | ");
    EXPECT_TRUE(sent[0].startsWith(state + " ") && sent[0].containsIgnoreCase("true")) << sent[0];
    EXPECT_TRUE(sent[1].startsWith(state + " ") && sent[1].containsIgnoreCase("false")) << sent[1];

    // The right button's press selects the pad instead; its release is the State's like any other.
    sent = clickAt(point, 3);
    EXPECT_EQ(sent.joinIntoString(" | "), select + " Trigger | " + state + " SetLogic(false)");
}

TEST_F(DefaultSkinFxVideo, AVideoPadShowsItsMediasMarksColourAndMutedAudio)
{
    ScopedEdition edition(true);
    ASSERT_TRUE(load());
    publish("fam(Session)[0x1].GridSize", control::ControlValue::integer((1 << 16) | 1));
    const juce::String base = "fam(PadColumn1)[0x1].";
    const juce::String p = "loopC1L1";
    ASSERT_TRUE(waitFor("getComponent('padloopC1L1Wrapper').visible === true"));
    publish(base + "PlayModeId", control::ControlValue::integer(0));
    const auto marks = [&] {
        return run("['padIsGenerator', 'padIsPicture', 'samplerPadLiveVideoArtwork', 'samplerPadAudioArtwork',"
                   " 'hasAudioSubstitute'].map(function (m) { return getComponent(m + '"
                   + p + "').visible ? '1' : '0'; }).join('')");
    };
    // By media type: generator, picture, live input, audio (its artwork while the progress shows).
    const std::pair<int, const char*> types[] = { { 5, "10000" }, { 4, "01000" }, { 3, "00100" },
                                                  { 1, "00010" }, { 2, "00000" }, { 6, "00000" } };
    for (const auto& entry : types)
    {
        const juce::String shown(entry.second);
        publish(base + "MediaTypeId", control::ControlValue::integer(entry.first));
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return marks() == shown; }, 30000))
            << entry.first << ": " << marks();
    }
    publish(base + "MediaTypeId", control::ControlValue::integer(1));
    publish(base + "PlayModeId", control::ControlValue::integer(7));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return marks() == "00000"; }, 30000)) << "no progress: " << marks();
    publish(base + "HasAudioSubstitute", control::ControlValue::logic(true));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return marks() == "00001"; }, 30000)) << marks();

    // Colour 3 while playing; a stop request shows the stop-pending class, the stop the idle one.
    publish(base + "ColorId", control::ControlValue::integer(3));
    publish(base + "Play", control::ControlValue::logic(true));
    EXPECT_TRUE(waitFor("hasClass('pad" + p + "', 'samplerPadPlaying3') && getComponent('pad" + p
                        + "Shadow').visible === true"));
    publish(base + "QuantizePending", control::ControlValue::logic(true));
    EXPECT_TRUE(waitFor("hasClass('pad" + p + "', 'samplerPadPlayingWaiting3') && !hasClass('pad" + p
                        + "', 'samplerPadPlaying3') && getComponent('pad" + p + "Shadow').visible === false"));
    publish(base + "QuantizePending", control::ControlValue::logic(false));
    publish(base + "Play", control::ControlValue::logic(false));
    EXPECT_TRUE(waitFor("hasClass('pad" + p + "', 'samplerPadNormal3') && !hasClass('pad" + p
                        + "', 'samplerPadPlayingWaiting3')"));

    // Muted audio desaturates the pad; -1 hides its quantise line; a thumbnail shows as its artwork.
    publish(base + "MuteAudio", control::ControlValue::logic(true));
    EXPECT_TRUE(waitFor("hasClass('pad" + p + "', 'desaturate')"));
    publish(base + "MuteAudio", control::ControlValue::logic(false));
    EXPECT_TRUE(waitFor("!hasClass('pad" + p + "', 'desaturate')"));
    publish(base + "QuantizeValue", control::ControlValue::real(-1.0));
    EXPECT_TRUE(waitFor("getComponent('padQuantizeLine" + p + "').visible === false"));
    publish(base + "QuantizeValue", control::ControlValue::real(0.25));
    EXPECT_TRUE(waitFor("getComponent('padQuantizeLine" + p + "').visible === true"));
    publish(base + "ArtworkThumbPath", control::ControlValue::string({}));
    EXPECT_TRUE(waitFor("getComponent('samplerPadArtwork" + p + "').visible === false"));
    const auto thumb = skinFolder.getChildFile("images/camera_defaultartwork.svg").getFullPathName();
    publish(base + "ArtworkThumbPath", control::ControlValue::string(thumb));
    EXPECT_TRUE(waitFor("getComponent('samplerPadArtwork" + p + "').visible === true"));
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
}

TEST_F(DefaultSkinFxVideo, TheVideoPaneWaitsForTheVideoEngineAndItsPreviewGivesWayToDialogs)
{
    ScopedEdition edition(true);
    ASSERT_TRUE(load());
    // Shown at the start as the stored setting says; the toolbar's button toggles it and the setting.
    ASSERT_TRUE(waitFor("getComponent('video').visible === true && getComponent('videoPaneButton').active === true"));
    EXPECT_FALSE(shownBounds(component("video")).isEmpty());
    run("toggleVideoPane()");
    EXPECT_TRUE(waitFor("getComponent('video').visible === false && getComponent('videoPaneButton').active === false"
                        " && getSettingValue('videoPaneVisibility', '') === 'false'"));
    run("toggleVideoPane()");
    EXPECT_TRUE(
        waitFor("getComponent('video').visible === true && getSettingValue('videoPaneVisibility', '') === 'true'"));

    // Until the engine starts the placeholder shows and the output window stays hidden, even asked for.
    EXPECT_EQ(
        run("getComponent('videoPreviewInitPlaceholder').visible + ' ' + getComponent('videoMasterWindow').visible"),
        "true false");
    publish("fam(Video)[0x1].ConnectExternalDisplay", control::ControlValue::logic(true));
    EXPECT_TRUE(waitFor("isMasteFullscreen === true"));
    tarvelion::test::pump(200);
    EXPECT_EQ(run("String(getComponent('videoMasterWindow').visible)"), "false");
    EXPECT_EQ(run("JSON.stringify(pendingFullscreenRequest)"),
              R"({"componentId":"videoMasterWindow","fullscreen":true,"desktopMode":4})");

    // Messages of a dialog: the native preview hides and comes back.
    run("Message(listenerPool).trigger('aModalComponentIsShown', [true])");
    EXPECT_TRUE(waitFor("getComponent('videoMasterPreview').visible === false"));
    run("Message(listenerPool).trigger('aModalComponentIsShown', [false])");
    EXPECT_TRUE(waitFor("getComponent('videoMasterPreview').visible === true"));

    // The recording's warning text becomes the warning button's tooltip while it shows.
    publish("fam(Video)[0x1].RecordWarningMessage", control::ControlValue::string("Frames dropped"));
    EXPECT_TRUE(waitFor("getComponent('recordingWarning').visible === true"
                        " && getComponent('recordingWarning').tooltip === 'Frames dropped'"));
    publish("fam(Video)[0x1].RecordWarningMessage", control::ControlValue::string({}));
    EXPECT_TRUE(waitFor("getComponent('recordingWarning').visible === false"));
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
}
} // namespace default_skin_fx_video_tests
