/*
 * Treats a MIDI event as a value and checks the forms it takes: an integer key, short and long
 * texts, a 14-bit number, an XML element and the text of a pin. Small builders make the events and
 * flatten XML or raw bytes into strings, so most tests are tables of inputs with exact expected
 * text. Two controller messages can form one event, the second linked to the first, and several
 * tests follow which half supplies the number and which the value. The kind of modifier 1 is
 * static state, so the fixture sets it before a test and puts it back afterwards.
 */
#include "midi/chips/MidiEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using midi::MidiEvent;

// The kind is passed explicitly because it matters for controllers such as 7: built without it, as
// in FourteenBitValuesAndKinds, that controller counts as the most-significant half of a pair.
MidiEvent midiEventSingle(const juce::MidiMessage& message, uint32_t modifiers = 0)
{
    return MidiEvent(message, control::ModifierMask(modifiers), MidiEvent::single);
}

/** CC7 = 100 (the most-significant part) joined by CC39 = 5 on channel 1. */
MidiEvent midiEventPairOf7And39()
{
    // The least-significant message is the event's own, and the other half becomes its linked
    // event. This is why the pair reports controller 7 but writes the value 5.
    const MidiEvent msb(juce::MidiMessage::controllerEvent(1, 7, 100));
    return MidiEvent(juce::MidiMessage::controllerEvent(1, 39, 5), msb);
}

std::unique_ptr<juce::XmlElement> midiEventElement(const juce::String& attributes)
{
    // The attributes are pasted in as they are, and callers dereference the result directly. They
    // must be well-formed, since juce::parseXML returns null for text it can't parse.
    return juce::parseXML("<midi " + attributes + "/>");
}

std::string midiEventXmlText(const MidiEvent& event)
{
    // One line without a header, so an expected string has to match exactly, including the order
    // of the attributes and the case of hex digits.
    return event.toXml()->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

std::string midiEventBytesText(const MidiEvent& event)
{
    const auto& message = event.getMessage();
    // Bytes come out in lower-case hex with blanks between them, such as "90 38 7f". A program
    // change has two bytes and gives "c2 11".
    return juce::String::toHexString(message.getRawData(), message.getRawDataSize()).toStdString();
}

/** Modifier 1 is a latch, as the session registers it. */
class MidiEventTest : public ::testing::Test
{
protected:
    void SetUp() override { control::ModifierMask::setModifierKind(1, control::ModifierKind::Latch); }
    // The kind is kept per modifier outside any event, so leaving it set would carry over into
    // other tests of the same program.
    void TearDown() override { control::ModifierMask::setModifierKind(1, control::ModifierKind::None); }
};
} // namespace

TEST_F(MidiEventTest, KeysShareNoteOnAndOffAndIgnoreValues)
{
    const auto key = [](const juce::MidiMessage& message, uint32_t modifiers = 0) {
        return midiEventSingle(message, modifiers).getId();
    };
    // The key holds the message type from bit 16, the channel counted from 0 from bit 8, and the
    // first data byte at the bottom. Type 9, channel 0 and note 0x3c give 0x9003c; on channel 10
    // the note gives 0x9093c.
    EXPECT_EQ(key(juce::MidiMessage::noteOn(1, 0x3c, (juce::uint8) 100)), 0x9003c);
    // A note-off has the type 8 on the wire but is keyed as 9, so a press and its release find the
    // same mapping.
    EXPECT_EQ(key(juce::MidiMessage::noteOff(1, 0x3c)), 0x9003c);
    EXPECT_EQ(key(juce::MidiMessage::noteOn(10, 0x3c, (juce::uint8) 0)), 0x9093c);
    EXPECT_EQ(key(juce::MidiMessage::controllerEvent(1, 7, 3)), key(juce::MidiMessage::controllerEvent(1, 7, 120)));
    EXPECT_EQ(key(juce::MidiMessage::controllerEvent(16, 7, 3)), 0xb0f07);
    // Both data bytes of a pitch wheel are value, so the low byte of the key stays 0 and just type
    // 0xe and channel 1 remain.
    EXPECT_EQ(key(juce::MidiMessage::pitchWheel(2, 9000)), 0xe0100) << "a pitch wheel keys without its value";
    EXPECT_EQ(key(juce::MidiMessage::programChange(1, 5)), 0xc0005);
    EXPECT_EQ(key(juce::MidiMessage(0xf8, 0.0)), 0xf8) << "one byte: the byte alone";
    EXPECT_EQ(key(juce::MidiMessage::controllerEvent(1, 7, 3), 1), 0x1b0007) << "modifiers in the top bits";
    // The mask 4095 fills all twelve bits above the type, including the sign bit, so the key is a
    // negative int and the expected constant needs the cast.
    EXPECT_EQ(key(juce::MidiMessage::controllerEvent(1, 7, 3), 4095), static_cast<int>(0xfffb0007u));
    EXPECT_EQ(midiEventPairOf7And39().getId(), key(juce::MidiMessage::controllerEvent(1, 7, 0)))
        << "a pair keys on its most-significant controller";
}

TEST_F(MidiEventTest, TextsDescribeTheMessageOrThePairsMostSignificantPart)
{
    struct Case
    {
        MidiEvent event;
        const char* shortText;
        const char* longText;
    };
    // Numbers print in upper-case hex without padding, channels in decimal from 1. Channel
    // pressure has no word for its type, so its short text starts with the blank before "CH2" and
    // its long one ends after the dash.
    const Case cases[] = {
        { midiEventSingle(juce::MidiMessage::noteOn(1, 0x3c, (juce::uint8) 1)), "N3C CH1", "Channel 1 - Note 0x3C" },
        { midiEventSingle(juce::MidiMessage::controllerEvent(10, 7, 0), 1), "ML1 + CC7 CH10",
          "ML1 + Channel 10 - Controller 0x7" },
        { midiEventSingle(juce::MidiMessage::pitchWheel(3, 0)), "PW CH3", "Channel 3 - Pitch Wheel" },
        { midiEventSingle(juce::MidiMessage::programChange(16, 0x2a)), "PG2A CH16",
          "Channel 16 - Program Change 0x2A" },
        { midiEventSingle(juce::MidiMessage::channelPressureChange(2, 9)), " CH2", "Channel 2 - " },
        { midiEventPairOf7And39(), "CC7 CH1", "Channel 1 - Controller 0x7" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shortText);
        EXPECT_EQ(c.event.toString(), c.shortText);
        EXPECT_EQ(c.event.toDisplayString(), c.longText);
    }
}

TEST_F(MidiEventTest, FourteenBitValuesAndKinds)
{
    const auto pairEvent = midiEventPairOf7And39();
    EXPECT_TRUE(pairEvent.isPair());
    // 100 * 128 + 5 = 12805: the linked half supplies the upper seven bits, the event's own
    // message the lower seven.
    EXPECT_EQ(pairEvent.getFourteenBitsValue(), 12805);
    EXPECT_EQ(pairEvent.getControllerNumber(), 7);
    EXPECT_EQ(midiEventXmlText(pairEvent), R"(<midi type="CC" parameter="0x7" channel="0x1" value="5"/>)");

    const MidiEvent msbOnly(juce::MidiMessage::controllerEvent(1, 7, 64));
    EXPECT_TRUE(msbOnly.isMostSignificantOnly());
    // With no second half yet, the lower bits count as 0: 64 * 128 = 8192.
    EXPECT_EQ(msbOnly.getFourteenBitsValue(), 8192);
    EXPECT_TRUE(msbOnly.isFourteenBits());
    EXPECT_EQ(midiEventSingle(juce::MidiMessage::pitchWheel(1, 9000)).getFourteenBitsValue(), 9000);
    EXPECT_TRUE(midiEventSingle(juce::MidiMessage::pitchWheel(1, 9000)).isFourteenBits());
    // A plain controller is scaled the same way, 3 * 128 = 384, although it does not count as a
    // 14-bit event.
    EXPECT_EQ(midiEventSingle(juce::MidiMessage::controllerEvent(1, 64, 3)).getFourteenBitsValue(), 384);
    EXPECT_FALSE(midiEventSingle(juce::MidiMessage::controllerEvent(1, 64, 3)).isFourteenBits());
    // A note has no such value and gives 0 whatever its velocity.
    EXPECT_EQ(midiEventSingle(juce::MidiMessage::noteOn(1, 1, (juce::uint8) 9)).getFourteenBitsValue(), 0);

    // Copies are deep: the copy's linked part is its own.
    auto copy = std::make_unique<MidiEvent>(pairEvent);
    ASSERT_NE(copy->getLinkedEvent(), nullptr);
    // Different addresses but equal events: comparison goes by content, not by the identity of the
    // linked part.
    EXPECT_NE(copy->getLinkedEvent(), pairEvent.getLinkedEvent());
    EXPECT_EQ(*copy, pairEvent);
    MidiEvent assigned;
    assigned = *copy;
    // Destroying the source shows that assignment, too, copied the linked half; the value below is
    // computed from both halves.
    copy.reset();
    EXPECT_EQ(assigned.getFourteenBitsValue(), 12805);
    assigned = midiEventSingle(juce::MidiMessage::controllerEvent(1, 7, 1));
    // Assigning an event without a link must also drop the link held before, or the old half would
    // still take part in the value.
    EXPECT_EQ(assigned.getLinkedEvent(), nullptr);

    // A pair element read back is a plain controller on the most-significant number.
    MidiEvent readBack;
    // The round trip loses information. The element carries number 7 and value 5, so the 100 of
    // the upper half is gone and 5 becomes the value of controller 7.
    ASSERT_TRUE(readBack.fromXml(*pairEvent.toXml()));
    EXPECT_EQ(readBack.getFourteenBitsKind(), MidiEvent::single);
    EXPECT_EQ(readBack.getControllerNumber(), 7);
    EXPECT_EQ(readBack.getSecondDataByte(), 5);
}

TEST_F(MidiEventTest, AnEventFromAKeyMatchesAnyValue)
{
    const auto note = midiEventSingle(juce::MidiMessage::noteOn(1, 0x3c, (juce::uint8) 90), 1);
    // A key has no room for a velocity, so an event made from one can't stand for a particular
    // value. The modifiers do survive, as they are part of the key.
    const MidiEvent fromKey(note.getId());
    EXPECT_TRUE(fromKey.matchesAnyValue());
    EXPECT_EQ(fromKey.getId(), note.getId());
    EXPECT_EQ(fromKey.toString(), "ML1 + N3C CH1");
    // A percent sign takes the place of the value when any value matches.
    EXPECT_EQ(midiEventXmlText(fromKey),
              R"(<midi type="Note" parameter="0x3c" modifiers="ML1" channel="0x1" value="%"/>)");

    const MidiEvent programKey(midiEventSingle(juce::MidiMessage::programChange(4, 9)).getId());
    EXPECT_TRUE(programKey.isProgramChange());
    EXPECT_EQ(programKey.getChannel(), 4);
    // For a program change the low byte of the key is the program number, so it comes back as data
    // and not as a value to be ignored.
    EXPECT_EQ(programKey.getFirstDataByte(), 9);
}

TEST_F(MidiEventTest, SetValueWritesTheValueByteOfEachKind)
{
    auto controller = midiEventSingle(juce::MidiMessage::controllerEvent(2, 7, 0));
    // The low byte of 0x1ff is 0xff, or 255, which is then limited to the data-byte maximum of
    // 127.
    controller.setValue(0x1ff);
    EXPECT_EQ(controller.getSecondDataByte(), 127) << "the low byte, clamped";
    auto note = midiEventSingle(juce::MidiMessage::noteOn(2, 60, (juce::uint8) 1));
    note.setValue(77);
    EXPECT_EQ(note.getSecondDataByte(), 77);
    auto wheel = midiEventSingle(juce::MidiMessage::pitchWheel(2, 0));
    // A wheel takes the full 14 bits: 12805 is split into a low part of 5 and a high part of 100.
    wheel.setValue(12805);
    EXPECT_EQ(wheel.getFourteenBitsValue(), 12805);
    auto program = midiEventSingle(juce::MidiMessage::programChange(2, 3));
    // A program change has no value byte, so the call must leave the program number alone.
    program.setValue(50);
    EXPECT_EQ(program.getFirstDataByte(), 3);
}

TEST_F(MidiEventTest, WritesTheMidiElement)
{
    struct Case
    {
        MidiEvent event;
        const char* xml;
    };
    auto anyValue = midiEventSingle(juce::MidiMessage::controllerEvent(16, 0x4a, 3), 1);
    anyValue.setMatchesAnyValue(true);
    // Parameters and channels are written in hex and values in decimal. A note-off is written as a
    // note with value 0, a pitch wheel has no parameter, and channel pressure gets neither type
    // nor parameter.
    const Case cases[] = {
        { midiEventSingle(juce::MidiMessage::noteOn(1, 0x3c, (juce::uint8) 127)),
          R"(<midi type="Note" parameter="0x3c" channel="0x1" value="127"/>)" },
        { midiEventSingle(juce::MidiMessage::noteOff(2, 0x3c, (juce::uint8) 0)),
          R"(<midi type="Note" parameter="0x3c" channel="0x2" value="0"/>)" },
        { anyValue, R"(<midi type="CC" parameter="0x4a" modifiers="ML1" channel="0x10" value="%"/>)" },
        { midiEventSingle(juce::MidiMessage::pitchWheel(1, 9000)), R"(<midi type="PW" channel="0x1" value="9000"/>)" },
        { midiEventSingle(juce::MidiMessage::pitchWheel(3, 8192)), R"(<midi type="PW" channel="0x3" value="8192"/>)" },
        { midiEventSingle(juce::MidiMessage::programChange(1, 0x11)),
          R"(<midi type="PG" parameter="0x11" channel="0x1" value="0"/>)" },
        { midiEventSingle(juce::MidiMessage::channelPressureChange(1, 9)), R"(<midi channel="0x1" value="0"/>)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(midiEventXmlText(c.event), c.xml);

    // A pitch wheel's value reads back as written.
    MidiEvent wheel;
    // 8192 has a low part of 0 and a high part of 64, so swapped halves would read back as 64.
    ASSERT_TRUE(wheel.fromXml(*midiEventSingle(juce::MidiMessage::pitchWheel(1, 8192)).toXml()));
    EXPECT_TRUE(wheel.getMessage().isPitchWheel());
    EXPECT_EQ(wheel.getFourteenBitsValue(), 8192);
}

TEST_F(MidiEventTest, ReadsTheMidiElementWithClamping)
{
    struct Case
    {
        const char* attributes;
        bool read;
        const char* bytes; // of the message read
        bool anyValue;
    };
    // Types match in any case but as whole words, so "note" is read and "NoteOn" refused. Numbers
    // may be decimal or hex. Out-of-range ones move to the nearest limit: channel 17 becomes 16
    // (bf), channels 0 and -3 become 1 (b0), parameter 300 becomes 7f, and wheel value 20000
    // becomes 16383 (7f 7f). A missing value, or one with a percent sign, matches any value and
    // leaves the value byte 0. One bad modifier refuses the whole element.
    const Case cases[] = {
        { R"(type="Note" parameter="0x38" channel="0x1" value="127")", true, "90 38 7f", false },
        { R"(type="note" parameter="56" channel="1" value="0")", true, "90 38 00", false },
        { R"(type="NoteOn" parameter="56" channel="1" value="1")", false, "", false },
        { R"(parameter="56" channel="1" value="1")", false, "", false },
        { R"(type="CC" parameter="0x7" channel="16" value="%")", true, "bf 07 00", true },
        { R"(type="CC" parameter="0x7" channel="0x10" value="50%")", true, "bf 07 00", true },
        { R"(type="CC" parameter="0x7" channel="0X10")", true, "bf 07 00", true },
        { R"(type="CC" parameter="0x7" channel="17" value="0x7f")", true, "bf 07 7f", false },
        { R"(type="CC" parameter="300" channel="0" value="200")", true, "b0 7f 7f", false },
        { R"(type="CC" parameter="7" channel="-3" value="1")", true, "b0 07 01", false },
        { R"(type="PW" channel="0x2" value="20000")", true, "e1 7f 7f", false },
        { R"(type="PW" channel="0x3" value="8192")", true, "e2 00 40", false },
        { R"(type="PG" parameter="0x11" channel="0x3")", true, "c2 11", true },
        { R"(type="CC" parameter="7" channel="1" value="1" modifiers="ML1, bad")", false, "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        MidiEvent event;
        ASSERT_EQ(event.fromXml(*midiEventElement(c.attributes)), c.read);
        // After a refusal nothing is expected of the event's contents, so those rows leave the
        // bytes empty.
        if (c.read)
        {
            EXPECT_EQ(midiEventBytesText(event), c.bytes);
            EXPECT_EQ(event.matchesAnyValue(), c.anyValue);
        }
    }

    MidiEvent event;
    // The attributes would do for a controller; the element's name alone causes the refusal.
    EXPECT_FALSE(event.fromXml(*juce::parseXML(R"(<keyboard type="CC" parameter="7" channel="1"/>)")));
    ASSERT_TRUE(event.fromXml(*midiEventElement(R"(type="CC" parameter="7" channel="1" modifiers="ML1" value="1")")));
    EXPECT_EQ(event.getModifiers().toString(), "ML1");
}

TEST_F(MidiEventTest, PinTextNamesNotesAndControllers)
{
    struct Case
    {
        juce::MidiMessage message;
        bool hasText;
        const char* text;
    };
    // Octaves count so that note 60 is C4, which makes 42 F#2. A note-on with velocity 0 reads as
    // OFF. Controller 3 has no name, yet the call succeeds with an empty text, unlike the pitch
    // wheel, where it reports false.
    const Case cases[] = {
        { juce::MidiMessage::noteOn(1, 60, (juce::uint8) 1), true, "C4ON" },
        { juce::MidiMessage::noteOff(1, 42), true, "F#2OFF" },
        { juce::MidiMessage::noteOn(1, 42, (juce::uint8) 0), true, "F#2OFF" },
        { juce::MidiMessage::controllerEvent(1, 7, 3), true, "Volume (coarse)" },
        { juce::MidiMessage::controllerEvent(1, 3, 3), true, "" },
        { juce::MidiMessage::pitchWheel(1, 3), false, "unchanged" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        midi::MidiEventPin pin(nullptr);
        pin.setEventSilently(midiEventSingle(c.message));
        // The marker text shows whether the pin wrote anything: it has to survive a false result
        // and be replaced, even by an empty text, after a true one.
        juce::String text = "unchanged";
        EXPECT_EQ(pin.getValueAsString(text), c.hasText);
        EXPECT_EQ(text, c.text);
    }
}
