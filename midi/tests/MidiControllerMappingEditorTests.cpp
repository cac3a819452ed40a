// A device's tab in the MIDI set-up: the status following the plug state and the document's lock,
// switches falling back when the device cannot open, the row's layout and titles, and the take-over
// batch written into a user's controller document (read with xmllint).
#include "control/ControllerFactory.h"
#include "midi/MidiControllerMappingEditor.h"
#include "midi/MidiSetup.h"
#include "midi/tests/MidiSetupTestSupport.h"
#include "settings/lexarium/Localisation.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace midi::test
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

struct MappingEditorTest : SetupTest
{
    // The registry and the control centre belong to the fixture's world and are handed over as
    // pointers before a device is attached.
    MappingEditorTest()
    {
        setup().setAliasRegistry(&world.aliases());
        setup().setControlCenter(&world.centre());
        factory.setControllersFolder(scratch);
    }
    ~MappingEditorTest() override
    {
        // The editor shows a mapping of the set-up, so it goes first. The set-up is a singleton
        // and is deleted next, while the world and the factory it was used with still exist, since
        // members are destroyed after this body.
        editor.reset();
        MidiSetup::deleteInstance();
        scratch.deleteRecursively();
    }
    MidiSetup& setup() { return MidiSetup::getInstance(); }

    /** Plugs the device (without an output of its name when asked) and waits for its mapping. */
    core::Ref<MidiControllerMapping> attach(const juce::String& name, int client, bool withOutput = true)
    {
        backend.addInput(name, client);
        // The output is added before the refresh, so that it is already there when the set-up
        // learns of the input.
        if (withOutput)
            backend.addOutput(name, client);
        inputs().refreshInputs();
        core::Ref<MidiControllerMapping> found;
        // The mapping appears while the message loop runs, hence the polling. It has to be both
        // found by its input name and plugged. If no mapping turns up in time the result is null,
        // which the callers assert against.
        pumpUntil([&] {
            for (int i = 0; i < setup().getNumMappings(); ++i)
                if (const auto m = setup().getControllerMapping(i); m->getMidiInputPin()->getValue() == name)
                    found = m;
            return found != nullptr && found->isInputPlugged();
        });
        return found;
    }
    // Made with empty properties, which is why the editor shows an empty name for it.
    core::Ref<control::Controller> userController() { return factory.createController(1, control::ControllerInfo()); }
    MidiControllerStatus& status() { return editor->getStatus(); }

    juce::File scratch { juce::File::createTempFile("mapping-editor") };
    control::ControllerFactory factory;
    // Declared after the factory, so it is created later and would be destroyed earlier.
    std::unique_ptr<MidiControllerMappingEditor> editor { std::make_unique<MidiControllerMappingEditor>() };
};
} // namespace

TEST_F(MappingEditorTest, TheStatusFollowsThePlugStateAndOnlyAUsersDocumentUnlocksHiRes)
{
    struct Case
    {
        const char* device;
        bool userDocument;
    };
    // Both devices go through the same steps, once starting with a locked document and once with a
    // user's, so every expectation on the lock can be written in terms of userDocument.
    for (const auto& c : { Case { "PADS", false }, Case { "KNOBS", true } })
    {
        SCOPED_TRACE(c.device);
        editor = std::make_unique<MidiControllerMappingEditor>();
        const auto mapping = attach(c.device, c.userDocument ? 31 : 30);
        ASSERT_NE(mapping, nullptr);
        mapping->setController(c.userDocument ? userController() : setupController(setupDocument(c.device, {}, {})));
        ASSERT_TRUE(editor->setObject(mapping));
        EXPECT_EQ(editor->getControllerEditor().getShownName(), c.userDocument ? "" : "Test pads");
        EXPECT_EQ(status().getStateLabel().getText(), "Online");
        EXPECT_EQ(status().getStateLabel().findColour(juce::Label::textColourId), juce::Colour(0xff008000));
        EXPECT_TRUE(status().getMidiInButton().isEnabled());
        EXPECT_TRUE(status().getMidiOutButton().isEnabled());
        // Being online enables the two MIDI switches, while hi-res and the take-over buttons also
        // need a user's document.
        EXPECT_EQ(status().getHiResButton().isEnabled(), c.userDocument);
        EXPECT_EQ(editor->getTakeOverTriggers().getAllButton().isEnabled(), c.userDocument);
        EXPECT_EQ(editor->getTakeOverTriggers().getNoneButton().isEnabled(), c.userDocument);
        EXPECT_EQ(status().getMidiInButton().getToggleState(), mapping->getInputEnablingPin()->getValue());

        backend.unplug(c.device);
        inputs().refreshInputs();
        // The editor learns of the unplugging through the message loop, so the label is polled
        // before its colour and the buttons are checked.
        ASSERT_TRUE(pumpUntil([&] { return status().getStateLabel().getText() == "Offline"; }));
        EXPECT_EQ(status().getStateLabel().findColour(juce::Label::textColourId), juce::Colour(0xffff0000));
        // Offline disables all three switches, whichever document is loaded.
        for (auto* button : { &status().getMidiInButton(), &status().getMidiOutButton(), &status().getHiResButton() })
            EXPECT_FALSE(button->isEnabled()) << button->getButtonText();

        backend.addInput(c.device, c.userDocument ? 31 : 30);
        backend.addOutput(c.device, c.userDocument ? 31 : 30);
        inputs().refreshInputs();
        ASSERT_TRUE(pumpUntil([&] { return status().getStateLabel().getText() == "Online"; }));
        EXPECT_TRUE(status().getMidiInButton().isEnabled());
        // Plugging in again restores the document's lock and does not simply enable everything.
        EXPECT_EQ(status().getHiResButton().isEnabled(), c.userDocument);

        // A change of document re-locks or unlocks at once; the hi-res switch reaches the mapping.
        mapping->setController(c.userDocument ? setupController(setupDocument(c.device, {}, {})) : userController());
        // Checked without running the message loop, so the editor must react within setController.
        // From here the expectations are reversed, as the document is now of the other sort.
        EXPECT_EQ(status().getHiResButton().isEnabled(), !c.userDocument);
        EXPECT_EQ(editor->getTakeOverTriggers().getAllButton().isEnabled(), !c.userDocument);
        EXPECT_EQ(editor->getControllerEditor().getShownName(), c.userDocument ? "Test pads" : "");
        // The first case has just received a user's document, so its hi-res switch is enabled and
        // can be tried in both directions: from switch to mapping, then from mapping to switch.
        if (!c.userDocument)
        {
            status().getHiResButton().setToggleState(true, juce::sendNotificationSync);
            EXPECT_TRUE(mapping->getHiResPin()->getValue());
            mapping->getHiResPin()->setValue(false);
            EXPECT_FALSE(status().getHiResButton().getToggleState()) << "the mapping's value shows";
        }
        // The editor is removed before the mapping loses its controller, so it does not have to
        // follow that change.
        editor.reset();
        mapping->setController(nullptr);
    }
}

TEST_F(MappingEditorTest, MidiOutFallsBackToOffWhenTheOutputCannotOpen)
{
    struct Case
    {
        const char* device;
        bool hasOutput;
    };
    // The second device has an input but no output, so opening the output must fail.
    for (const auto& c : { Case { "PADS", true }, Case { "LONE", false } })
    {
        SCOPED_TRACE(c.device);
        editor = std::make_unique<MidiControllerMappingEditor>();
        const auto mapping = attach(c.device, c.hasOutput ? 40 : 41, c.hasOutput);
        ASSERT_NE(mapping, nullptr);
        // Switched off first, so that the click below is a real change from off to on.
        mapping->getOutputEnablingPin()->setValue(false);
        editor->setObject(mapping);
        ASSERT_FALSE(status().getMidiOutButton().getToggleState());

        status().getMidiOutButton().setToggleState(true, juce::sendNotificationSync); // a click
        // The notification is synchronous, so the attempt to open has already happened here. For
        // "LONE" the button was set to on and is back to off, and the mapping's own value agrees
        // with it.
        EXPECT_EQ(status().getMidiOutButton().getToggleState(), c.hasOutput);
        EXPECT_EQ(mapping->getOutputEnablingPin()->getValue(), c.hasOutput);
        EXPECT_EQ(mapping->isOutputOpen(), c.hasOutput);
        EXPECT_TRUE(status().getMidiInButton().getToggleState()) << "the open input stays on";
        editor.reset();
    }
}

TEST_F(MappingEditorTest, TheRowSplitsThirtyOneFortyEighthsAndTheRightFrameIsRenamedByALanguageChange)
{
    auto* localisation = lexarium::Localisation::getInstance();
    // Kept so that the language can be restored at the end, as the localisation is shared by the
    // whole process.
    const auto language = localisation->getLanguage();
    editor->setSize(480, 300);
    // The row is 60 pixels high and splits the width at 31/48: 480 * 31 / 48 = 310, which leaves
    // 170 for the take-over frame. The controller editor takes the remaining 240 pixels of height.
    EXPECT_EQ(editor->getDeviceFrame().getBounds(), juce::Rectangle<int>(0, 0, 310, 60));
    EXPECT_EQ(editor->getTakeOverFrame().getBounds(), juce::Rectangle<int>(310, 0, 170, 60));
    EXPECT_EQ(editor->getControllerEditor().getBounds(), juce::Rectangle<int>(0, 60, 480, 240));
    EXPECT_EQ(editor->getDeviceFrame().getTitle(), "Device");
    EXPECT_EQ(editor->getTakeOverFrame().getTitle(), "Take-Over Batch");

    // Picks whichever of the two languages is not set, so a change really takes place.
    localisation->setLanguage(language == lexarium::Language::german ? lexarium::Language::english
                                                                     : lexarium::Language::german);
    EXPECT_EQ(editor->getDeviceFrame().getTitle(), "Device");
    // The title from construction, "Take-Over Batch", gives way to the shorter one after a change
    // in either direction, while "Device" reads the same before and after.
    EXPECT_EQ(editor->getTakeOverFrame().getTitle(), "Take-Over");
    localisation->setLanguage(language);

    // The status's toggles and label sit side by side, 100 pixels each.
    status().setSize(400, 30);
    // MIDI out is the second item and starts at 100. The state label is the fourth and starts at
    // 300.
    EXPECT_EQ(status().getMidiOutButton().getBounds(), juce::Rectangle<int>(100, 0, 100, 30));
    EXPECT_EQ(status().getStateLabel().getBounds(), juce::Rectangle<int>(300, 0, 100, 30));
}

TEST_F(MappingEditorTest, AllAndNoneSwitchOnlyTheDirectFaderMappingsOfTheUsersDocument)
{
    const auto mapping = attach("KNOBS", 50);
    ASSERT_NE(mapping, nullptr);
    const auto controller = userController();
    ASSERT_NE(controller, nullptr);
    mapping->setController(controller);
    auto& set = mapping->getMidiInputMappings();
    // One mapping that the batch has to change, followed by a Holder that it must leave alone.
    set.addMapping(mapsRecord(mapsController(7, 0), MapsWorld::faderAddress()),
                   MapsWorld::preset("Direct Fader/Knob", { { "action-0", "action", "SetNormal" } }), -1);
    set.addMapping(mapsRecord(mapsNote(0x38, 127), MapsWorld::pad(1, 1)), MapsWorld::preset("Holder Button"), -1);
    editor->setObject(mapping);

    auto& document = controller->getDocument();
    const auto file = document.getFile().getFullPathName();
    // The order matters: the loop must run so that the mapping reaches the document, the document
    // must be saved, and then xmllint can read the file. Each call repeats all three steps, so
    // polling with it sees fresh contents.
    const auto xpath = [&](const juce::String& expression) {
        pump(50); // the mapping writes its changes back once per loop turn
        document.saveIfChanged();
        return tarvelion::test::runXTool({ "xmllint", "--xpath", expression, file }).trim();
    };
    const juce::String fader = "//input-mappings/mapping[preset/@name='Direct Fader/Knob']";
    const juce::String holder = "//input-mappings/mapping[preset/@name='Holder Button']";
    // Makes sure that the path matches one mapping, because string() of an empty match is simply
    // an empty text.
    ASSERT_EQ(xpath("count(" + fader + ")"), "1");
    // The whole element is kept as text, so any change to the Holder shows and not just one in its
    // action.
    const auto holderBefore = xpath(holder);
    EXPECT_EQ(xpath("string(" + fader + "//parameter[@key='action']/@value)"), "SetNormal");

    // triggerClick acts later from the message loop, so the result is polled. The fader's action
    // then changes from SetNormal to SetNormalTakeOver.
    editor->getTakeOverTriggers().getAllButton().triggerClick();
    EXPECT_TRUE(pumpUntil(
        [&] { return xpath("string(" + fader + "//parameter[@key='action']/@value)") == "SetNormalTakeOver"; }));
    EXPECT_EQ(xpath(holder), holderBefore);

    // The way back: None restores the action the mapping began with.
    editor->getTakeOverTriggers().getNoneButton().triggerClick();
    EXPECT_TRUE(
        pumpUntil([&] { return xpath("string(" + fader + "//parameter[@key='action']/@value)") == "SetNormal"; }));
    editor.reset();
    mapping->setController(nullptr);
}
} // namespace midi::test
