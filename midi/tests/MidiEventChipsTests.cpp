/*
 * Pushes hand-made events into single chips and compares what leaves their outputs. ChipsOutputs
 * listens to the output pins and writes a line per traversal, so a comparison covers the order of
 * the values and also shows that nothing else was sent. Options are set before the recorder is
 * attached, which keeps their effects out of the lines. Events come as 7-bit singles or as a pair,
 * whose value is the upper half times 128 plus the lower half. The last test turns to pins alone
 * and checks when a buffer is delivered across threads.
 */
#include "midi/chips/MidiEventChips.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using midi::MidiEvent;

// The kind matters: a single controller event is a complete 7-bit value, while controller 7 built
// without it counts as the upper half of a pair and makes the value retriever send nothing.
MidiEvent chipsSingle(const juce::MidiMessage& message) { return MidiEvent(message, MidiEvent::single); }

// The lower half (controller 39) is built around the upper half (controller 7). 100 and 5 give 100
// * 128 + 5 = 12805.
MidiEvent chipsPair(int msbValue, int lsbValue)
{
    return MidiEvent(juce::MidiMessage::controllerEvent(1, 39, lsbValue),
                     MidiEvent(juce::MidiMessage::controllerEvent(1, 7, msbValue)));
}

/** "pin=value" for each traversal of the chip's outputs, in order. */
struct ChipsOutputs : mapping::ChipPinListener
{
    // Names are collected once, so a pin added to the chip later would be missing from the map and
    // names.at would throw. The chip is held by reference and must outlive the recorder.
    explicit ChipsOutputs(mapping::Chip& c) : chip(c)
    {
        for (auto pin = chip.outputPinsBegin(); pin != chip.outputPinsEnd(); ++pin)
        {
            names[pin->second] = pin->first.toStdString();
            pin->second->addListener(this);
        }
    }
    ~ChipsOutputs() override
    {
        for (auto pin = chip.outputPinsBegin(); pin != chip.outputPinsEnd(); ++pin)
            pin->second->removeListener(this);
    }
    // Numbers are written with 8 decimals, enough to tell the centre 0.5 from 64/127 = 0.50393701.
    // Events are written as their id, other pins as their own text, which is empty for a trigger
    // and leaves "trigger=".
    void pinTraversed(const mapping::ChipPin* pin) override
    {
        juce::String text;
        if (const auto* normal = dynamic_cast<const mapping::NormalPin*>(pin))
            text = juce::String(normal->getValue(), 8);
        else if (const auto* event = dynamic_cast<const midi::MidiEventPin*>(pin))
            text = juce::String(event->getEvent().getId());
        else
            pin->getValueAsString(text);
        lines.push_back(names.at(pin) + "=" + text.toStdString());
    }

    mapping::Chip& chip;
    std::map<const mapping::ChipPin*, std::string> names;
    std::vector<std::string> lines;
};

void chipsSetOptions(mapping::Chip& chip, const std::map<juce::String, juce::String>& options)
{
    for (const auto& [name, text] : options)
        ASSERT_TRUE(chip.getInputPin(name)->setValueFromString(text, false)) << name;
}

void chipsPush(mapping::Chip& chip, const char* pin, const MidiEvent& event)
{
    static_cast<midi::MidiEventPin*>(chip.getInputPin(pin))->pushEvent(event);
}

// Has to format exactly like ChipsOutputs::pinTraversed, since the lines are compared as text.
std::string chipsNormal(double value) { return "normal=" + juce::String(value, 8).toStdString(); }
} // namespace

TEST(MidiEventDispatch, SplitsEventsIntoTimeStampAndOneValue)
{
    struct Case
    {
        const char* name;
        std::map<juce::String, juce::String> options;
        MidiEvent event;
        std::vector<std::string> sent;
    };
    // The messages are stamped in seconds and the chip sends milliseconds: 1.5 becomes 1500.
    const auto at = [](juce::MidiMessage message, double seconds) {
        message.setTimeStamp(seconds);
        return message;
    };
    const std::map<juce::String, juce::String> centred { { "useCenteredCCandPW", "on" } };
    const float fourteenBits64 = 64.0f / 16383.0f;
    // The time stamp comes first, then at most one value. With centring on, 7-bit 64 and pitch
    // wheel 8192 give 0.5, although 64/127 and 8192/16383 do not, while pitch wheel 64 and 8191
    // keep their plain fraction. A range includes its lower end: 8000 is centred by 8000 to 8400,
    // and 8401, one past the end, is not. The range -5 to 300 still centres a 7-bit 0. Read as a
    // note, a value above 0 is on and 0 is off.
    const Case cases[] = {
        { "note on",
          {},
          chipsSingle(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 1.5)),
          { "timeStamp=1500", "logic=on" } },
        { "note on at velocity 0",
          centred,
          chipsSingle(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0)),
          { "timeStamp=0", "logic=off" } },
        { "note off",
          { { "interpretCCasNote", "on" } },
          chipsSingle(juce::MidiMessage::noteOff(1, 60)),
          { "timeStamp=0", "logic=off" } },
        { "7-bit controller",
          {},
          chipsSingle(juce::MidiMessage::controllerEvent(1, 1, 64)),
          { "timeStamp=0", chipsNormal(64.0f / 127.0f) } },
        { "7-bit centre",
          centred,
          chipsSingle(juce::MidiMessage::controllerEvent(1, 1, 64)),
          { "timeStamp=0", chipsNormal(0.5) } },
        { "most-significant centre",
          centred,
          MidiEvent(juce::MidiMessage::controllerEvent(1, 7, 64)),
          { "timeStamp=0", chipsNormal(0.5) } },
        { "pitch wheel centre",
          centred,
          chipsSingle(juce::MidiMessage::pitchWheel(1, 8192)),
          { "timeStamp=0", chipsNormal(0.5) } },
        { "pitch wheel 64 is not the centre",
          centred,
          chipsSingle(juce::MidiMessage::pitchWheel(1, 64)),
          { "timeStamp=0", chipsNormal(fourteenBits64) } },
        { "pitch wheel 8191 is not the centre",
          centred,
          chipsSingle(juce::MidiMessage::pitchWheel(1, 8191)),
          { "timeStamp=0", chipsNormal(8191.0f / 16383.0f) } },
        { "pair", {}, chipsPair(100, 5), { "timeStamp=0", chipsNormal(12805.0f / 16383.0f) } },
        { "14-bit range",
          { { "useCenteredCCandPW", "on" }, { "centerCCandPWvalueRange", "8000 8400" } },
          chipsPair(62, 64),
          { "timeStamp=0", chipsNormal(0.5) } }, // 62 * 128 + 64 = 8000
        { "14-bit range end",
          { { "useCenteredCCandPW", "on" }, { "centerCCandPWvalueRange", "8000 8400" } },
          chipsSingle(juce::MidiMessage::pitchWheel(1, 8401)),
          { "timeStamp=0", chipsNormal(8401.0f / 16383.0f) } },
        { "7-bit outside a 14-bit range",
          { { "useCenteredCCandPW", "on" }, { "centerCCandPWvalueRange", "8000 8400" } },
          chipsSingle(juce::MidiMessage::controllerEvent(1, 1, 127)),
          { "timeStamp=0", chipsNormal(1.0) } },
        { "7-bit range clamped",
          { { "useCenteredCCandPW", "on" }, { "centerCCandPWvalueRange", "-5 300" } },
          chipsSingle(juce::MidiMessage::controllerEvent(1, 1, 0)),
          { "timeStamp=0", chipsNormal(0.5) } },
        { "pitch wheel 0 as a note",
          { { "interpretCCasNote", "on" } },
          chipsSingle(juce::MidiMessage::pitchWheel(1, 0)),
          { "timeStamp=0", "logic=off" } },
        { "pitch wheel 1 as a note",
          { { "interpretCCasNote", "on" } },
          chipsSingle(juce::MidiMessage::pitchWheel(1, 1)),
          { "timeStamp=0", "logic=on" } },
        { "controller as a note",
          { { "interpretCCasNote", "on" } },
          chipsSingle(juce::MidiMessage::controllerEvent(1, 1, 3)),
          { "timeStamp=0", "logic=on" } },
        { "program change", {}, chipsSingle(juce::MidiMessage::programChange(1, 3)), { "timeStamp=0", "trigger=" } },
        { "channel pressure", {}, chipsSingle(juce::MidiMessage::channelPressureChange(1, 3)), { "timeStamp=0" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const core::Ref<mapping::Chip> dispatch(new midi::MidiEventDispatch());
        chipsSetOptions(*dispatch, c.options);
        ChipsOutputs outputs(*dispatch);
        chipsPush(*dispatch, "incoming", c.event);
        EXPECT_EQ(outputs.lines, c.sent);
    }

    // The centre is exactly 0.5 as a value, not only as text.
    const core::Ref<mapping::Chip> dispatch(new midi::MidiEventDispatch());
    // Text with 8 decimals would hide a tiny error, so the pin's value is compared itself. 0.5 has
    // an exact binary form, which makes plain equality meaningful here.
    chipsSetOptions(*dispatch, centred);
    chipsPush(*dispatch, "incoming", chipsSingle(juce::MidiMessage::controllerEvent(1, 1, 64)));
    EXPECT_EQ(static_cast<mapping::NormalPin*>(dispatch->getOutputPin("normal"))->getValue(), 0.5);
    chipsPush(*dispatch, "incoming", chipsSingle(juce::MidiMessage::pitchWheel(1, 8192)));
    EXPECT_EQ(static_cast<mapping::NormalPin*>(dispatch->getOutputPin("normal"))->getValue(), 0.5);
}

TEST(MidiEventFilter, PassesOnlyTheChosenKindNumberAndValue)
{
    struct Case
    {
        std::map<juce::String, juce::String> options;
        MidiEvent event;
        bool passes;
    };
    const std::map<juce::String, juce::String> cc7AnyValue { { "Command", "CC" },
                                                             { "Id", "7" },
                                                             { "ignore Value", "on" } };
    // A note-on with velocity 0 counts as Note OFF and not as Note ON, while Note accepts both
    // kinds. A pair is matched by its 14-bit value: 12805 passes for 100 and 5, and the lower half
    // 5 does not. Ignoring id and value does not widen the command, so a pitch wheel is still
    // stopped by CC.
    const Case cases[] = {
        { { { "Command", "Note OFF" }, { "Id", "60" }, { "ignore Value", "on" } },
          chipsSingle(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0)),
          true },
        { { { "Command", "Note ON" }, { "Id", "60" }, { "ignore Value", "on" } },
          chipsSingle(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0)),
          false },
        { { { "Command", "Note ON" }, { "Id", "60" }, { "Value", "100" } },
          chipsSingle(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100)),
          true },
        { { { "Command", "Note" }, { "Id", "60" }, { "Value", "99" } },
          chipsSingle(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100)),
          false },
        { { { "Command", "Note" }, { "ignore Id", "on" }, { "ignore Value", "on" } },
          chipsSingle(juce::MidiMessage::noteOff(3, 1)),
          true },
        { cc7AnyValue, chipsSingle(juce::MidiMessage::controllerEvent(1, 7, 0)), true },
        { cc7AnyValue, chipsSingle(juce::MidiMessage::controllerEvent(9, 7, 127)), true },
        { cc7AnyValue, chipsSingle(juce::MidiMessage::controllerEvent(1, 8, 0)), false },
        { cc7AnyValue, chipsSingle(juce::MidiMessage::noteOn(1, 7, (juce::uint8) 1)), false },
        { cc7AnyValue, chipsPair(100, 5), true },
        { { { "Command", "CC" }, { "Id", "7" }, { "Value", "12805" } }, chipsPair(100, 5), true },
        { { { "Command", "CC" }, { "Id", "7" }, { "Value", "5" } }, chipsPair(100, 5), false },
        { { { "Command", "CC" }, { "ignore Id", "on" }, { "ignore Value", "on" } },
          chipsSingle(juce::MidiMessage::pitchWheel(1, 5)),
          false },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const core::Ref<mapping::Chip> filter(new midi::MidiEventFilter());
        chipsSetOptions(*filter, cases[i].options);
        ChipsOutputs outputs(*filter);
        chipsPush(*filter, "incoming", cases[i].event);
        EXPECT_EQ(outputs.lines.size(), cases[i].passes ? 1u : 0u);
        if (cases[i].passes && !outputs.lines.empty())
            EXPECT_EQ(static_cast<midi::MidiEventPin*>(filter->getOutputPin("outgoing"))->getEvent(), cases[i].event);
    }
}

TEST(MidiEventValueRetriever, GivesSevenOrFourteenBitValues)
{
    struct Case
    {
        MidiEvent event;
        std::vector<std::string> sent;
    };
    // An upper half alone sends nothing, and the complete pair goes to hiResMidiValue as 100 * 128
    // + 5 = 12805. Single controllers and notes go to midiValue with their second data byte, 99
    // and 77. A pitch wheel at 9000 gives 0 rather than its position.
    const Case cases[] = {
        { MidiEvent(juce::MidiMessage::controllerEvent(1, 7, 100)), {} },
        { chipsPair(100, 5), { "hiResMidiValue=12805" } },
        { chipsSingle(juce::MidiMessage::controllerEvent(1, 64, 99)), { "midiValue=99" } },
        { chipsSingle(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 77)), { "midiValue=77" } },
        { chipsSingle(juce::MidiMessage::pitchWheel(1, 9000)), { "midiValue=0" } },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const core::Ref<mapping::Chip> retriever(new midi::MidiEventValueRetriever());
        ChipsOutputs outputs(*retriever);
        chipsPush(*retriever, "incoming", cases[i].event);
        EXPECT_EQ(outputs.lines, cases[i].sent);
    }
}

TEST(MidiEventSourceAndGenerator, SourceForwardsPushedEventsAndGeneratorMakesControllerOne)
{
    const core::Ref<midi::MidiEventSource> source(new midi::MidiEventSource());
    ChipsOutputs outputs(*source);
    const auto note = chipsSingle(juce::MidiMessage::noteOn(2, 60, (juce::uint8) 1));
    // Storing a prototype sends nothing, whether by this call or by the event pushed into the
    // prototype pin further down: the one recorded line is the controller's, and that also stays
    // the last event.
    source->setPrototype(note);
    EXPECT_TRUE(outputs.lines.empty()) << "the prototype produces nothing";
    EXPECT_EQ(source->getPrototype(), note);
    const auto controller = chipsSingle(juce::MidiMessage::controllerEvent(1, 2, 3));
    source->pushEvent(controller);
    chipsPush(*source, "prototype", note);
    EXPECT_EQ(outputs.lines, std::vector<std::string> { "output=" + std::to_string(controller.getId()) });
    EXPECT_EQ(source->getLastEvent(), controller);

    const core::Ref<mapping::Chip> generator(new midi::MidiEventGenerator());
    const auto& made = static_cast<midi::MidiEventPin*>(generator->getOutputPin("output"))->getEvent();
    std::vector<int> values;
    for (int i = 0; i < 20; ++i)
    {
        static_cast<mapping::TriggerPin*>(generator->getInputPin("input"))->trigger();
        ASSERT_TRUE(made.isController());
        EXPECT_EQ(made.getChannel(), 1);
        EXPECT_EQ(made.getControllerNumber(), 1);
        EXPECT_EQ(made.getFourteenBitsKind(), MidiEvent::single);
        values.push_back(made.getSecondDataByte());
    }
    // Twenty draws are taken and more than five different values asked for, low enough that a few
    // repeats among random values do not fail the test.
    EXPECT_GT(std::set<int>(values.begin(), values.end()).size(), 5u) << "the values are drawn, not fixed";
}

TEST(MidiBufferPin, AdditionsAreDeliveredTogetherOnTheMessageThreadUnlessFlushedImmediately)
{
    // Makes this thread the message thread and provides the loop that the delayed delivery runs
    // on. It is declared first so that it goes last, after the chips and their pins.
    juce::ScopedJuceInitialiser_GUI gui;
    struct BufferChip : mapping::Chip
    {
        void inputChanged(mapping::ChipPin*) override {}
    };
    const core::Ref<mapping::Chip> sender(new BufferChip()), receiver(new BufferChip());
    auto* source = mapping::addOutput<midi::MidiBufferPin>(*sender, "out");
    auto* destination = mapping::addInput<midi::MidiBufferPin>(*receiver, "in");
    ASSERT_TRUE(source->connect(destination));
    struct Deliveries : mapping::ChipPinListener
    {
        // The size is taken during the traversal because the buffer is emptied once the delivery
        // is over.
        void pinTraversed(const mapping::ChipPin* pin) override
        {
            sizes.push_back(static_cast<const midi::MidiBufferPin*>(pin)->getBuffer().getNumEvents());
            onMessageThread.push_back(juce::MessageManager::existsAndIsCurrentThread());
        }
        std::vector<int> sizes;
        std::vector<bool> onMessageThread;
    } deliveries;
    destination->addListener(&deliveries);

    // Both events are added away from the message thread. This thread runs no message loop until
    // pumpUntil, so the check for no deliveries after the join does not depend on timing.
    std::thread adder([&] {
        source->addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 1));
        source->addEvent(juce::MidiMessage::noteOn(1, 61, (juce::uint8) 1));
    });
    adder.join();
    EXPECT_TRUE(deliveries.sizes.empty());
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !deliveries.sizes.empty(); }));
    // Leaves time for a second delivery to show up, since the two additions must arrive as one
    // buffer of 2.
    tarvelion::test::pump(20);
    EXPECT_EQ(deliveries.sizes, std::vector<int> { 2 });
    EXPECT_EQ(deliveries.onMessageThread, std::vector<bool> { true });
    EXPECT_EQ(source->getBuffer().getNumEvents(), 0) << "emptied after the delivery";

    // From here a delivery happens inside addEvent, on the calling thread and with one event at a
    // time, which gives the sizes 1 and 1 before the loop runs again.
    source->flushImmediately = true;
    source->addEvent(juce::MidiMessage::noteOn(1, 62, (juce::uint8) 1));
    source->addEvent(juce::MidiMessage::noteOn(1, 63, (juce::uint8) 1));
    EXPECT_EQ(deliveries.sizes, (std::vector<int> { 2, 1, 1 }));
    tarvelion::test::pump(20);
    EXPECT_EQ(deliveries.sizes.size(), 3u);
    // Needed before deliveries is destroyed: it is declared after the chips and so goes before
    // them, and the pin would be left with a dangling listener.
    destination->removeListener(&deliveries);

    // Pins of different kinds refuse each other: no copy in either direction between an event and
    // a buffer, and no connection from the event pin to the buffer pin.
    midi::MidiEventPin eventPin(nullptr);
    EXPECT_FALSE(eventPin.copyFrom(source));
    EXPECT_FALSE(source->copyFrom(&eventPin));
    EXPECT_FALSE(eventPin.connect(source));
}
