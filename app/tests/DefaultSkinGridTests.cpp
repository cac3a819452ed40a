// A process of its own (OWN_PROCESS). The package's pads, toolbar, menu and sequence recording tools
// in a window of the test's own display: what they show for the engine's states and what they send.
#include "app/tests/skin/DefaultSkinFixture.h"
#include "control/ControlAction.h"
#include "control/ControllerFactory.h"
#include "controlui/learn/LayoutControlLearningSkin.h"
#include "engine/session/ControlLearning.h"
#include "engine/session/SessionParts.h"
#include "mapping/PluginHolder.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiInputs.h"
#include "midi/MidiPresetCatalogue.h"
#include "midi/MidiSetup.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableCalloutBox.h"
#include "ormolay/components/StylableEditComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "platform/midi/LoopbackMidi.h"
#include "remote/ykm/Module.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>
#include <utility>
#include <vector>

// Named, not anonymous: the test classes derive from the fixture.
namespace default_skin_grid_tests
{
const juce::File skinFolder = juce::File(TARVELION_SOURCE_DIR).getChildFile("app/skin");

using tarvelion::test::consoleLinesAtOrAbove;

/** The console's warnings, but the pad editor's touch bar picture of a pad without a colour yet
    (the editor's own matter, not these pages'). */
static juce::String warnings()
{
    juce::StringArray lines;
    for (const auto& line : consoleLinesAtOrAbove(3))
        if (line != "3 Using unknown style class: playModeLoopTBImage")
            lines.add(line);
    return lines.joinIntoString("\n");
}

/** The engine's type of the control: its pads' and focused pads' switches are logic, their
    requests triggers; everything else as the package's other tests give it. */
static int controlType(const juce::String& alias)
{
    const auto name = alias.fromLastOccurrenceOf("].", false, false);
    static const juce::StringArray logics { "State",
                                            "Play",
                                            "QuantizePending",
                                            "MediaLoading",
                                            "RecordEventsUndoPossible",
                                            "RecordEventsClearPossible",
                                            "ShowControlLearningLayer",
                                            "AbletonLink",
                                            "StartStopAutopilot" };
    static const juce::StringArray triggers { "Select", "RecordEventsUndo", "RecordEventsClear" };
    if (logics.contains(name))
        return control::ControlValue::logicType;
    if (triggers.contains(name))
        return control::ControlValue::triggerType;
    if (name == "BeatProgress")
        return control::ControlValue::normalType;
    return tarvelion::test::skinControlType(alias);
}

/** The package's controls with the grid's types; with a real learn mode, the package's learn mode
    controls are left to it. */
static tarvelion::test::PackageControlsOptions gridControls(bool withLearning)
{
    tarvelion::test::PackageControlsOptions options;
    if (withLearning)
        options.serves = [](const juce::String& alias) { return !alias.startsWith("fam(ControlLearning)"); };
    options.typeOf = controlType;
    return options;
}

/** The package loaded from its folder (audio edition) into a window of the main window's size at
    the display's corner, on the program's control centre with every control the package names. */
class DefaultSkinGrid : public tarvelion::test::DefaultSkinFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1280, 800); }

    explicit DefaultSkinGrid(bool withLearning = false) : DefaultSkinFixture(skinFolder, gridControls(withLearning))
    {
        attachCentre();
    }

    void SetUp() override { startLayout(); }

    void TearDown() override { takeDown(); }

    /** Loads the package, waits for its scripts' first states, shows it in the window and gives
        the session a grid of the size. */
    bool load(int columns, int rows)
    {
        if (!loadAndSettle())
            return false;
        showWindow();
        if (!waitUntilMapped())
            return false;
        tarvelion::test::runXdotool({ "mousemove", "--sync", "1100", "700" });
        return setGridSize(columns, rows);
    }

    bool setGridSize(int columns, int rows)
    {
        publish("fam(Session)[0x1].GridSize", control::ControlValue::integer(columns * 65536 + rows));
        return waitFor("columnCount === " + juce::String(columns) + " && rowCount === " + juce::String(rows));
    }

    /** Waits until the commands received since the last call contain the text; all of them. */
    juce::String receivedContaining(const juce::String& text)
    {
        juce::String all;
        tarvelion::test::pumpUntil(
            [&] {
                const auto more = controls.takeReceived();
                if (more.isNotEmpty())
                    all += (all.isEmpty() ? "" : " | ") + more;
                return all.contains(text);
            },
            30000);
        return all;
    }

    /** Presses and releases a mouse button (1 left, 3 right) over the middle of the component. */
    bool clickOn(const juce::String& id, int button = 1)
    {
        auto* found = component(id);
        return found != nullptr && clickOn(*found, button);
    }

    bool clickOn(juce::Component& target, int button = 1)
    {
        if (!tarvelion::test::pumpUntil(
                [&] { return target.isShowing() && target.getWidth() > 2 && target.getHeight() > 2; }, 30000))
            return false;
        const auto centre = target.getScreenBounds().getCentre();
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centre.x + 2), juce::String(centre.y) });
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centre.x), juce::String(centre.y) });
        tarvelion::test::xdotool("click " + std::to_string(button), 200);
        return true;
    }

    /** The component's pixels as the window draws them. */
    juce::Image snapshotOf(const juce::String& id)
    {
        auto* found = component(id);
        if (found == nullptr)
            return {};
        return window.createComponentSnapshot(window.getLocalArea(found, found->getLocalBounds()));
    }

    // The audio edition.
    const tarvelion::test::ScopedEdition edition { false };
};

static bool near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 12 && std::abs(a.getGreen() - b.getGreen()) <= 12
           && std::abs(a.getBlue() - b.getBlue()) <= 12;
}

TEST_F(DefaultSkinGrid, ATenColumnPackShowsItsTenthColumnBoundToItsOwnPads)
{
    ASSERT_TRUE(load(0, 0));
    ASSERT_TRUE(waitFor("getComponent('emptySessionLogo').visible === true"));

    // The new-pack dialog asks the engine for a pack of ten columns; its grid size comes back.
    auto* name = component("newGridName");
    ASSERT_NE(name, nullptr);
    auto* nameEdit = dynamic_cast<ormolay::StylableEditComponent*>(name->getStylableComponent());
    ASSERT_NE(nameEdit, nullptr);
    nameEdit->getEditor().setText("Ten");
    run("setNewGridEditorSize(10, 10); setComponentsVisibility('fullScreenDialog', true)");
    ASSERT_TRUE(waitFor("getComponent('fullScreenDialog').visible === true"));
    controls.takeReceived();
    run("createNewPack()");
    EXPECT_TRUE(receivedContaining("NewSamplePack")
                    .contains(R"(NewSamplePack SetString("{\"name\":\"Ten\",\"columnCount\":10,\"rowCount\":10}"))"));
    ASSERT_TRUE(setGridSize(10, 10));
    ASSERT_TRUE(waitFor("getComponent('emptySessionLogo').visible === false"
                        " && getComponent('samplerloopColumn10').visible === true"));
    // The last column has no separator; the one before it has.
    EXPECT_TRUE(waitFor("hasClass('verticalloopSeparator10', 'verticalSeparatorInvisible')"
                        " && hasClass('verticalloopSeparator9', 'verticalSeparator')"
                        " && !hasClass('verticalloopSeparator9', 'verticalSeparatorInvisible')"));

    // Each row's pad follows its own control of family PadColumn10, at the row's hexadecimal line.
    for (int row = 1; row <= 10; ++row)
    {
        const auto line = juce::String::toHexString(row);
        const auto pad = "padloopC10L" + line;
        const auto controlsOfRow = "fam(PadColumn10)[0x" + line + "].";
        const auto colour = row % 16;
        publish(controlsOfRow + "ColorId", control::ControlValue::integer(colour));
        publish(controlsOfRow + "MediaName", control::ControlValue::string("Loop " + juce::String(row)));
        EXPECT_TRUE(waitFor("getComponent('" + pad + "Wrapper').visible === true && getComponent('" + pad
                            + "MediaName').text === 'Loop " + juce::String(row) + "' && hasClass('" + pad
                            + "', 'samplerPadNormal" + juce::String(colour) + "')"))
            << pad << ": " << run("getComponent('" + pad + "MediaName').text");
    }
    EXPECT_NE(run("getComponent('padloopC9LaMediaName').text"), "Loop 10") << "column 9 keeps its own pads";
    EXPECT_EQ(warnings(), "");
}

TEST_F(DefaultSkinGrid, AStopRequestShowsBlackWithTheColoursBorderUntilTheStopAndARightClickSelects)
{
    ASSERT_TRUE(load(2, 2));
    const juce::String pad = "fam(PadColumn1)[0x1].";
    publish(pad + "ColorId", control::ControlValue::integer(3));
    ASSERT_TRUE(waitFor("hasClass('padloopC1L1', 'samplerPadNormal3')"));
    const auto shadowShown = [&] { return run("String(getComponent('padloopC1L1Shadow').visible)"); };

    // Each step: the engine's states, then the pad's class and whether its shadow shows.
    struct Step
    {
        bool state, play, pending;
        const char* padClass;
        const char* shadow;
    };
    const Step steps[] = {
        { true, false, true, "samplerPadNormalWaiting3", "false" }, // launch pending
        { true, true, false, "samplerPadPlaying3", "true" },        // playing
        { true, true, true, "samplerPadPlayingWaiting3", "false" }, // stop requested
        { false, false, false, "samplerPadNormal3", "false" },      // stopped
    };
    const char* const classes[] = { "samplerPadNormal3", "samplerPadNormalWaiting3", "samplerPadPlaying3",
                                    "samplerPadPlayingWaiting3" };
    for (const auto& step : steps)
    {
        publish(pad + "State", control::ControlValue::logic(step.state));
        publish(pad + "QuantizePending", control::ControlValue::logic(step.pending));
        publish(pad + "Play", control::ControlValue::logic(step.play));
        EXPECT_TRUE(waitFor("hasClass('padloopC1L1', '" + juce::String(step.padClass)
                            + "') && getComponent('padloopC1L1Shadow').visible === " + step.shadow))
            << step.padClass << " " << shadowShown();
        for (const auto* other : classes)
        {
            if (juce::String(other) != step.padClass)
            {
                EXPECT_EQ(run("String(hasClass('padloopC1L1', '" + juce::String(other) + "'))"), "false")
                    << step.padClass << " also has " << other;
            }
        }

        if (juce::String(step.padClass) == "samplerPadPlayingWaiting3")
        {
            // Black inside; the border, drawn along the pad's edge, takes the colour's accent.
            juce::Image image;
            EXPECT_TRUE(tarvelion::test::pumpUntil(
                [&] {
                    image = snapshotOf("padloopC1L1");
                    return image.isValid()
                           && near(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2), juce::Colours::black)
                           && near(image.getPixelAt(0, image.getHeight() / 2), juce::Colour(0xff00ff68));
                },
                30000))
                << (image.isValid() ? image.getPixelAt(0, image.getHeight() / 2).toDisplayString(false) : "no image");
            EXPECT_EQ(run("getComponent('padloopC1L1').borderColor"), "FF00FF68");
        }
    }
    // Idle again: the colour's idle background, no accent border.
    juce::Image idle;
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            idle = snapshotOf("padloopC1L1");
            return idle.isValid()
                   && near(idle.getPixelAt(idle.getWidth() / 2, idle.getHeight() / 2), juce::Colour(0xff1b5c39));
        },
        30000));

    controls.takeReceived();
    ASSERT_TRUE(clickOn("padloopC1L1", 3));
    const auto sent = receivedContaining("Select");
    EXPECT_TRUE(sent.contains("Select")) << sent;
    EXPECT_FALSE(sent.contains("State")) << "a right click does not start the pad: " << sent;
}

TEST_F(DefaultSkinGrid, TheLinkButtonCountsItsPeersAndTheQuantiseMenuSendsBeatsAndShowsAnIndexWithoutOption)
{
    ASSERT_TRUE(load(2, 2));
    const std::pair<int, const char*> peers[] = { { 0, "LINK" }, { 1, "1 LINK" }, { 3, "3 LINKS" }, { 0, "LINK" } };
    for (const auto& [count, text] : peers)
    {
        publish("fam(Session)[0x1].NumAbletonLinkPeer", control::ControlValue::integer(count));
        EXPECT_TRUE(waitFor("getComponent('abletonLinkButton').text === '" + juce::String(text) + "'"))
            << count << ": " << run("getComponent('abletonLinkButton').text");
    }

    // "1/4" chosen from the loop menu as the user does.
    controls.takeReceived();
    ASSERT_TRUE(clickOn("packLoopQuantizeValue"));
    juce::AccessibilityHandler* quarter = nullptr;
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            std::function<void(juce::Component&)> walk = [&](juce::Component& c) {
                if (auto* handler = c.getAccessibilityHandler();
                    handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem
                    && handler->getTitle() == "1/4")
                    quarter = handler;
                for (auto* child : c.getChildren())
                    walk(*child);
            };
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                walk(*juce::Desktop::getInstance().getComponent(i));
            return quarter != nullptr;
        },
        30000));
    quarter->getActions().invoke(juce::AccessibilityActionType::press);
    const auto sent = receivedContaining("QuantizeValue");
    EXPECT_TRUE(sent.contains("QuantizeValue SetReal(0.25)")) << sent;

    // A value the loop menu does not offer selects its index, which no option shows.
    auto* menu = component("packLoopQuantizeValue");
    ASSERT_NE(menu, nullptr);
    auto* button = dynamic_cast<ormolay::StylableImageButtonComponent*>(menu->getStylableComponent());
    ASSERT_NE(button, nullptr);
    publish("fam(Session)[0x1].QuantizeValue", control::ControlValue::real(4.0));
    EXPECT_TRUE(waitFor("lastLoopQuantizeIndex === 7"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return button->getSelectedIds() == juce::Array<int> { 7 }; }, 30000));
    EXPECT_EQ(button->getText(), "4");
    publish("fam(Session)[0x1].QuantizeValue", control::ControlValue::real(0.0625));
    EXPECT_TRUE(waitFor("lastLoopQuantizeIndex === 2"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !button->getSelectedIds().contains(7); }, 30000));
    const juce::StringArray options { "-", "1/8", "1/4", "1/2", "1", "4", "8", "16", "32" };
    EXPECT_FALSE(options.contains(button->getText())) << button->getText();
    for (const int option : { 1, 3, 4, 5, 6, 7, 8, 9, 10 })
        EXPECT_FALSE(button->getSelectedIds().contains(option)) << option;
    tarvelion::test::pump(200);
    EXPECT_FALSE(controls.takeReceived().contains("QuantizeValue")) << "the engine's value is not sent back";
}

TEST_F(DefaultSkinGrid, TheGridButtonsAreDisabledWhileAFocusedPadRecords)
{
    ASSERT_TRUE(load(2, 2));
    const auto enabled = [&] {
        return run("[getComponent('loopGridButton').enabled, getComponent('drumGridButton').enabled].join(' ')");
    };
    ASSERT_TRUE(waitFor("getComponent('loopGridButton').enabled === true"));
    // Each recording on its own, then two at once ending one after the other.
    const char* const recordings[] = { "fam(FocusedPad)[0x2].Record", "fam(FocusedPad)[0x1].Record",
                                       "fam(FocusedPad)[0x1].RecordDrumPads" };
    for (const auto* recording : recordings)
    {
        publish(recording, control::ControlValue::logic(true));
        EXPECT_TRUE(waitFor("getComponent('loopGridButton').enabled === false")) << recording;
        EXPECT_EQ(enabled(), "false false") << recording;
        publish(recording, control::ControlValue::logic(false));
        EXPECT_TRUE(waitFor("getComponent('loopGridButton').enabled === true")) << recording;
        EXPECT_EQ(enabled(), "true true") << recording;
    }
    publish("fam(FocusedPad)[0x2].Record", control::ControlValue::logic(true));
    publish("fam(FocusedPad)[0x1].RecordDrumPads", control::ControlValue::logic(true));
    publish("fam(FocusedPad)[0x2].Record", control::ControlValue::logic(false));
    tarvelion::test::pump(300);
    EXPECT_EQ(enabled(), "false false") << "the sequence still records";
    publish("fam(FocusedPad)[0x1].RecordDrumPads", control::ControlValue::logic(false));
    EXPECT_TRUE(waitFor("getComponent('loopGridButton').enabled === true"));
}

TEST_F(DefaultSkinGrid, TheSequenceToolsSlideInOnTheDrumGridSendTheirControlsAndGiveBackThePageAndGrid)
{
    ASSERT_TRUE(load(3, 3));
    auto* tools = component("selectorRecordMode");
    ASSERT_NE(tools, nullptr);
    auto* selector = component("selector");
    ASSERT_NE(selector, nullptr);
    // Out of sight to the right of the pane selector until opened.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return tools->getX() >= selector->getWidth(); }, 30000))
        << tools->getX() << " " << selector->getWidth();

    run("showEdit()");
    ASSERT_TRUE(waitFor("paneSelectorMode === 'edit'"));
    controls.takeReceived();
    // The toolbar's pad-record button in sequence mode opens the tools on the drum grid.
    ASSERT_TRUE(clickOn("recordTypeButton"));
    EXPECT_TRUE(receivedContaining("GridViewIndex").contains("GridViewIndex SetInteger(1)"));
    publish("fam(Session)[0x1].GridViewIndex", control::ControlValue::integer(1));
    EXPECT_TRUE(waitFor("paneSelectorRecordModeIsVisible === true && paneSelectorMode === 'sampler'"
                        " && currentGridType === 'drum'"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return tools->getX() == 0; }, 30000)) << tools->getX();
    EXPECT_TRUE(waitFor("getComponent('recordTypeButton').active === true && hasClass('recordFDToLoop', "
                        "'recTypeButtonActive')"));

    // Undo and clear are usable only while the engine says so.
    EXPECT_EQ(run("[getComponent('recordEventsUndoButton').enabled, getComponent('recordEventsClearButton').enabled]"
                  ".join(' ')"),
              "false false");
    publish("fam(FocusedPad)[0x1].RecordEventsUndoPossible", control::ControlValue::logic(true));
    publish("fam(FocusedPad)[0x1].RecordEventsClearPossible", control::ControlValue::logic(true));
    ASSERT_TRUE(waitFor("getComponent('recordEventsUndoButton').enabled === true"
                        " && getComponent('recordEventsClearButton').enabled === true"));

    // Each button sends its control of the focused loop pad.
    const std::pair<const char*, const char*> buttons[] = {
        { "startSequencePadRecording", "RecordDrumPads" },
        { "overdubButton", "Overdub" },
        { "recordEventsUndoButton", "RecordEventsUndo" },
        { "recordEventsClearButton", "RecordEventsClear" },
    };
    for (const auto& [id, control] : buttons)
    {
        const juce::String button(id);
        // The record button has a class and no id.
        auto* target = button == "startSequencePadRecording" ? withClass(tools, button) : component(button);
        ASSERT_NE(target, nullptr) << button;
        controls.takeReceived();
        ASSERT_TRUE(clickOn(*target)) << button;
        const auto sent = receivedContaining(juce::String(control) + " ");
        EXPECT_TRUE(sent.startsWith(juce::String(control) + " ") || sent.contains("| " + juce::String(control) + " "))
            << button << ": " << sent;
    }
    publish("fam(FocusedPad)[0x1].RecordDrumPads", control::ControlValue::logic(true));
    EXPECT_TRUE(waitFor("getComponent('loopGridButton').enabled === false"));
    publish("fam(FocusedPad)[0x1].RecordDrumPads", control::ControlValue::logic(false));

    // The preview pad takes the focused loop pad's colour.
    publish("fam(FocusedPad)[0x1].ColorId", control::ControlValue::integer(7));
    EXPECT_TRUE(waitFor("hasClass('focusedLoop_pad', 'samplerPadNormal7') && hasClass('focusedLoop_pad', 'flatTire')"
                        " && !hasClass('focusedLoop_pad', 'samplerPadNormal0')"));

    // Closed: the editor page and the loop grid come back, and the tools leave.
    controls.takeReceived();
    ASSERT_TRUE(clickOn("recordTypeButton"));
    EXPECT_TRUE(receivedContaining("GridViewIndex").contains("GridViewIndex SetInteger(0)"));
    EXPECT_TRUE(waitFor("paneSelectorRecordModeIsVisible === false && paneSelectorMode === 'edit'"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return tools->getX() >= selector->getWidth(); }, 30000))
        << tools->getX();
    EXPECT_EQ(run("String(getComponent('recordTypeButton').active)"), "false");
    EXPECT_EQ(warnings(), "");
}

TEST_F(DefaultSkinGrid, TheRecordButtonInMicModeOpensTheEditorOnItsRecordToolAndTakesItAway)
{
    ASSERT_TRUE(load(3, 3));
    // A focused pad with media: the editor keeps its Basic tool.
    publish("fam(FocusedPad)[0x1].MediaPath", control::ControlValue::string("/tmp/loop.wav"));
    ASSERT_TRUE(waitFor("currentToolloop === 'Basic' && paneSelectorMode !== 'edit'"));

    // Choosing the microphone opens the editor on its Record tool, and the button shows it.
    run("setPadRecordMode(0)");
    EXPECT_TRUE(waitFor("paneSelectorMode === 'edit' && currentToolloop === 'Record'"
                        " && getComponent('recordTypeButton').active === true"
                        " && hasClass('recordMicToLoopIcon', 'recTypeButtonActive')"))
        << run("[paneSelectorMode, currentToolloop].join(' ')");

    // The button takes the editor away again, and brings it back on the Record tool.
    ASSERT_TRUE(clickOn("recordTypeButton"));
    EXPECT_TRUE(waitFor("paneSelectorMode === 'sampler' && getComponent('recordTypeButton').active === false"));
    run("setActiveEditToolloop('Basic')");
    ASSERT_TRUE(clickOn("recordTypeButton"));
    EXPECT_TRUE(waitFor("paneSelectorMode === 'edit' && currentToolloop === 'Record'"));
    EXPECT_EQ(warnings(), "");
}

TEST_F(DefaultSkinGrid, ThePopoversShowTheirContentInsideTheirOutline)
{
    ASSERT_TRUE(load(2, 2));
    std::vector<std::pair<juce::String, ormolay::StylableImageButtonComponent*>> buttons;
    std::function<void(juce::Component&)> collect = [&](juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* layout = dynamic_cast<ormolay::LayoutComponent*>(child))
                if (auto* button = dynamic_cast<ormolay::StylableImageButtonComponent*>(layout->getStylableComponent()))
                    if (button->hasPopover() && button->isShowing())
                        buttons.emplace_back(layout->getId(), button);
            collect(*child);
        }
    };
    collect(host);
    // The toolbar's menu, pack list, tap tempo and recording type at least.
    ASSERT_GE(buttons.size(), 4u);
    for (const auto& [id, button] : buttons)
    {
        auto* box = button->getPopover();
        auto* content = button->getPopoverHolder();
        box->showFor(button, false);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return box->isOpen() && content->isShowing(); })) << id;
        // The outline is the box less the arrow's side; the content sits within it.
        const auto inside = box->getArrowInsets().subtractedFrom(box->getLocalBounds());
        EXPECT_FALSE(content->getBounds().isEmpty()) << id;
        EXPECT_TRUE(inside.contains(content->getBounds()))
            << id << ": content " << content->getBounds().toString() << " in " << inside.toString();
        box->dismiss();
    }
}

TEST_F(DefaultSkinGrid, ThePadSelectPreviewShowsThePadsMediaNamesAndAClickFocusesThatLoopPad)
{
    ASSERT_TRUE(load(10, 10));
    publish("fam(PadColumn2)[0x3].MediaName", control::ControlValue::string("Bass"));
    publish("fam(PadColumn10)[0xa].MediaName", control::ControlValue::string("Lead"));
    run("togglePaneSelectorRecordMode()");
    ASSERT_TRUE(waitFor("paneSelectorRecordModeIsVisible === true"));
    auto* tools = component("selectorRecordMode");
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return tools->getX() == 0; }, 30000));
    ASSERT_TRUE(clickOn("gridFocusSelector"));
    // Each preview pad on its pad's name, and a click on it focuses its loop pad.
    struct Case
    {
        int column, row;
        const char* text;
    };
    const Case cases[] = { { 2, 3, "Bass" }, { 10, 10, "Lead" } };
    for (const auto& c : cases)
    {
        const auto id = "loopGridPreviewPadC" + juce::String(c.column) + "L" + juce::String(c.row);
        EXPECT_TRUE(waitFor("getComponent('" + id + "').text === '" + c.text + "'"))
            << id << ": " << run("getComponent('" + id + "').text");
    }
    // The pop-over shows them on the screen: the preview pad's middle is drawn, not the pop-over's bare ground.
    auto* preview = component("loopGridPreviewPadC2L3");
    ASSERT_NE(preview, nullptr);
    juce::String shown;
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            const auto middle = preview->getScreenBounds().getCentre();
            shown = preview->isShowing() && preview->getWidth() > 4 && preview->getHeight() > 4
                        ? juce::String(tarvelion::test::runAndRead("import -window root -crop 1x1+"
                                                                   + std::to_string(middle.x) + "+"
                                                                   + std::to_string(middle.y) + " txt:- | tail -1"))
                              .fromFirstOccurrenceOf("#", false, false)
                              .substring(0, 6)
                        : "not shown " + preview->getScreenBounds().toString();
            return shown.length() == 6 && shown != "32363B" && shown != "000000";
        },
        30000))
        << shown;
    for (const auto& c : cases)
    {
        const auto id = "loopGridPreviewPadC" + juce::String(c.column) + "L" + juce::String(c.row);
        controls.takeReceived();
        run("invokeMethod('" + id + "', 'click')");
        const auto sent = receivedContaining("Focus");
        EXPECT_TRUE(sent.contains("Focus SetInteger(" + juce::String(c.column * 65536 + c.row) + ")")) << id << sent;
    }
    EXPECT_EQ(warnings(), "");
}

TEST_F(DefaultSkinGrid, APadTakesItsClickInTheGridAndInTheEditorsViewShowsItsNameAndTakesTheFocus)
{
    ASSERT_TRUE(load(2, 2));
    // In the grid view no pad of either grid shows its edit overlay or its record button, which
    // would cover the pad and take its clicks.
    juce::StringArray overlays;
    for (const auto* kind : { "loop", "drum" })
        for (const auto* cell : { "C1L1", "C1L2", "C2L1", "C2L2" })
            for (const auto* overlay : { "editPad", "recordingPad" })
                overlays.add("'" + juce::String(overlay) + kind + cell + "'");
    const auto overlaysHidden = "[" + overlays.joinIntoString(", ") + "].every(function (id) { return "
                                + "getComponent(id).visible === false; })";
    EXPECT_TRUE(waitFor(overlaysHidden)) << run("[" + overlays.joinIntoString(", ")
                                                + "].filter(function (id) { return getComponent(id).visible; })"
                                                  ".join(' ')");
    const juce::String pad = "padloopC2L2";
    publish("fam(PadColumn2)[0x2].MediaName", control::ControlValue::string("Kick"));
    auto* face = component(pad);
    ASSERT_NE(face, nullptr);
    controls.takeReceived();
    ASSERT_TRUE(clickOn(pad));
    auto sent = receivedContaining("State ");
    EXPECT_TRUE(sent.contains("State SetLogic") && !sent.contains("Focus")) << sent;

    // Beside the editor the pad shows its name on its edit overlay, which covers the pad, and a
    // press on it (the pad not focused) focuses it instead of playing it.
    run("showEdit()");
    ASSERT_TRUE(waitFor("paneSelectorMode === 'edit' && getComponent('normalPadloopC2L2').visible === false"
                        " && getComponent('"
                        + pad + "MediaNameEdit').text === 'Kick'"));
    auto* overlay = component("editPadloopC2L2");
    auto* title = component(pad + "MediaNameEdit");
    ASSERT_TRUE(overlay != nullptr && title != nullptr);
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            return overlay->isShowing() && overlay->getScreenBounds() == face->getScreenBounds() && title->isShowing()
                   && title->getWidth() > face->getWidth() / 2 && title->getHeight() >= 10;
        },
        30000))
        << "the overlay at " << overlay->getScreenBounds().toString() << ", the name at "
        << title->getScreenBounds().toString() << " on the pad at " << face->getScreenBounds().toString();
    controls.takeReceived();
    ASSERT_TRUE(clickOn(pad));
    sent = receivedContaining("Focus ");
    EXPECT_TRUE(sent.contains("Focus SetInteger(" + juce::String(2 * 65536 + 2) + ")") && !sent.contains("State"))
        << sent;
    run("showSampler()");
    EXPECT_TRUE(waitFor("paneSelectorMode === 'sampler' && " + overlaysHidden));
    EXPECT_EQ(warnings(), "");
}

/** The package on a real learn mode, which counts the loopback MIDI inputs it is given. */
class DefaultSkinLearning : public DefaultSkinGrid
{
protected:
    DefaultSkinLearning() : DefaultSkinGrid(true) {}

    void SetUp() override
    {
        folder.createDirectory();
        control::ControllerFactory::getInstance().setControllersFolder(folder);
        mapping::PresetCircuit::setGraphPlugin(mapped::PluginHolder::getInstance()->getPlugin(juce::File()));
        if (tarvelion_engine::getMidiPresetCatalogue().getNumPresets() == 0)
            midi::registerMidiPresets(tarvelion_engine::getMidiPresetCatalogue());
        platform::midi::setBackend(&backend);
        midi::createMidiControllerList(midi::getBuiltinMidiControllers(), false);
        auto& setup = midi::MidiSetup::getInstance();
        midi::MidiSetup::setCreationLimit(8);
        setup.setAliasRegistry(&aliases);
        setup.setControlCenter(&centre);
        learnSkin = std::make_unique<tarvelion_engine::LayoutControlLearningSkin>();
        tarvelion_engine::ControlLearningSkin::set(learnSkin.get());
        learning = tarvelion_engine::makeSessionPart<tarvelion_engine::ControlLearning>(nullptr, &centre);
        learning->connectToMidiSetup();
        learning->setNextControllable(&controls);
        centre.setFirstCommandTarget(learning.get());
        DefaultSkinGrid::SetUp();
        aliases.registerControllable(centre);
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        tarvelion::test::pump(50);
        centre.setFirstCommandTarget(nullptr);
        learning.reset();
        tarvelion_engine::ControlLearningSkin::set(nullptr);
        learnSkin.reset();
        midi::MidiSetup::deleteInstance();
        midi::deleteMidiControllerList();
        midi::MidiInputs::deleteInstance();
        ykm::Module::deleteInstance();
        platform::midi::setBackend(nullptr);
        mapping::PresetCircuit::setGraphPlugin(nullptr);
        tarvelion_engine::deleteMidiPresetCatalogue();
        mapped::PluginHolder::deleteInstance();
        control::ControllerFactory::deleteInstance();
        folder.deleteRecursively();
        DefaultSkinGrid::TearDown();
    }

    const juce::File folder { "/tmp/tarvelion-skin-learning-" + juce::String(getpid()) };
    platform::midi::LoopbackBackend backend;
    std::unique_ptr<tarvelion_engine::LayoutControlLearningSkin> learnSkin;
    std::unique_ptr<tarvelion_engine::ControlLearning> learning;
};

TEST_F(DefaultSkinLearning, MidiLearnIsOfferedOnlyWithAControllerPluggedAndItsLayerShowsExit)
{
    ASSERT_TRUE(load(2, 2));
    const auto menuShows = [&] {
        return run("[getComponent('learningMenu').visible, getComponent('learningMenuSeparator').visible].join(' ')");
    };
    ASSERT_TRUE(waitFor("getComponent('learningMenu') !== undefined"));
    tarvelion::test::pump(300);
    EXPECT_EQ(menuShows(), "false false") << "no controller";
    EXPECT_EQ(run("String(getComponent('exitLearningButton').visible)"), "false");

    backend.addInput("APC MINI", 31);
    backend.addOutput("APC MINI", 31);
    midi::MidiInputs::getInstance().refreshInputs();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return learning->getPluggedControllerCount() == 1; }, 30000));
    ASSERT_TRUE(waitFor("getComponent('learningMenu').visible === true")) << menuShows();
    EXPECT_EQ(menuShows(), "true true");

    // The entry's action switches the real learn mode on: the layer shows, and with it "EXIT".
    auto* toolbar = component("toolbar");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_NE(withClass(toolbar, "popupMenu"), nullptr);
    run("showControlLearningLayer()");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return learning->isControlLearningLayerShown(); }, 30000));
    EXPECT_TRUE(waitFor("getComponent('exitLearningButton').visible === true"));
    ASSERT_TRUE(clickOn("exitLearningButton"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !learning->isControlLearningLayerShown(); }, 30000));
    EXPECT_TRUE(waitFor("getComponent('exitLearningButton').visible === false"));

    // Unplugged, the entry goes again.
    backend.unplug("APC MINI");
    midi::MidiInputs::getInstance().refreshInputs();
    EXPECT_TRUE(waitFor("getComponent('learningMenu').visible === false")) << menuShows();
}
} // namespace default_skin_grid_tests
