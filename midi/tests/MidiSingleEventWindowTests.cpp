// The single-event learn dialog on a display of this process's own: events from a loopback device
// through the event queue into the mapper, a real click on the dialog's buttons, and the user
// document written afterwards, read with xmllint.
#include "control/ControllerDocument.h"
#include "midi/MidiEventQueue.h"
#include "midi/MidiSingleEventLearn.h"
#include "midi/tests/MidiMapsTestSupport.h"
#include "midi/tests/MidiTestSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace midi
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;
using test::MapsWorld;

// Looks at direct children only and matches the exact text; null when there is no such button.
juce::TextButton* singleWindowButton(juce::Component& dialog, const juce::String& text)
{
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// Events run from the loopback device through the queue into the mapping set. While a dialog is
// open the mapper sits between queue and set, and click puts the direct route back.
class MidiSingleEventWindowTest : public miditest::LoopbackTest
{
protected:
    // Runs once, before the first fixture is built, so that no window opens on another display.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }

    void SetUp() override
    {
        // A directory left by an earlier process with the same id would bring its old document
        // along.
        scratch.deleteRecursively();
        ASSERT_TRUE(scratch.createDirectory());
        document = std::make_unique<control::XmlControllerDocument>(scratch.getChildFile("Pads.xml"),
                                                                    control::XmlControllerDocument::midi, false);
        // One mapping from the start, so the tests can tell an added mapping from a replaced one.
        set.addMapping(MapsWorld::pad(2, 1), test::mapsNote(0x30, 127), MapsWorld::preset("Holder Button"), -1);

        // Listed before the scan starts, so the queue finds the device as soon as its name is set.
        backend.addInput("Pads", 20);
        inputs().startScanning(true);
        queue->getInputNamePin()->setValue("Pads");
        ASSERT_TRUE(queue->isPlugged());
        queue->getOutputPin()->connect(set.getInputPin());
    }

    void TearDown() override
    {
        mapper.reset();
        // The document goes before the directory that holds its file.
        document.reset();
        scratch.deleteRecursively();
    }

    /** The set's mappings written into the user document and saved. */
    void save()
    {
        std::unique_ptr<juce::XmlElement> block(set.writeMappings(&world.aliases()));
        document->setInputMappings(*block, true);
        document->saveIfChanged();
    }
    juce::String saved() const { return scratch.getChildFile("Pads.xml").loadFileAsString(); }

    /** xmllint's answer to the XPath expression over the saved document. */
    juce::String xpath(const juce::String& expression) const
    {
        // xmllint ends its answer with a line break, which would spoil comparisons such as with
        // "1".
        return tarvelion::test::runXTool(
                   { "xmllint", "--xpath", expression, scratch.getChildFile("Pads.xml").getFullPathName() })
            .trim();
    }

    /** Routes the queue through a new mapper for the target, as the controller mapping does, and
        shows its dialog modally. */
    void openDialog(const control::ControlAddress& target)
    {
        mapper = std::make_unique<MidiSingleEventLiveMapper>(set, test::mapsKey(target), -1);
        // The direct connection is cut first; otherwise an event would reach the set both directly
        // and through the mapper.
        queue->getOutputPin()->disconnect(set.getInputPin());
        queue->getOutputPin()->connect(mapper->getEventPin());
        mapper->getOutputPin()->connect(set.getInputModifiersOnlyPin());
        dialog = mapper->createWindow(nullptr);
        ASSERT_NE(dialog, nullptr);
        // Reset because an earlier dialog has left its 0 or 1 here, which would end the wait in
        // click at once.
        result = -1;
        // The click goes to a screen position, so nothing may cover the dialog.
        dialog->setAlwaysOnTop(true);
        dialog->setVisible(true);
        dialog->enterModalState(true, juce::ModalCallbackFunction::create([this](int r) { result = r; }));
        dialog->toFront(true);
        const auto window = tarvelion::test::xWindowOf(*dialog);
        // Until the X server reports the window as viewable, a click at its position would miss
        // it.
        ASSERT_TRUE(pumpUntil([&] { return tarvelion::test::xMapStateOf(window) == "IsViewable"; }));
        pump(200);
    }

    /** Clicks the dialog's button and waits for the dialog to end; then undoes the routing. */
    void click(const juce::String& text, int expectedResult)
    {
        auto* button = singleWindowButton(*dialog, text);
        ASSERT_NE(button, nullptr) << text;
        // Screen coordinates, since xdotool moves the real pointer.
        const auto centre = button->getScreenBounds().getCentre();
        tarvelion::test::runXdotool({ "mousemove", juce::String(centre.x), juce::String(centre.y), "click", "1" });
        ASSERT_TRUE(pumpUntil([&] { return result != -1; })) << text;
        EXPECT_EQ(result, expectedResult) << text;
        // The pins are disconnected while the mapper still exists, and it is released last. The
        // dialog pointer is borrowed from the mapper, so it is cleared as well.
        mapper->getOutputPin()->disconnect(set.getInputModifiersOnlyPin());
        queue->getOutputPin()->disconnect(mapper->getEventPin());
        queue->getOutputPin()->connect(set.getInputPin());
        mapper->closeWindow();
        dialog = nullptr;
        mapper.reset();
    }

    // Returns once the backend has delivered the message; the dialog's reaction still needs the
    // message loop, so callers pump afterwards.
    void play(const juce::MidiMessage& message)
    {
        backend.inject("Pads", message);
        ASSERT_TRUE(backend.waitUntilDelivered());
    }
    juce::String shown() const { return mapper->getWindow()->getShownMessage(); }

    MapsWorld world;
    MidiEventMappingSet set { world.centre() };
    core::Ref<MidiEventQueue> queue { new MidiEventQueue() };
    // The process id keeps runs at the same time out of each other's files.
    juce::File scratch { juce::File("/tmp").getChildFile("tarvelion-midi-single-" + juce::String(::getpid())) };
    std::unique_ptr<control::XmlControllerDocument> document;
    std::unique_ptr<MidiSingleEventLiveMapper> mapper;
    juce::AlertWindow* dialog = nullptr;
    // -1 while the dialog is open, then 0 for OK or 1 for Cancel.
    int result = -1;
};

TEST_F(MidiSingleEventWindowTest, OkAddsTheLearntMappingToTheDocumentAndCancelLeavesItAsItWas)
{
    const auto pad = MapsWorld::pad(1, 1);
    save();
    ASSERT_EQ(xpath("count(//input-mappings/mapping)"), "1");
    const auto before = saved();

    openDialog(pad);
    EXPECT_EQ(dialog->getName(),
              "MIDI control mapping for \"" + test::mapsKey(pad).getDisplayName(world.centre()) + "\"");
    EXPECT_EQ(shown(), "Please move a MIDI control...");
    play(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)));
    ASSERT_TRUE(pumpUntil([&] { return shown() == "MIDI event: Channel 1 - Note 0x3C"; })) << shown();
    click("OK", 0);
    save();
    EXPECT_EQ(xpath("count(//input-mappings/mapping)"), "2");
    // All three attributes must sit on one midi element. The document writes the note as 0x3c in
    // lower case, while the dialog shows 0x3C.
    EXPECT_EQ(xpath("count(//input-mappings/mapping[events/midi[@type='Note' and @parameter='0x3c' and "
                    "@channel='0x1']])"),
              "1");
    const auto afterOk = saved();

    // A fader moved during the dialog is learnt, and Cancel takes it out again.
    openDialog(MapsWorld::faderAddress());
    // Ten positions of one controller, from 0 to 18, make a single movement and so a single
    // mapping.
    for (int value = 0; value < 20; value += 2)
        play(miditest::cc(2, 7, value));
    ASSERT_TRUE(pumpUntil([&] { return shown() == "MIDI event: Channel 2 - Controller 0x7"; })) << shown();
    EXPECT_EQ(set.getNumMappings(test::mapsKey(MapsWorld::faderAddress())), 1) << "applied while the dialog is open";
    click("Cancel", 1);
    save();
    // Compares the whole text, so Cancel must leave no trace anywhere in the file.
    EXPECT_EQ(saved(), afterOk);
    EXPECT_EQ(xpath("count(//input-mappings/mapping)"), "2");
    // Shows that saving does change the file, so the equality above is not the result of a save
    // that wrote nothing.
    EXPECT_NE(afterOk, before);
}
} // namespace
} // namespace midi
