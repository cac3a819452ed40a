/*
 * Pins down the outward shape of the MIDI chips: the name, exact class and starting text of their
 * pins, and how a pin that carries MIDI events behaves. The first test turns a chip into sorted
 * lines of text and compares them with a table, so a renamed, added or retyped pin shows up as a
 * differing line. The second works on the two event inputs of one chip and follows an event from
 * one to the other, counting notifications on the way.
 */
#include "midi/chips/JogHandlers.h"
#include "midi/chips/MidiEventChips.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

namespace
{
// Maps exact run-time classes to printable names, since the text of type_info::name differs
// between compilers. A pin class that appears in the tables below needs an entry here.
const std::map<std::type_index, std::string>& midiTestPinClasses()
{
    static const std::map<std::type_index, std::string> names {
        { typeid(midi::MidiEventPin), "MidiEventPin" },
        { typeid(mapping::TriggerPin), "TriggerPin" },
        { typeid(mapping::LogicPin), "LogicPin" },
        { typeid(mapping::NormalPin), "NormalPin" },
        { typeid(mapping::DoublePin), "DoublePin" },
        { typeid(mapping::IntPin), "IntPin" },
        { typeid(mapping::UnsignedCharPin), "UnsignedCharPin" },
        { typeid(mapping::UnsignedShortPin), "UnsignedShortPin" },
        { typeid(mapping::Int2Pin), "Int2Pin" },
        { typeid(mapping::UnsignedShort2Pin), "UnsignedShort2Pin" },
        { typeid(mapping::EnumPin), "EnumPin" },
        { typeid(mapping::StringPin), "StringPin" },
    };
    return names;
}

/** "in Name PinClass 'text'" for each input, "out Name PinClass" for each output, sorted. */
std::vector<std::string> midiTestPins(const mapping::Chip& chip)
{
    const auto pinClass = [](const mapping::ChipPin* pin) {
        // typeid on the dereferenced pointer gives the pin's actual class. Unlike a dynamic_cast
        // it does not accept a base class, so a subclass without an entry appears as "?" and fails
        // the comparison.
        const auto found = midiTestPinClasses().find(typeid(*pin));
        return found != midiTestPinClasses().end() ? found->second : std::string("?");
    };
    std::vector<std::string> pins;
    for (auto pin = chip.inputPinsBegin(); pin != chip.inputPinsEnd(); ++pin)
    {
        // Declared inside the loop, so a pin that supplies no text shows '' and not the text of
        // the pin before it.
        juce::String text;
        pin->second->getValueAsString(text);
        pins.push_back("in " + pin->first.toStdString() + " " + pinClass(pin->second) + " '" + text.toStdString()
                       + "'");
    }
    for (auto pin = chip.outputPinsBegin(); pin != chip.outputPinsEnd(); ++pin)
        pins.push_back("out " + pin->first.toStdString() + " " + pinClass(pin->second));
    std::sort(pins.begin(), pins.end());
    return pins;
}

// Orders the expected lines by the same rule as midiTestPins, so the tables can list pins in
// whatever order reads best.
std::vector<std::string> midiTestSorted(std::vector<std::string> pins)
{
    std::sort(pins.begin(), pins.end());
    return pins;
}

// The pins shared by JogHandlerTick and JogHandlerPosition. A change here alters the expectation
// for both chips.
const std::vector<std::string> jogHandlerPins {
    "in Midi MidiEventPin ''",
    "in Midi 2 MidiEventPin ''",
    "in Midi Forward MidiEventPin ''",
    "in Midi Backward MidiEventPin ''",
    "in Touch On TimeStamp DoublePin '0'",
    "in Touch Off TriggerPin ''",
    "in Stop TriggerPin ''",
    "in Sensitivity DoublePin '1'",
    "in Move till Stop LogicPin 'off'",
    "in Null Value UnsignedShortPin '64'",
    "in Has Null Value LogicPin 'off'",
    "in Should Use Position LogicPin 'on'",
    "in Pitch Bend when No Touch LogicPin 'off'",
    "out Velocity DoublePin",
    "out Position DoublePin",
    "out Use Position LogicPin",
    "out Touch LogicPin",
    "out Move LogicPin",
    "out TimeStamp DoublePin",
    "out Commit TriggerPin",
    "out Should PitchBend LogicPin",
};

// Takes the chip's own pins by value and appends the shared ones; the order does not matter
// because the caller sorts the result.
std::vector<std::string> jogHandlerPinsWith(std::vector<std::string> own)
{
    own.insert(own.end(), jogHandlerPins.begin(), jogHandlerPins.end());
    return own;
}
} // namespace

TEST(MidiChips, PinsClassesAndDefaultTexts)
{
    struct Case
    {
        const char* chip;
        // A function and not a finished chip, so a chip is created only when its row is reached
        // and failures are traced to that row.
        std::function<mapping::Chip*()> create;
        std::vector<std::string> pins;
    };
    const Case cases[] = {
        { "MidiEventDispatch",
          [] { return new midi::MidiEventDispatch(); },
          { "in incoming MidiEventPin ''", "out trigger TriggerPin", "out logic LogicPin", "out normal NormalPin",
            "out timeStamp DoublePin", "in useCenteredCCandPW LogicPin 'off'",
            "in centerCCandPWvalueRange Int2Pin '64 64'", "in interpretCCasNote LogicPin 'off'" } },
        { "MidiEventFilter",
          [] { return new midi::MidiEventFilter(); },
          { "in incoming MidiEventPin ''", "in Command EnumPin 'Note'", "in Id IntPin '0'", "in Value IntPin '0'",
            "in ignore Id LogicPin 'off'", "in ignore Value LogicPin 'off'", "out outgoing MidiEventPin" } },
        { "MidiEventGenerator",
          [] { return new midi::MidiEventGenerator(); },
          { "in input TriggerPin ''", "out output MidiEventPin" } },
        { "MidiEventSource",
          [] { return new midi::MidiEventSource(); },
          { "in input MidiEventPin ''", "in prototype MidiEventPin ''", "out output MidiEventPin" } },
        { "MidiEventValueRetriever",
          [] { return new midi::MidiEventValueRetriever(); },
          { "in incoming MidiEventPin ''", "out midiValue UnsignedCharPin", "out hiResMidiValue UnsignedShortPin" } },
        { "JogHandlerTick", [] { return new midi::JogHandlerTick(); },
          jogHandlerPinsWith({ "in Backward Tick Increment Range Int2Pin '-64 -1'",
                               "in Backward Value Range UnsignedShort2Pin '0 63'",
                               "in Forward Tick Increment Range Int2Pin '1 63'",
                               "in Forward Value Range UnsignedShort2Pin '65 127'", "in Ticks Per Turn IntPin '128'",
                               "in Ms Per Turn DoublePin '10'", "in Built-in Period DoublePin '10'" }) },
        { "JogHandlerPosition", [] { return new midi::JogHandlerPosition(); },
          jogHandlerPinsWith({ "in Ms Per Tick DoublePin '1'", "in Built-in Period DoublePin '10'" }) },
        { "MidiEventQueue",
          [] { return midi::createMidiEventQueue(); },
          { "in midiInput StringPin ''", "in enablingInput LogicPin 'on'", "in hiResPin LogicPin 'off'",
            "out plugState LogicPin", "out output MidiEventPin" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chip);
        // The Ref holds the new chip for one round and lets go of it at the end.
        const core::Ref<mapping::Chip> chip(c.create());
        EXPECT_EQ(midiTestPins(*chip), midiTestSorted(c.pins));
    }

    // The table shows only the selected text, 'Note', so the items that can be chosen and their
    // order are checked separately.
    const core::Ref<mapping::Chip> filter(new midi::MidiEventFilter());
    const auto* command = dynamic_cast<mapping::EnumPin*>(filter->getInputPin("Command"));
    ASSERT_NE(command, nullptr);
    juce::StringArray items;
    for (int i = 0; i < command->getNumItems(); ++i)
        items.add(command->getItem(i));
    EXPECT_EQ(items, juce::StringArray({ "Note", "Note OFF", "Note ON", "CC" }));
}

TEST(MidiChips, EventPinTakesOnlyMidiEventsAndHasNoText)
{
    const core::Ref<mapping::Chip> source(new midi::MidiEventSource());
    // The casts are unchecked; the table in the test above expects both pins to be of exactly this
    // class.
    auto& input = static_cast<midi::MidiEventPin&>(*source->getInputPin("input"));
    auto& prototype = static_cast<midi::MidiEventPin&>(*source->getInputPin("prototype"));
    // Made without an owning chip, which is enough for asking about compatibility.
    mapping::LogicPin logic(nullptr);
    mapping::TriggerPin trigger(nullptr);
    EXPECT_FALSE(input.isCompatibleWith(&logic));
    EXPECT_FALSE(input.isCompatibleWith(&trigger));
    EXPECT_TRUE(input.isCompatibleWith(&prototype));
    EXPECT_FALSE(input.copyFrom(&logic));

    // Counts on the input only. The push into prototype is therefore not counted, and the two
    // copies that follow give exactly 2, although the second brings an equal event.
    struct Counter : mapping::ChipPinListener
    {
        void pinTraversed(const mapping::ChipPin*) override { ++traversals; }
        int traversals = 0;
    } counter;
    input.addListener(&counter);
    // A note-on for channel 1 with note 60, velocity 100 and time stamp 12.5.
    const midi::MidiEvent noteOn(juce::MidiMessage(0x90, 60, 100, 12.5), midi::MidiEvent::single);
    prototype.pushEvent(noteOn);
    EXPECT_TRUE(input.copyFrom(&prototype));
    EXPECT_EQ(input.getEvent(), noteOn);
    EXPECT_TRUE(input.copyFrom(&prototype)) << "the same event again";
    EXPECT_EQ(counter.traversals, 2) << "every event traverses";
    // The counter is a local that is destroyed before the chip, so it is taken off the pin first.
    input.removeListener(&counter);

    // Text is refused even when propagation is asked for, and the event received earlier stays in
    // place.
    EXPECT_FALSE(input.setValueFromString("0x90 60 100", true));
    EXPECT_EQ(input.getEvent(), noteOn);
    EXPECT_EQ(input.getDefaultValueString(), "");
}
