/*
 * Drives styled edit components with real mouse and key events on a private X display and checks
 * what they show and send. The fixture loads a small skin into the layout manager, puts its host
 * in a desktop window and routes the skin's control address "real" through an alias to a recording
 * controllable. A test then finds an edit by id, clicks it for focus, types with xdotool and pumps
 * the message loop until the effect appears. Since input and painting arrive as messages, results
 * are polled for and not read straight after the event.
 */
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "ormolay/components/StylableEditComponent.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/tests/RecordingControllable.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ormolay
{
namespace
{
// The numbers in the tests come from here. "field" is 30px high with a 60% font, so its text is
// 18px high, and "late" inherits both and changes only the text colour to pure red. The pane
// starts with visible="false", which keeps the edit "later" off screen until a script shows it.
// "tempo" and "later" name the address "real", so only these two send their values out.
const char* const editSkin = R"(<application><head><style>
  <page width="400px" height="300px" background-color="ffffffff"/>
  <field x="20px" y="20px" width="160px" height="30px" background-color="ff203040" color="ffffffff"
         border-color="ff8090a0" font-height="60%"/>
  <notes inherit-from="field" y="70px" height="60px"/>
  <pop inherit-from="field" y="150px"/>
  <box width="120px" height="50px" background-color="ff404040" border-color="ffffffff"/>
  <inside width="100px" height="30px" background-color="ffff8000" color="ff000000" font-height="14px"/>
  <pane y="200px" width="400px" height="60px" visible="false"/>
  <late inherit-from="field" color="ffff0000"/>
</style></head>
<body class="page">
  <edit id="tempo" class="field" onValueChangedControlAddressOut="real">
    <param name="formater" value="BpmFormater"/><param name="numberOfDecimalPlaces" value="1"/>
  </edit>
  <edit id="notes" class="notes"><param name="setMultiLine" value="true"/></edit>
  <edit id="pop" class="pop">text<popover class="box"><block id="inside" class="inside">hi</block></popover></edit>
  <block id="pane" class="pane">
    <edit id="later" class="late" onValueChangedControlAddressOut="real">
      <param name="formater" value="BpmFormater"/><param name="numberOfDecimalPlaces" value="1"/>
    </edit>
  </block>
</body></application>)";

class EditComponentWindowTest : public test::ConsoleFixture
{
protected:
    // Runs once before the first test of the suite, so the private display is chosen before any
    // window is created.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    // The order matters: the control centre has to finish registering before the skin is loaded,
    // and the alias, the centre and the host must be known to the manager before elements with
    // control addresses are built. A failed ASSERT here makes googletest skip the test body but
    // still run TearDown.
    void SetUp() override
    {
        centre.setMainControllable(&recorder);
        centre.finishStartUpRegistration();
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        // The skin only knows the name "real"; this entry leads it to the recorder, which is why a
        // value typed into an edit shows up there as "SetReal(...)".
        aliases.addAlias("real", recorder.addressOf("real"));
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 400, 300);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        manager->getGuiActionManager()->setControlCenter(&centre);
        manager->setAliasTranslator(&aliases);
        folder.write("manifest.xml", "<manifest><name>Edit</name></manifest>");
        folder.write("application.xml", editSkin);
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        ASSERT_NE(manager->getBodyComponent(), nullptr);
        manager->getBodyComponent()->setBounds(0, 0, 400, 300);
        // The edit "pop" stands for the whole body: it lies directly in the visible page, so once
        // it is showing the skin has been laid out on a mapped window and can be clicked.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return edit("pop") != nullptr && edit("pop")->isShowing(); }));
        // Throws away whatever loading the skin has sent, so a test sees only the messages it
        // causes itself.
        recorder.takeReceived();
    }
    // The manager was given pointers to the host, the centre and the aliases, so it goes first,
    // while they still exist. The recorder is declared after the centre and so is destroyed before
    // it; clearing the main controllable keeps the centre from pointing at a destroyed object.
    void TearDown() override
    {
        LayoutManager::deleteInstance();
        window.reset();
        centre.setMainControllable(nullptr);
    }

    // Gives null both for an unknown id and for an element that is not an edit, so callers assert
    // on the result before using it. The pointer belongs to the loaded skin and ends with it.
    StylableEditComponent* edit(const juce::String& id) const
    {
        auto* holder = test::findLayoutComponent(*manager, id);
        return holder != nullptr ? dynamic_cast<StylableEditComponent*>(holder->getStylableComponent()) : nullptr;
    }
    /** Clicks into the editor and waits until it has the keyboard focus. */
    static bool focus(StylableEditComponent& editor)
    {
        // xdotool works in screen coordinates, so the component's own bounds would not do. The
        // --sync option makes the move complete before the click is sent.
        const auto centre = editor.getScreenBounds().getCentre();
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centre.x), juce::String(centre.y) });
        tarvelion::test::runXdotool({ "click", "1" });
        // The argument true also accepts a focused child, which is needed because the keys go to
        // the text editor inside the component and not to the component itself.
        return tarvelion::test::pumpUntil([&] { return editor.hasKeyboardFocus(true); });
    }
    static void keepScreenshot(const char* name)
    {
        // Does nothing unless the environment variable names a folder, so a normal run writes no
        // pictures. The whole root window is grabbed, and callers pump the loop first so that the
        // last paint has reached the screen.
        if (const char* shots = std::getenv("TARVELION_SCREENSHOTS"))
            tarvelion::test::runAndRead(std::string("import -window root ") + shots + "/" + name + ".png");
    }

    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    control::ControlCenter centre;
    test::RecordingControllable recorder;
    control::AliasTable aliases;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
};
} // namespace

// Typing "128,5bpm" has to leave "128.5": the comma is turned into a point and the letters are
// dropped. The value is then a real number and not the text, both when read back and when sent.
TEST_F(EditComponentWindowTest, TypedTempoTextIsFilteredAndSentAsARealNumber)
{
    auto* tempo = edit("tempo");
    ASSERT_NE(tempo, nullptr);
    ASSERT_TRUE(focus(*tempo));
    EXPECT_FLOAT_EQ(tempo->getEditor().getFont().getHeight(), 18.0f); // 60 % of 30 px
    tarvelion::test::runXdotool({ "type", "--delay", "30", "128,5bpm" });
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return tempo->getText() == "128.5"; }))
        << tempo->getText().toStdString();
    tarvelion::test::pump(50);
    keepScreenshot("edit-tempo");
    EXPECT_EQ(tempo->getControlValue({}), control::ControlValue::real(128.5));
    // Each poll appends what has arrived since the last one, because a change may be sent for
    // every key. The search therefore finds 128.5 even when numbers for the shorter texts come
    // before it.
    std::string received;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        received += recorder.takeReceived();
        return received.find("SetReal(128.5)") != std::string::npos;
    })) << received;
}

/** The framework's text editors under the component. */
static int textEditorsIn(juce::Component& component)
{
    // Counts the component itself and then everything below it, so an editor nested at any depth
    // is found and a tree without one gives 0.
    int count = dynamic_cast<juce::TextEditor*>(&component) != nullptr ? 1 : 0;
    for (auto* child : component.getChildren())
        count += textEditorsIn(*child);
    return count;
}

// An edit creates its text editor only when it is first painted. Until then it must still hold its
// value and text, and the editor made later has to take over the text, size, font and colours as
// if it had been there from the start.
TEST_F(EditComponentWindowTest, AnEditInAHiddenPaneHasNoEditorUntilThePaneShowsThenTypesAndSends)
{
    auto* later = edit("later");
    auto* pane = test::findLayoutComponent(*manager, "pane");
    ASSERT_NE(later, nullptr);
    ASSERT_NE(pane, nullptr);
    ASSERT_FALSE(pane->isVisible());
    tarvelion::test::pump(100); // painted at rest
    EXPECT_FALSE(later->hasEditor());
    // The whole pane is searched as well as asking the edit, so an editor created anywhere below
    // the pane would be noticed.
    EXPECT_EQ(textEditorsIn(*pane), 0);
    // Its value and text are held meanwhile, without an editor.
    later->setControlValue({}, control::ControlValue::real(12.0));
    // The formatter is set to one decimal place, so the real number 12 reads "12.0" even though no
    // editor exists to show it.
    EXPECT_EQ(later->getText(), "12.0");
    EXPECT_EQ(later->getControlValue({}), control::ControlValue::real(12.0));
    EXPECT_FALSE(later->hasEditor());

    // The pane comes on screen as a skin shows it, which tells the edit nothing: its first paint
    // makes the editor.
    juce::String ignored;
    manager->getGuiActionManager()->runScript("setComponentsVisibility('pane', true)", ignored, "test", 0, true);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return later->hasEditor(); }));
    auto& editor = later->getEditor();
    EXPECT_EQ(editor.getText(), "12.0");
    EXPECT_TRUE(editor.isShowing());
    // The editor fills the edit, and its 18px font in the next check is again 60% of the 30px
    // height inherited from "field".
    EXPECT_EQ(editor.getBounds(), later->getLocalBounds());
    EXPECT_FLOAT_EQ(editor.getFont().getHeight(), 18.0f);
    EXPECT_EQ(&editor.getLookAndFeel(), later->getStyleLookAndFeel());
    // The text it held is drawn in the style's colour, not the framework's.
    const auto shot = later->createComponentSnapshot(later->getLocalBounds());
    int red = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
        {
            const auto pixel = shot.getPixelAt(x, y);
            // Counts only strongly red pixels. The background has a red part of 32 and the border
            // one of 128, so neither passes the limit of 200, and white text would fail the green
            // and blue limits. What is left is the text in the style's ffff0000.
            red += pixel.getRed() > 200 && pixel.getGreen() < 100 && pixel.getBlue() < 100 ? 1 : 0;
        }
    EXPECT_GE(red, 15);
    // Drops what setting the value and showing the pane may have sent, so the number found below
    // comes from the typing.
    recorder.takeReceived();
    ASSERT_TRUE(focus(*later));
    // The 5 goes behind the held "12.0" and the x is filtered out, giving "12.05". The one decimal
    // place of the formatter does not shorten typed text, so 12.05 is also what is sent.
    tarvelion::test::runXdotool({ "type", "--delay", "30", "5x" });
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return later->getText() == "12.05"; }))
        << later->getText().toStdString();
    std::string received;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        received += recorder.takeReceived();
        return received.find("SetReal(12.05)") != std::string::npos;
    })) << received;
}

// Only shift+Return puts a line break into the text. The plain Return between b and c leaves no
// trace, so the five inputs give "a\nbc".
TEST_F(EditComponentWindowTest, ShiftReturnBreaksTheLineOfAMultiLineEditAndReturnAloneDoesNot)
{
    auto* notes = edit("notes");
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(focus(*notes));
    tarvelion::test::runXdotool({ "type", "--delay", "30", "a" });
    tarvelion::test::runXdotool({ "key", "--delay", "30", "shift+Return" });
    tarvelion::test::runXdotool({ "type", "--delay", "30", "b" });
    tarvelion::test::runXdotool({ "key", "--delay", "30", "Return" });
    tarvelion::test::runXdotool({ "type", "--delay", "30", "c" });
    // The c is typed last and keys arrive in order, so once it is at the end all earlier keys have
    // been handled and the full text can be compared.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return notes->getText().endsWith("c"); }))
        << notes->getText().toStdString();
    EXPECT_EQ(notes->getText(), "a\nbc");
    tarvelion::test::pump(50);
    keepScreenshot("edit-notes");
}

// The callout and its content are built with the skin and exist before they are first shown. The
// content is the block inside the popover element, and the edit's own text stays "text" without
// the block's "hi".
TEST_F(EditComponentWindowTest, ADoubleClickOpensThePopoverBuiltFromItsElement)
{
    auto* pop = edit("pop");
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->getText(), "text");
    auto* callout = pop->getCallout();
    ASSERT_NE(callout, nullptr);
    ASSERT_NE(pop->getPopoverContent(), nullptr);
    EXPECT_EQ(pop->getPopoverContent()->getId(), "inside");
    EXPECT_EQ(callout->getContentComponent(), pop->getPopoverContent());
    EXPECT_FALSE(callout->isOpen());

    const auto centreOfEdit = pop->getScreenBounds().getCentre();
    tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centreOfEdit.x), juce::String(centreOfEdit.y) });
    // Two clicks 80 ms apart at the same place are close enough together to count as one double
    // click.
    tarvelion::test::runXdotool({ "click", "--repeat", "2", "--delay", "80", "1" });
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return callout->isOpen(); }));
    EXPECT_TRUE(pop->getPopoverContent()->isShowing());
    // While open, the callout is the modal component. It is hidden again and awaited below, so
    // that no modal state is left behind when the fixture takes the skin down.
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), callout);
    tarvelion::test::pump(100);
    keepScreenshot("edit-popover");
    callout->hide();
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !callout->isOpen(); }));
}
} // namespace ormolay
