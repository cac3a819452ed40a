/*
 * Checks how a MidiSequence picks, fills in and times the MIDI events it sends. A test adds events
 * to a sequence built on the bench's output pin, sets a value or a blink phase, plays it and
 * compares the hex text of what arrived with the expected messages. Sequences within one test
 * share that pin and its record, so the record is emptied with take() before the next step is
 * judged. The kind of a sequence, such as looping or mapped, is set before its events are added,
 * because it decides which events are accepted. Looping sequences are stopped before the final
 * comparison so that no further step slips in.
 */
#include "midi/MidiSequence.h"
#include "midi/tests/MidiOutputTestSupport.h"

#include <gtest/gtest.h>

namespace midi::test
{
namespace
{
MidiEvent sequenceNote(int note, int velocity)
{
    // Status 0x90 is a note-on on channel 1; the tests use velocity 0 as the off form.
    return MidiEvent(makeRawMidiMessage(3, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)),
                     MidiEvent::single);
}

/** A ring of elements: "on" notes 0x10 + i at 127, then "off" notes 0x10 + i at 0. */
void sequenceRing(MidiSequence& sequence, int elements)
{
    // All on events come first, so the off event of element i sits at index elements + i. With 8
    // elements, note 0x12 is on at index 2 and off at index 10.
    for (int i = 0; i < elements; ++i)
        sequence.addEvent(sequenceNote(0x10 + i, 127));
    for (int i = 0; i < elements; ++i)
        sequence.addEvent(sequenceNote(0x10 + i, 0));
}

// Formats through the same helpers as literal messages, so { 0x10, 127 } becomes "90 10 7F". The
// order of the list matters, as the results are compared as vectors.
std::vector<std::string> sequenceExpected(const std::vector<std::pair<int, int>>& notes)
{
    std::vector<std::string> texts;
    for (const auto& [note, velocity] : notes)
        texts.push_back(
            outputHex(makeRawMidiMessage(3, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity))));
    return texts;
}

struct SequenceTest : ::testing::Test
{
    // Declared before the bench so that JUCE's message loop exists before the bench is built and
    // until after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    OutputBench bench;
};
} // namespace

TEST_F(SequenceTest, MappedKindsSendTheSelectedElementsAndEveryOtherOff)
{
    MidiSequence filling(bench.pin);
    filling.setFillingMap(true);
    sequenceRing(filling, 8);
    // 0.5 x 7 is 3.5, cut down to index 3, so elements 0 to 3 are sent on and 4 to 7 off.
    filling.setValue(0.5);
    EXPECT_EQ(filling.getMappedIndex(), 3);
    filling.play(false);
    EXPECT_EQ(bench.take(), sequenceExpected({ { 0x10, 127 },
                                               { 0x11, 127 },
                                               { 0x12, 127 },
                                               { 0x13, 127 },
                                               { 0x14, 0 },
                                               { 0x15, 0 },
                                               { 0x16, 0 },
                                               { 0x17, 0 } }));
    // Zero is a case of its own: every element goes off, where lighting up to index 0 would have
    // left the first one on.
    filling.setValue(0);
    filling.play(false);
    EXPECT_EQ(bench.take(), sequenceExpected({ { 0x10, 0 },
                                               { 0x11, 0 },
                                               { 0x12, 0 },
                                               { 0x13, 0 },
                                               { 0x14, 0 },
                                               { 0x15, 0 },
                                               { 0x16, 0 },
                                               { 0x17, 0 } }));

    MidiSequence dot(bench.pin);
    dot.setMap(true);
    sequenceRing(dot, 8);
    // 1 x 7 selects the last element. Its on event is sent first, then the off events of the
    // others in ring order.
    dot.setValue(1);
    dot.play(false);
    EXPECT_EQ(bench.take(), sequenceExpected({ { 0x17, 127 },
                                               { 0x10, 0 },
                                               { 0x11, 0 },
                                               { 0x12, 0 },
                                               { 0x13, 0 },
                                               { 0x14, 0 },
                                               { 0x15, 0 },
                                               { 0x16, 0 } }));

    // A value on a ring of degrees: 450 is a quarter turn, -90 three quarters.
    dot.setModulus(360);
    // The value is wrapped into the modulus before scaling: 450 becomes 90, or 0.25, and 0.25 x 7
    // = 1.75 gives 1. Negative values wrap upwards, so -90 becomes 270, and 0.75 x 7 = 5.25 gives
    // 5.
    dot.setValue(450);
    EXPECT_EQ(dot.getMappedIndex(), 1) << "0.25 x 7";
    dot.setValue(-90);
    EXPECT_EQ(dot.getMappedIndex(), 5) << "0.75 x 7";

    MidiSequence one(bench.pin);
    // This kind has no off events: all four events are elements, and only the selected one is
    // sent.
    one.setSimpleMap(true);
    for (int i = 0; i < 4; ++i)
        one.addEvent(sequenceNote(0x20 + i, 127));
    one.setValue(1);
    one.play(false);
    EXPECT_EQ(bench.take(), sequenceExpected({ { 0x23, 127 } })) << "1 selects past the end, lowered to the last";
}

TEST_F(SequenceTest, ImmediatePlayDeliversTheWholeBatchAtOnceOnTheCallingThread)
{
    MidiSequence filling(bench.pin);
    filling.setFillingMap(true);
    sequenceRing(filling, 4);
    filling.setValue(1);
    filling.play(true);
    EXPECT_EQ(bench.numDeliveries(), 1u) << "no loop turn needed";
    // One message per element, either its on or its off event, although the ring holds eight
    // events.
    EXPECT_EQ(bench.messages().size(), 4u);
    // The pin's immediate mode must not outlast the call, or later plays on the same pin would
    // skip the loop as well.
    EXPECT_FALSE(bench.pin->flushImmediately);
    bench.take();

    // Without a map kind the value selects nothing: all events go out in the order added.
    MidiSequence plain(bench.pin);
    plain.addEvent(sequenceNote(1, 1));
    plain.addEvent(sequenceNote(2, 2));
    plain.addEvent(sequenceNote(3, 3));
    plain.play(true);
    EXPECT_EQ(bench.numDeliveries(), 1u);
    EXPECT_EQ(bench.take(), sequenceExpected({ { 1, 1 }, { 2, 2 }, { 3, 3 } }));
}

TEST_F(SequenceTest, PlaceholdersTakeTheValueScaledToTheMessage)
{
    MidiSequence plain(bench.pin);
    MidiEvent fader;
    auto element = juce::parseXML(R"(<midi type="CC" parameter="0x7" channel="0x1" value="%"/>)");
    ASSERT_TRUE(fader.fromXml(*element));
    plain.addEvent(fader);
    EXPECT_TRUE(plain.hasValuePlaceholders());
    MidiEvent wheel;
    element = juce::parseXML(R"(<midi type="PW" parameter="0x0" channel="0x2" value="%"/>)");
    ASSERT_TRUE(wheel.fromXml(*element));
    plain.addEvent(wheel);
    plain.addEvent(sequenceNote(5, 9));
    plain.setValue(0.5);
    plain.play(false);
    // 0.5 x 127 = 63.5 is cut to 63, or 0x3F. The wheel has 14 bits: 0.5 x 16383 is cut to 8191,
    // sent low seven bits first as 7F 3F. The note has a literal value and stays as it is.
    EXPECT_EQ(bench.take(), (std::vector<std::string> { "B0 07 3F", "E1 7F 3F", "90 05 09" })) << "63 and 8191";

    plain.setValue(1);
    plain.play(false);
    EXPECT_EQ(bench.take(), (std::vector<std::string> { "B0 07 7F", "E1 7F 7F", "90 05 09" }));
    // Playing fills the value into the outgoing message only; the stored event keeps its
    // placeholder, so the next value can be filled in and the document form survives.
    auto written = plain.toXml();
    EXPECT_EQ(written->getChildElement(0)->getStringAttribute("value"), "%") << "still a placeholder";

    MidiSequence literal(bench.pin);
    literal.addEvent(sequenceNote(5, 9));
    EXPECT_FALSE(literal.hasValuePlaceholders());
}

TEST_F(SequenceTest, DurationsMustSuitTheKindAndTheDocumentFormKeepsEverything)
{
    MidiSequence looping(bench.pin);
    looping.setLoop(true);
    // The first event has no duration and is refused, the second is kept. The plain sequence below
    // does the reverse.
    looping.addEvent(sequenceNote(1, 1));
    looping.addEvent(sequenceNote(1, 2), 250);
    EXPECT_EQ(looping.getNumEvents(), 1) << "a looping sequence holds events with a duration";
    MidiSequence plain(bench.pin);
    plain.addEvent(sequenceNote(1, 1), 250);
    plain.addEvent(sequenceNote(1, 2));
    EXPECT_EQ(plain.getNumEvents(), 1) << "a plain one only events without";

    // The leading midi element only names the kind and is not counted as an event, which leaves
    // two.
    auto element = juce::parseXML(R"(<mapping><midi loop="1" map="1"/>
        <midi type="Note" parameter="0x38" channel="0x1" value="1" duration="500"/>
        <midi type="Note" parameter="0x38" channel="0x1" value="0" duration="500"/></mapping>)");
    MidiSequence read(bench.pin);
    ASSERT_TRUE(read.fromXml(*element));
    EXPECT_TRUE(read.isLooping());
    EXPECT_FALSE(read.isMap()) << "only the first kind attribute counts";
    ASSERT_EQ(read.getNumEvents(), 2);
    EXPECT_EQ(read.getDuration(1), 500);

    juce::XmlElement written("mapping");
    read.writeXml(written);
    MidiSequence again(bench.pin);
    ASSERT_TRUE(again.fromXml(written));
    EXPECT_TRUE(again.isLooping());
    EXPECT_EQ(again.toString(), read.toString());
    // Each event's text is followed by a dash, the last one included.
    EXPECT_EQ(read.toString(), read.getEvent(0).toString() + "-" + read.getEvent(1).toString() + "-");

    // clone() returns a raw pointer that the caller owns. The copy keeps the id of its source,
    // while a newly built sequence gets a different one.
    std::unique_ptr<MidiSequence> copy(read.clone());
    EXPECT_EQ(copy->getId(), read.getId());
    EXPECT_NE(MidiSequence(bench.pin).getId(), read.getId());
    EXPECT_EQ(copy->getNumEvents(), 2);

    auto odd = juce::parseXML(R"(<mapping><midi fillingMap="1"/>
        <midi type="Note" parameter="0x38" channel="0x1" value="1"/></mapping>)");
    EXPECT_FALSE(MidiSequence(bench.pin).fromXml(*odd)) << "a ring needs as many off events as on";
    auto bad = juce::parseXML(R"(<mapping><midi type="Note" parameter="1" channel="1" value="1"/>
        <midi type="Sysex"/><midi type="Note" parameter="2" channel="1" value="1"/></mapping>)");
    MidiSequence partial(bench.pin);
    // Reading stops at the element that fails: the valid note after it is not added, so a false
    // result can leave a partly filled sequence.
    EXPECT_FALSE(partial.fromXml(*bad));
    EXPECT_EQ(partial.getNumEvents(), 1) << "what was read before stays";

    EXPECT_TRUE(read.isSingleEventWithKey(nullptr) == false);
    MidiSequence single(bench.pin);
    single.addEvent(sequenceNote(0x38, 127));
    const auto off = sequenceNote(0x38, 0);
    // The key leaves out the value: an off event at velocity 0 matches the stored one at 127.
    EXPECT_TRUE(single.isSingleEventWithKey(&off));
}

TEST_F(SequenceTest, LoopingPairsFollowTheBlinkersAndOtherDurationsTheirOwnTimer)
{
    MidiSequence blinking(bench.pin);
    blinking.setLoop(true);
    blinking.addEvent(sequenceNote(0x38, 1), 500);
    blinking.addEvent(sequenceNote(0x38, 0), 500);
    blinking.play(false);
    EXPECT_TRUE(blinking.isAttachedToBlinker());
    EXPECT_EQ(blinking.getBlinker(), plinth::SlowBlinker::getInstance());
    // Drops whatever starting the sequence sent, so that the loop below sees the results of its
    // own blinks.
    bench.take();
    // The blinker's phases: the first event shows in the "on" phase, the second in the "off" one.
    for (const bool on : { false, true, false, true, true })
    {
        // The phase passed in picks the event; it is not a toggle. The list ends with true twice
        // to show that a repeated phase yields the first event again.
        blinking.blink(on);
        // The running blinker may add its own step behind ours: only the first message is ours.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return bench.numDeliveries() > 0; }));
        EXPECT_EQ(bench.take().front(), sequenceExpected({ { 0x38, on ? 1 : 0 } }).front()) << on;
    }
    // Stopping both leaves the blinker and returns to the first event.
    blinking.stop();
    EXPECT_EQ(blinking.getBlinker(), nullptr);
    EXPECT_EQ(blinking.getPosition(), 0);

    // And the real clock alternates the two.
    blinking.play(false);
    tarvelion::test::pump(1300);
    const auto shown = bench.take();
    blinking.stop();
    // Four messages leave at least two neighbouring pairs to compare, as the loop skips the first
    // pair.
    ASSERT_GE(shown.size(), 4u);
    // The blinker may hand over its current phase once as the sequence joins it.
    for (size_t i = 2; i < shown.size(); ++i)
        EXPECT_NE(shown[i], shown[i - 1]);

    MidiSequence fast(bench.pin);
    fast.setLoop(true);
    fast.addEvent(sequenceNote(1, 1), 300);
    fast.addEvent(sequenceNote(2, 1), 300);
    fast.play(false);
    // Two events of 300 ms join the fast blinker, where the pair of 500 ms above joined the slow
    // one.
    EXPECT_EQ(fast.getBlinker(), plinth::FastBlinker::getInstance());
    fast.stop();
    bench.take();

    MidiSequence own(bench.pin);
    own.setLoop(true);
    own.addEvent(sequenceNote(1, 1), 250);
    own.addEvent(sequenceNote(2, 1), 250);
    own.addEvent(sequenceNote(3, 1), 250);
    own.play(false);
    // Three events of 250 ms fit neither blinker, so the sequence steps itself with its own timer.
    EXPECT_EQ(own.getBlinker(), nullptr);
    EXPECT_TRUE(own.isTimerRunning());
    const auto start = juce::Time::getMillisecondCounter();
    // messages() looks without emptying the record. The first event goes out at the start, so four
    // messages take three steps, about 750 ms; the bound of 700 leaves room for the clock being
    // read after play().
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return bench.messages().size() >= 4; }));
    const auto took = juce::Time::getMillisecondCounter() - start;
    own.stop();
    EXPECT_GE(took, 700u) << "three steps of 250 ms";
    // The fourth message is the first event again: the sequence wraps round after its last.
    EXPECT_EQ(bench.take(), sequenceExpected({ { 1, 1 }, { 2, 1 }, { 3, 1 }, { 1, 1 } }));
}
} // namespace midi::test
