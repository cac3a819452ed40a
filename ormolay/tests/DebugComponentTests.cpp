/*
 * Builds debug widgets and checks what they paint, how they take control values and which events
 * they report. One group of tests makes single widgets, mostly through LayoutComponentFactory, and
 * drives them directly. The other loads a whole skin through LayoutManager: states posted to the
 * control centre travel to the widgets, and clicks or moves travel back as commands that the
 * recorder collects. SetUp therefore finishes the registration and adds the aliases before it
 * loads the skin, and the tests run the message loop between an action and its check wherever the
 * effect arrives through a message.
 */
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ControlState.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/LayoutComponentFactory.h"
#include "ormolay/components/StylableDebugComponents.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/RecordingControllable.h"
#include "ormolay/tests/WidgetSnapshotSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ormolay
{
namespace
{
using control::ControlValue;

// An empty colour leaves background-color unset rather than set to an empty string; the tests use
// that absence to ask for the random fill.
LayoutComponentStyle debugStyle(const juce::String& backgroundColour = {})
{
    LayoutComponentStyle style;
    EXPECT_TRUE(style.setProperty("debug", "true"));
    if (backgroundColour.isNotEmpty())
        EXPECT_TRUE(style.setProperty("background-color", backgroundColour));
    return style;
}

/** The widget the factory builds for the tag under a debug style, as its holder would get it. */
template <typename Widget>
std::unique_ptr<Widget> makeDebugWidget(const juce::String& tag, const LayoutComponentStyle& style,
                                        const juce::String& text = {})
{
    LayoutComponentFactory factory;
    // The element has no attributes or text of its own, so the style and the text reach the widget
    // through the arguments alone.
    const auto element = juce::parseXML("<" + tag + "/>");
    auto widget = factory.createWidget(tag, "main", text, style, nullptr, element.get());
    auto* typed = dynamic_cast<Widget*>(widget.created.get());
    EXPECT_NE(typed, nullptr) << tag;
    // When the type is wrong the widget still belongs to created, which destroys it on return.
    // Callers have to check the result for null before they use it.
    if (typed == nullptr)
        return nullptr;
    // Ownership moves once the cast has succeeded: created lets go here and the returned pointer
    // takes the same object. Without the release both would delete it.
    widget.created.release();
    return std::unique_ptr<Widget>(typed);
}

// Takes a new snapshot on every call, so the block paints again each time. For a block of 120x40,
// pixel (60, 0) is the middle of the top row, away from the ids in the corners and the text in the
// centre. The block needs its bounds before the call.
juce::Colour fillOf(juce::Component& block) { return test::WidgetSnapshots::snapshotOf(block).getPixelAt(60, 0); }

struct ClickCounter : juce::Button::Listener
{
    void buttonClicked(juce::Button*) override { ++clicks; }
    int clicks = 0;
};

// Keeps the reported texts in order, so a test can check both how many changes came and what they
// said.
struct TextChangeCounter : juce::TextEditor::Listener
{
    void textEditorTextChanged(juce::TextEditor& editor) override { texts.add(editor.getText()); }
    juce::StringArray texts;
};

using DebugComponentTest = test::ConsoleFixture;

// The debug style turns each widget into its debug form; each is bound to one of the recorder's controls.
const char* const debugSkin = R"(<application><head><style>
  <debugged debug="true" width="200px" height="30px"/>
</style></head>
<body>
  <button id="pad" class="debugged" controlAddress="logic">Pad</button>
  <slider-vertical id="fader" class="debugged" controlAddress="normal" onValueChangedControlAddressOut="normal"/>
  <edit id="name" class="debugged" controlAddress="string" onValueChangedControlAddressOut="string">first</edit>
  <block id="area" class="debugged"/>
</body></application>)";

/** The debug skin loaded by the layout manager, its action manager talking to the recorder's controls. */
class DebugSkinTest : public test::ConsoleFixture
{
protected:
    void SetUp() override
    {
        // The centre has to be the program's own, with the recorder attached, before start-up
        // registration is closed. The skin's widgets look for their controls later, through the
        // manager.
        control::ControlCenter::setProgramControlCenter(&centre);
        centre.setMainControllable(&recorder);
        centre.finishStartUpRegistration();
        // Registration ends through the message loop, so it has to be pumped here; loading earlier
        // would bind widgets while controls are still being registered.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        // Each alias has the same name as its control, which lets the skin write
        // controlAddress="logic" without knowing the recorder's full address.
        for (const char* name : { "logic", "string", "normal" })
            aliases.addAlias(name, recorder.addressOf(name));
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        manager->getGuiActionManager()->setControlCenter(&centre);
        manager->setAliasTranslator(&aliases);
        folder.write("manifest.xml", "<manifest><name>Debug</name></manifest>");
        folder.write("application.xml", debugSkin);
        // Zero means the load succeeded. A failure ends the set-up here, before the body component
        // is used below.
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        manager->getBodyComponent()->setBounds(0, 0, 400, 300);
        tarvelion::test::pump(50);
    }
    void TearDown() override
    {
        // The translator and the centre are members of the fixture and outlive TearDown, but the
        // manager is a singleton. It is detached from the aliases and deleted first, so nothing in
        // it can still point at them when the members are destroyed.
        manager->setAliasTranslator(nullptr);
        LayoutManager::deleteInstance();
        centre.setMainControllable(nullptr);
        control::ControlCenter::setProgramControlCenter(nullptr);
    }

    template <typename Widget>
    Widget* widget(const char* id) const
    {
        // Null stands for two cases, an id that is not in the skin and a widget of another type,
        // so a test for non-null also proves that the debug form was chosen.
        auto* holder = test::findLayoutComponent(*manager, id);
        return holder != nullptr ? dynamic_cast<Widget*>(holder->getStylableComponent()) : nullptr;
    }
    /** Waits for a command to the control among those the recorder is given; true when one came. */
    bool commandReaches(const std::string& control)
    {
        // Taking the received commands empties the recorder, so they are gathered over all polls;
        // otherwise a command from an earlier poll would be missing from the failure message.
        std::string commands;
        const bool found = tarvelion::test::pumpUntil([&] {
            // The leading separator lets the first command of a batch match as well. With the
            // space after the name, a search for "logic" finds " | logic " but not a longer name
            // that merely begins with it.
            commands += " | " + recorder.takeReceived();
            return commands.find(" | " + control + " ") != std::string::npos;
        });
        EXPECT_TRUE(found) << control << " in" << commands;
        return found;
    }
    void post(const char* control, const ControlValue& value)
    {
        // The value enters as a state, the direction from control to widget; commands go the other
        // way and end in the recorder.
        centre.postState(control::ControlState(recorder.addressOf(control), value));
    }

    juce::Component host;
    control::ControlCenter centre;
    test::RecordingControllable recorder;
    control::AliasTable aliases;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
};
} // namespace

TEST_F(DebugComponentTest, ABlockWritesItsIdAndSizeInTheMiddleAndItsIdInEachCorner)
{
    test::WidgetSnapshots snapshots;
    const juce::Font font;
    const struct
    {
        const char* name;
        const char* background; // empty: a random colour
    } cases[] = { { "dark.png", "ff203050" }, { "light.png", "ffe0d080" }, { "random.png", "" } };
    for (const auto& c : cases)
    {
        auto block = makeDebugWidget<StylableDebugComponent>("block", debugStyle(c.background));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->getTypeName(), "debug-block");
        EXPECT_FALSE(block->handlesMouseEvents());
        block->setBounds(0, 0, 120, 40);
        // A random fill can't be known beforehand, so a dash takes its place in the note stored
        // with the picture.
        const auto fill = juce::String(c.background).isEmpty() ? juce::String("-") : juce::String(c.background);
        // The note holds the fill and the widths of the centre text and of the id in the default
        // font, for example "ff203050" followed by two numbers with one decimal.
        snapshots.add("debugblock", c.name, test::WidgetSnapshots::snapshotOf(*block),
                      fill + " " + juce::String(font.getStringWidthFloat("main - 120x40"), 1) + " "
                          + juce::String(font.getStringWidthFloat("main"), 1));
    }
    snapshots.check();
}

TEST_F(DebugComponentTest, ABlockKeepsTheStyleBackgroundAndOtherwisePaintsANewColourEachTime)
{
    auto random = makeDebugWidget<StylableDebugComponent>("block", debugStyle());
    auto styled = makeDebugWidget<StylableDebugComponent>("block", debugStyle("ff336699"));
    ASSERT_NE(random, nullptr);
    ASSERT_NE(styled, nullptr);
    for (auto* block : { random.get(), styled.get() })
        block->setBounds(0, 0, 120, 40);

    // Two calls mean two paints, so the unstyled block has to differ between them although nothing
    // was set in between.
    const auto first = fillOf(*random), second = fillOf(*random);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.getAlpha(), 255);
    EXPECT_EQ(fillOf(*styled), juce::Colour(0xff336699));
    EXPECT_EQ(fillOf(*styled), juce::Colour(0xff336699));

    // A script's colour shows only where the style gave one.
    styled->setBackgroundColor(LayoutColor(juce::Colour(0xff884422)));
    EXPECT_EQ(fillOf(*styled), juce::Colour(0xff884422));
    random->setBackgroundColor(LayoutColor(juce::Colour(0xff884422)));
    // The script's colour must not count as a style background, or the block would stop choosing
    // random fills.
    EXPECT_FALSE(random->hasStyleBackground());
    EXPECT_NE(fillOf(*random), juce::Colour(0xff884422));

    // A style without a colour turns the random fill back on.
    styled->applyStyle(debugStyle(), nullptr, true);
    // Both sides paint afresh, so they differ only if the colour from the earlier style and the
    // one from the script are both gone.
    EXPECT_NE(fillOf(*styled), fillOf(*styled));
}

TEST_F(DebugComponentTest, ANormalValuePlacesTheSliderThumbAlongItsTrack)
{
    const struct
    {
        const char* tag;
        const char* type;
        juce::Slider::SliderStyle style;
    } cases[] = {
        { "slider-vertical", "debug-slider-vertical", juce::Slider::LinearVertical },
        { "slider-horizontal", "debug-slider-horizontal", juce::Slider::LinearHorizontal },
        { "slider-rotary", "debug-slider-rotary", juce::Slider::Rotary },
    };
    for (const auto& c : cases)
    {
        auto slider = makeDebugWidget<StylableDebugSliderComponent>(c.tag, debugStyle(), "ignored");
        ASSERT_NE(slider, nullptr) << c.tag;
        EXPECT_EQ(slider->getTypeName(), c.type);
        EXPECT_EQ(slider->getSliderStyle(), c.style) << c.tag;
        EXPECT_EQ(slider->getTextBoxPosition(), juce::Slider::NoTextBox) << c.tag;
        EXPECT_TRUE(slider->handlesMouseEvents());
        slider->setBounds(0, 0, 200, 200);

        struct MoveCounter : juce::Slider::Listener
        {
            void sliderValueChanged(juce::Slider*) override { ++moves; }
            int moves = 0;
        } moves;
        slider->addListener(&moves);
        // Neighbouring values differ and both ends are included, so a call that left the thumb
        // where it was would fail on the next comparison.
        for (const double proportion : { 0.5, 0.0, 1.0, 0.25 })
        {
            slider->setControlValue({}, ControlValue::normal(proportion));
            EXPECT_DOUBLE_EQ(slider->getControlValue({}).getNormal(), proportion) << c.tag;
            EXPECT_TRUE(slider->getControlValue({}).isNormal());
        }
        slider->setControlValue({}, ControlValue::normal(0.5));
        // Halfway along 0 to 10 is 5, which shows that the normal value is mapped onto the
        // slider's range and not stored as it is.
        EXPECT_DOUBLE_EQ(slider->getValue(), 5.0) << c.tag; // the framework's own range, 0 to 10
        // A position along a track exists for the linear styles; a rotary slider has none to ask
        // for.
        if (c.style != juce::Slider::Rotary)
        {
            const auto low = slider->getPositionOfValue(slider->getMinimum());
            const auto high = slider->getPositionOfValue(slider->getMaximum());
            // The mean of the two ends works in both directions: on a vertical slider the minimum
            // lies at the bottom and has the larger coordinate.
            EXPECT_NEAR(slider->getPositionOfValue(slider->getValue()), (low + high) / 2, 0.5) << c.tag;
        }
        EXPECT_EQ(moves.moves, 0) << c.tag;
        // moves is declared after slider and is destroyed before it, so it has to leave the
        // listener list first.
        slider->removeListener(&moves);
    }
}

TEST_F(DebugComponentTest, ALogicValueTogglesTheButtonWithoutAClickAndAStringRenamesIt)
{
    auto button = makeDebugWidget<StylableDebugButtonComponent>("button", debugStyle(), "Play");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTypeName(), "debug-button");
    EXPECT_TRUE(button->handlesMouseEvents());
    EXPECT_EQ(button->getText(), "Play");
    ClickCounter clicks;
    button->addListener(&clicks);

    button->setControlValue({}, ControlValue::logic(true));
    EXPECT_TRUE(button->getToggleState());
    EXPECT_EQ(button->getControlValue({}), ControlValue::logic(true));
    // A button takes logic and string values. This one would mean off if it were converted, so the
    // toggle staying on proves it was dropped.
    button->setControlValue({}, ControlValue::normal(0.0)); // ignored
    EXPECT_TRUE(button->getToggleState());
    button->setControlValue({}, ControlValue::string("Stop"));
    EXPECT_EQ(button->getButtonText(), "Stop");
    button->setControlValue({}, ControlValue::logic(false));
    EXPECT_EQ(button->getControlValue({}), ControlValue::logic(false));
    // Gives a click sent through a message the time to arrive before the count is compared with
    // zero.
    tarvelion::test::pump(20);
    EXPECT_EQ(clicks.clicks, 0);

    // triggerClick delivers the click through the message loop, hence the wait. It also proves
    // that the listener works, which gives the zero above its meaning.
    button->triggerClick();
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return clicks.clicks == 1; }));
    button->removeListener(&clicks);
}

TEST_F(DebugComponentTest, AnEditReportsItsElementTextButNotAControlValue)
{
    // The factory hands over a widget that is already initialised, so this line checks the type
    // alone; the change sent by initialise needs a listener added earlier.
    EXPECT_NE(makeDebugWidget<StylableDebugEditComponent>("edit", debugStyle()), nullptr);
    // Listened to from the start, as the action manager is.
    auto edit = std::make_unique<StylableDebugEditComponent>();
    TextChangeCounter changes;
    edit->addListener(&changes);
    edit->initialise(debugStyle(), "first", nullptr, nullptr);
    EXPECT_EQ(edit->getTypeName(), "debug-edit");
    EXPECT_TRUE(edit->handlesMouseEvents());
    EXPECT_EQ(edit->getPasswordCharacter(), 0);
    // The editor reports changes through a message, so the first text arrives after initialise has
    // returned.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return changes.texts.size() == 1; }));
    EXPECT_EQ(changes.texts.joinIntoString(" | "), "first");

    edit->setControlValue({}, ControlValue::string("second"));
    edit->setControlValue({}, ControlValue::logic(true)); // ignored
    EXPECT_EQ(edit->getControlValue({}), ControlValue::string("second"));
    // Were the control value reported, its message would come during this pump and "second" would
    // join the list.
    tarvelion::test::pump(20);
    EXPECT_EQ(changes.texts.joinIntoString(" | "), "first");
    edit->removeListener(&changes);
}

TEST_F(DebugSkinTest, DebugWidgetsShowTheirControlsStatesAndSendTheirEvents)
{
    auto* pad = widget<StylableDebugButtonComponent>("pad");
    auto* fader = widget<StylableDebugSliderComponentVertical>("fader");
    auto* name = widget<StylableDebugEditComponent>("name");
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(fader, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(widget<StylableDebugComponent>("area"), nullptr);
    EXPECT_EQ(pad->getButtonText(), "Pad");
    EXPECT_EQ(fader->getSliderStyle(), juce::Slider::LinearVertical);
    // The element's text went out as the edit's first change.
    commandReaches("string");

    recorder.answering = true;
    post("logic", ControlValue::logic(true));
    post("normal", ControlValue::normal(0.5));
    post("string", ControlValue::string("second"));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return name->getText() == "second"; }));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return pad->getToggleState(); }));
    // The exact comparison holds because 0.5 has an exact binary form and survives the trip
    // through the 0 to 10 range.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return fader->getControlValue({}).getNormal() == 0.5; }));
    tarvelion::test::pump(50);
    // A widget that sent a shown state back as a command would answer the control with its own
    // value; the pump before this line leaves time for such an echo.
    EXPECT_EQ(recorder.takeReceived(), "") << "shown states go nowhere";

    pad->triggerClick();
    commandReaches("logic");
    // The new place differs from the 0.5 shown so far, because a slider notifies its listeners
    // when the value really changes. The synchronous notification calls them before setValue
    // returns.
    fader->setValue(fader->proportionOfLengthToValue(0.75), juce::sendNotificationSync);
    commandReaches("normal");
}
} // namespace ormolay
