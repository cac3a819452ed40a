/*
 * Drives a MidiIOSelector over a loopback MIDI backend and checks what its two output pins send. A
 * listener turns pin traversals into lines of text; the tests change the selection through the
 * combo box, the output toggle, setInput or an unplugged device, then compare the lines. Both pins
 * carry the chosen device's name, or an empty text for none. Some changes arrive through the
 * message loop, so a test has to pump it before it takes the lines.
 */
#include "midi/MidiEventQueue.h"
#include "midi/MidiIOSelector.h"
#include "midi/chips/MidiEventChips.h"
#include "midi/tests/MidiTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace midi
{
namespace
{
/** "pin=text" for each traversal of the selector's pins. */
struct SelectorSent : mapping::ChipPinListener
{
    // Declare this after the selector: the destructor still reaches the selector's pins to remove
    // itself, so the selector has to outlive it.
    explicit SelectorSent(MidiIOSelector& selector) : selector(selector)
    {
        selector.getMidiInPin()->addListener(this);
        selector.getMidiOutPin()->addListener(this);
    }
    ~SelectorSent() override
    {
        selector.getMidiInPin()->removeListener(this);
        selector.getMidiOutPin()->removeListener(this);
    }
    void pinTraversed(const mapping::ChipPin* pin) override
    {
        juce::String text;
        pin->getValueAsString(text);
        lines.push_back((pin == selector.getMidiInPin() ? "midiIn=" : "midiOut=") + text.toStdString());
    }
    // Hands the lines over and leaves the list empty, so the next expectation sees only what was
    // sent since.
    std::vector<std::string> take() { return std::exchange(lines, {}); }

    MidiIOSelector& selector;
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;
using MidiIOSelectorTest = miditest::LoopbackTest;

TEST_F(MidiIOSelectorTest, WithoutDevicesTheListSaysSo)
{
    MidiIOSelector selector;
    EXPECT_EQ(selector.getInputBox().getName(), "Midi Input ComboBox");
    EXPECT_EQ(selector.getInputBox().getNumItems(), 0);
    EXPECT_EQ(selector.getInputBox().getTextWhenNoChoicesAvailable(), "No available Midi Input");
    EXPECT_EQ(selector.getInputBox().getTextWhenNothingSelected(), "Select a Midi Input");
    EXPECT_EQ(selector.getOutputToggle().getButtonText(), "Midi OUT");
    EXPECT_EQ(selector.getOutputToggle().getTooltip(), "Midi OUT");

    selector.setSize(400, 80);
    // Centred in 400 x 80: (80 - 16) / 2 = 32 from the top, and 50 + 220 + 80 = 350 leaves 50 on
    // both sides. The toggle starts where the box ends, at 270.
    EXPECT_EQ(selector.getInputBox().getBounds(), juce::Rectangle<int>(50, 32, 220, 16));
    EXPECT_EQ(selector.getOutputToggle().getBounds(), juce::Rectangle<int>(270, 32, 80, 16));
}

TEST_F(MidiIOSelectorTest, ChoicesGoOutOnThePinsAndAnUnpluggedDeviceEmptiesThem)
{
    backend.addInput("APC MINI", 20);
    backend.addInput("Keys", 21);
    MidiIOSelector selector;
    SelectorSent sent(selector);
    auto& box = selector.getInputBox();
    ASSERT_EQ(box.getNumItems(), 2);
    // Item ids derive from the name's hash, not from the position in the list, so a device keeps
    // its id when others come or go.
    EXPECT_EQ(box.getItemId(1), juce::String("Keys").hashCode());
    EXPECT_NE(inputs().getInput("Keys"), nullptr); // the inputs scan and take the devices on

    // The synchronous notification runs the change inside this call, so the line is there without
    // a pump.
    box.setSelectedId(MidiIOSelector::itemIdOf("Keys"), juce::sendNotificationSync);
    EXPECT_EQ(sent.take(), (Lines { "midiIn=Keys" }));
    // JUCE posts triggerClick as a message; without the pump below the click would not have
    // happened yet.
    selector.getOutputToggle().triggerClick();
    tarvelion::test::pump(20);
    EXPECT_EQ(sent.take(), (Lines { "midiOut=Keys" }));
    juce::String in, out;
    selector.getSelection(in, out);
    EXPECT_EQ(in, "Keys");
    EXPECT_EQ(out, "Keys");

    // A refresh with the device still there sends nothing.
    selector.refreshDevices();
    EXPECT_EQ(box.getText(), "Keys");
    EXPECT_TRUE(sent.take().empty());

    backend.unplug("Keys");
    // Nobody calls refreshDevices here: the selector must notice by itself, within its refresh
    // period plus 500 ms of slack. The condition looks at the lines without taking them, so they
    // remain for the next check.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !sent.lines.empty(); }, MidiIOSelector::refreshPeriodMs + 500));
    EXPECT_EQ(sent.take(), (Lines { "midiIn=", "midiOut=" }));
    backend.addInput("Keys", 21); // back: not chosen again by itself
    selector.refreshDevices();
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_TRUE(sent.take().empty());

    // With nothing selected a click still sends the output pin, with an empty name.
    selector.getOutputToggle().triggerClick();
    tarvelion::test::pump(20);
    EXPECT_EQ(sent.take(), (Lines { "midiOut=" }));
}

TEST_F(MidiIOSelectorTest, SetInputSelectsLaterAndSwitchesTheOutputAtOnce)
{
    backend.addInput("APC MINI", 20);
    MidiIOSelector selector;
    SelectorSent sent(selector);
    selector.setInput("APC MINI");
    EXPECT_TRUE(selector.getOutputToggle().getToggleState());
    EXPECT_TRUE(sent.take().empty()); // the change message comes on the message loop
    tarvelion::test::pump(50);
    EXPECT_EQ(sent.take(), (Lines { "midiIn=APC MINI", "midiOut=APC MINI" }));

    selector.setInput({});
    EXPECT_FALSE(selector.getOutputToggle().getToggleState());
    tarvelion::test::pump(50);
    // Clearing sends the input pin alone; the toggle going off adds no midiOut line.
    EXPECT_EQ(sent.take(), (Lines { "midiIn=" }));
    EXPECT_EQ(selector.getInputBox().getSelectedId(), 0);
}

TEST_F(MidiIOSelectorTest, TheMidiLibraryRegistersThePickerTheMappedPluginShows)
{
    backend.addInput("APC MINI", 20);
    registerMidiChipCreators();
    const auto view = createMidiIOSelector();
    ASSERT_NE(view.component, nullptr);
    // Component and chip are two bases of one object, so the single delete below ends both and
    // view.chip must not be used after it.
    ASSERT_EQ(dynamic_cast<mapping::Chip*>(view.component), view.chip);
    EXPECT_NE(view.chip->getOutputPin("midiIn"), nullptr);
    EXPECT_NE(view.chip->getOutputPin("midiOut"), nullptr);
    EXPECT_EQ(dynamic_cast<MidiIOSelector*>(view.component)->getInputBox().getNumItems(), 1);
    delete view.component;
}
} // namespace
} // namespace midi
