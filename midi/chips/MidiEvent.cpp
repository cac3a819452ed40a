/*
 * Wraps a MIDI message with its modifiers and its role in a 14-bit pair, and converts it to and
 * from an integer key and XML, and into readable text. A pair keeps the least-significant message
 * itself and owns a copy of the most-significant event; controller number, key and texts look
 * through to that copy, so both forms are identified alike. The type tests and byte getters check
 * the message size first, and the conversions build on them. The pin at the end carries events
 * through the graph: it stores a copy and then traverses, so that receivers can read the event
 * from the pin.
 */
#include "midi/chips/MidiEvent.h"

#include <algorithm>

namespace midi
{
namespace
{
int midiEventClampByte(int value) { return std::clamp(value, 0, 127); }

/** The bytes of a message in place: the framework offers no setter for a single data byte. */
uint8_t* midiEventBytes(juce::MidiMessage& message) { return const_cast<uint8_t*>(message.getRawData()); }

// Digits are not padded: 60 gives "3C" and 7 gives "7".
juce::String midiEventUpperHex(int value) { return juce::String::toHexString(value).toUpperCase(); }

/** A number of a "midi" element: "0x" (either case) selects hexadecimal, anything else is decimal. */
int midiEventReadNumber(const juce::String& text)
{
    // "0x3C" gives 60, while "3C" without the prefix is read as decimal and gives 3. Empty text
    // gives 0.
    if (text.startsWithIgnoreCase("0x"))
        return text.fromFirstOccurrenceOf("0x", false, true).getHexValue32();
    return text.getIntValue();
}
} // namespace

juce::MidiMessage makeRawMidiMessage(int numBytes, uint8_t status, uint8_t first, uint8_t second, double timeStamp)
{
    // Each template is a valid message chosen only for its length: one, two or three bytes. The
    // real bytes then overwrite it in place, which avoids the constructors' checks. A count below
    // 1 acts as 1 and one above 3 as 3.
    juce::MidiMessage message = numBytes <= 1   ? juce::MidiMessage(0xf8, timeStamp)
                                : numBytes == 2 ? juce::MidiMessage(0xc0, 0, timeStamp)
                                                : juce::MidiMessage(0x90, 0, 0, timeStamp);
    auto* bytes = midiEventBytes(message);
    bytes[0] = status;
    // The size checks keep the writes inside the bytes that the template holds.
    if (numBytes >= 2)
        bytes[1] = first;
    if (numBytes >= 3)
        bytes[2] = second;
    return message;
}

// A status byte of 0 matches none of the type tests, so a fresh event is neither note nor
// controller and its data bytes read as 0.
MidiEvent::MidiEvent() : message(makeRawMidiMessage(2, 0, 0, 0)) {}

MidiEvent::MidiEvent(const juce::MidiMessage& m, int32_t kind) : message(m), fourteenBitsKind(kind) {}

MidiEvent::MidiEvent(const juce::MidiMessage& m, const control::ModifierMask& mask, int32_t kind)
    : message(m), modifiers(mask), fourteenBitsKind(kind)
{
}

// Leaving out the kind means mostSignificantOnly, not single: getFourteenBitsValue then scales the
// data byte by 128, and the position jog handler skips the event.
MidiEvent::MidiEvent(const juce::MidiMessage& m) : MidiEvent(m, mostSignificantOnly) {}

MidiEvent::MidiEvent(const juce::MidiMessage& m, const control::ModifierMask& mask)
    : MidiEvent(m, mask, mostSignificantOnly)
{
}

// The most-significant part is copied and owned here, so the caller's event may go away
// afterwards.
MidiEvent::MidiEvent(const juce::MidiMessage& m, const MidiEvent& mostSignificant)
    : message(m), fourteenBitsKind(pair), linkedEvent(std::make_unique<MidiEvent>(mostSignificant))
{
}

MidiEvent::MidiEvent(const juce::MidiMessage& m, const MidiEvent& mostSignificant, const control::ModifierMask& mask)
    : message(m), modifiers(mask), fourteenBitsKind(pair), linkedEvent(std::make_unique<MidiEvent>(mostSignificant))
{
}

// Undoes getId: modifiers from bit 20 up, message type in bits 16 to 19, channel in bits 8 to 11,
// number in the low byte. Key 0xB0107 gives status 0xB1 and number 7, controller 7 on channel 2.
// Working on the unsigned value keeps a set top bit from smearing into the modifiers.
MidiEvent::MidiEvent(int32_t key) : modifiers(static_cast<uint32_t>(key) >> 20), hasValue(false)
{
    const auto bits = static_cast<uint32_t>(key);
    const auto status = static_cast<uint8_t>(((bits >> 12) | ((bits >> 8) & 0xf)) & 0xff);
    // A short message keeps the length its status byte gives; anything else gets three bytes.
    const int length = status >= 0x80 && status != 0xf0 && status != 0xf7
                           ? juce::MidiMessage::getMessageLengthFromFirstByte(status)
                           : 3;
    // The data value is not part of the key, so it is 0 here and hasValue is false.
    message = makeRawMidiMessage(length, status, static_cast<uint8_t>(bits & 0xff), 0);
}

// The linked part has a single owner, so a copy needs its own clone instead of a shared pointer.
MidiEvent::MidiEvent(const MidiEvent& other)
    : Event(other), message(other.message), modifiers(other.modifiers), fourteenBitsKind(other.fourteenBitsKind),
      hasValue(other.hasValue)
{
    copyLinkedEventFrom(other);
}

MidiEvent& MidiEvent::operator=(const MidiEvent& other)
{
    // Without this test a self-assignment would delete the linked part and then find nothing to
    // copy.
    if (this == &other)
        return *this;
    // copyLinkedEventFrom only sets the part and does not clear it, so an old one would survive
    // assignment from an event without one.
    linkedEvent.reset();
    message = other.message;
    modifiers = other.modifiers;
    fourteenBitsKind = other.fourteenBitsKind;
    hasValue = other.hasValue;
    copyLinkedEventFrom(other);
    return *this;
}

MidiEvent::~MidiEvent() = default;

void MidiEvent::copyLinkedEventFrom(const MidiEvent& other)
{
    // An empty message has nothing to pair with.
    if (other.message.getRawDataSize() > 0 && other.linkedEvent != nullptr)
        linkedEvent = std::make_unique<MidiEvent>(*other.linkedEvent);
}

bool MidiEvent::operator==(const MidiEvent& other) const
{
    const int size = message.getRawDataSize();
    // The sizes are compared first, so that std::equal does not read past the shorter message.
    if (size != other.message.getRawDataSize()
        || !std::equal(message.getRawData(), message.getRawData() + size, other.message.getRawData())
        || message.getTimeStamp() != other.message.getTimeStamp() || modifiers != other.modifiers
        || fourteenBitsKind != other.fourteenBitsKind || hasValue != other.hasValue)
        return false;
    // With at least one pointer null, comparing the pointers is true only if both are.
    if (linkedEvent == nullptr || other.linkedEvent == nullptr)
        return linkedEvent == other.linkedEvent;
    // Two linked parts are separate copies and must be compared by content, not by address.
    return *linkedEvent == *other.linkedEvent;
}

// The least-significant message of a pair has its own controller number, such as 39 for controller
// 7, so it cannot name the control. A pair without a linked part falls back to itself.
const MidiEvent& MidiEvent::identifyingEvent() const noexcept
{
    return fourteenBitsKind == pair && linkedEvent != nullptr ? *linkedEvent : *this;
}

// The high half of the status byte is the type, 8 for note off and 9 for note on; the low half is
// the channel.
bool MidiEvent::isNote() const noexcept
{
    if (message.getRawDataSize() == 0)
        return false;
    const int type = message.getRawData()[0] >> 4;
    return type == 0x8 || type == 0x9;
}

// By MIDI convention, a note on with velocity 0 means note off and is not counted here.
bool MidiEvent::isNoteOnWithVelocity() const noexcept
{
    return message.getRawDataSize() > 0 && (message.getRawData()[0] >> 4) == 0x9 && getSecondDataByte() > 0;
}

bool MidiEvent::isController() const noexcept
{
    return message.getRawDataSize() > 0 && (message.getRawData()[0] >> 4) == 0xb;
}

bool MidiEvent::isPitchWheel() const noexcept
{
    return message.getRawDataSize() > 0 && (message.getRawData()[0] >> 4) == 0xe;
}

bool MidiEvent::isProgramChange() const noexcept
{
    return message.getRawDataSize() > 0 && (message.getRawData()[0] >> 4) == 0xc;
}

bool MidiEvent::isSystemMessage() const noexcept
{
    return message.getRawDataSize() > 0 && message.getRawData()[0] >= 0xf0;
}

// The low half of the status byte runs from 0 to 15 and is shown as 1 to 16. An empty message
// reports 1.
int MidiEvent::getChannel() const noexcept
{
    return message.getRawDataSize() > 0 ? (message.getRawData()[0] & 0xf) + 1 : 1;
}

// Raw messages can hold bytes above 127; clamping keeps the result a valid data byte.
int MidiEvent::getFirstDataByte() const noexcept
{
    return message.getRawDataSize() > 1 ? midiEventClampByte(message.getRawData()[1]) : 0;
}

int MidiEvent::getSecondDataByte() const noexcept
{
    return message.getRawDataSize() > 2 ? midiEventClampByte(message.getRawData()[2]) : 0;
}

// A plain controller message is not 14-bit, although getFourteenBitsValue still scales its value.
bool MidiEvent::isFourteenBits() const noexcept
{
    return fourteenBitsKind == mostSignificantOnly || fourteenBitsKind == pair
           || (fourteenBitsKind == single && isPitchWheel());
}

int MidiEvent::getFourteenBitsValue() const noexcept
{
    switch (fourteenBitsKind)
    {
        // The linked part's value is a multiple of 128, so OR fills its free low seven bits: 64
        // and 5 give 8192 | 5 = 8197.
        case pair: return (linkedEvent != nullptr ? linkedEvent->getFourteenBitsValue() : 0) | getSecondDataByte();
        case mostSignificantOnly: return getSecondDataByte() * 128;
        case single:
            // A pitch wheel sends its low seven bits first: bytes 0 and 64 give 8192, the centre.
            if (isPitchWheel())
                return getFirstDataByte() | (getSecondDataByte() << 7);
            return isController() ? getSecondDataByte() * 128 : 0;
        default: return 0;
    }
}

// Follows the links down to the part that is no pair and takes its first data byte. The message
// type is not tested, so callers check isController first. A pair without a linked part gives 0.
int MidiEvent::getControllerNumber() const noexcept
{
    const MidiEvent* event = this;
    while (event->fourteenBitsKind == pair && event->linkedEvent != nullptr)
        event = event->linkedEvent.get();
    if (event->fourteenBitsKind == single || event->fourteenBitsKind == mostSignificantOnly)
        return event->getFirstDataByte();
    return 0;
}

void MidiEvent::setValue(int value)
{
    // Only the low eight bits count, then the clamp applies: 200 becomes 127, but 300 becomes 44.
    // For a pair this changes the least-significant byte and leaves the linked part alone.
    const auto byte = static_cast<uint8_t>(midiEventClampByte(value & 0xff));
    if ((isController() || isNote()) && message.getRawDataSize() > 2)
        midiEventBytes(message)[2] = byte;
    else if (isPitchWheel() && message.getRawDataSize() > 2)
    {
        // The low seven bits go first, as getFourteenBitsValue expects: 8197 is stored as 5 and
        // 64.
        midiEventBytes(message)[1] = static_cast<uint8_t>(value & 0x7f);
        midiEventBytes(message)[2] = static_cast<uint8_t>(midiEventClampByte(value >> 7));
    }
}

// Packs the fields that the key constructor unpacks: controller 7 on channel 10 without modifiers
// gives 0xB0907. The modifiers are this event's own, not those of the linked part.
int MidiEvent::getId() const
{
    const int size = message.getRawDataSize();
    // A one-byte message is keyed by its status byte alone, without modifiers; an empty one gives
    // 0.
    if (size <= 1)
        return size == 1 ? message.getRawData()[0] : 0;
    const uint32_t status = message.getRawData()[0];
    // Note off takes the type of note on, so that press and release of one key find the same
    // entry.
    const uint32_t type = isNote() ? 0x9u : status >> 4;
    uint32_t number = 0;
    if (isController())
        number = static_cast<uint32_t>(getControllerNumber());
    else if (!isPitchWheel())
        number = static_cast<uint32_t>(getFirstDataByte());
    return static_cast<int>((modifiers.getValue() << 20) | (type << 16) | ((status & 0xf) << 8) | number);
}

juce::String MidiEvent::describeMessage(const char* note, const char* controller, const char* wheel,
                                        const char* program) const
{
    const auto& described = identifyingEvent();
    if (described.isNote())
        return note + midiEventUpperHex(described.getFirstDataByte());
    if (described.isController())
        return controller + midiEventUpperHex(described.getControllerNumber());
    if (described.isPitchWheel())
        return wheel;
    if (described.isProgramChange())
        return program + midiEventUpperHex(described.getFirstDataByte());
    return {};
}

// The modifiers come from this event, the rest from the identifying one. A message of another type
// leaves the word empty, so a default event reads " CH1".
juce::String MidiEvent::toString() const
{
    const juce::String prefix = modifiers.isEmpty() ? juce::String() : modifiers.toString() + " + ";
    return prefix + describeMessage("N", "CC", "PW", "PG") + " CH" + juce::String(identifyingEvent().getChannel());
}

juce::String MidiEvent::toDisplayString() const
{
    const juce::String prefix = modifiers.isEmpty() ? juce::String() : modifiers.toString() + " + ";
    return prefix + "Channel " + juce::String(identifyingEvent().getChannel()) + " - "
           + describeMessage("Note 0x", "Controller 0x", "Pitch Wheel", "Program Change 0x");
}

std::unique_ptr<juce::XmlElement> MidiEvent::toXml() const
{
    auto element = std::make_unique<juce::XmlElement>("midi");
    const auto hex = [](int value) { return "0x" + juce::String::toHexString(value); };
    if (isNote())
        element->setAttribute("type", "Note");
    else if (isController())
        element->setAttribute("type", "CC");
    else if (isPitchWheel())
        element->setAttribute("type", "PW");
    else if (isProgramChange())
        element->setAttribute("type", "PG");

    // A pitch wheel has no number and therefore gets no "parameter" attribute.
    if (isNote() || isProgramChange())
        element->setAttribute("parameter", hex(getFirstDataByte()));
    else if (isController())
        element->setAttribute("parameter", hex(getControllerNumber()));
    modifiers.writeToXml(*element);
    element->setAttribute("channel", hex(getChannel()));
    // "%" stands for any value; fromXml turns it back into a cleared hasValue.
    if (!hasValue)
        element->setAttribute("value", "%");
    else if (isNote() || isController())
        element->setAttribute("value", getSecondDataByte());
    else if (isPitchWheel())
        element->setAttribute("value", getFourteenBitsValue());
    else
        element->setAttribute("value", 0);
    return element;
}

bool MidiEvent::fromXml(const juce::XmlElement& element)
{
    if (!element.hasTagName("midi"))
        return false;
    const auto type = element.getStringAttribute("type");
    if (type.isEmpty())
        return false;
    const int parameter = midiEventReadNumber(element.getStringAttribute("parameter"));
    // A missing or unreadable channel reads as 0 and becomes 1, since the JUCE factories below
    // accept only 1 to 16.
    const int channel = std::clamp(midiEventReadNumber(element.getStringAttribute("channel")), 1, 16);

    int value = 0;
    const auto valueText = element.getStringAttribute("value");
    // Empty text and text with "%" both mean any value; the message is then built with value 0.
    if (valueText.startsWithIgnoreCase("0x") || (valueText.isNotEmpty() && !valueText.containsChar('%')))
    {
        value = midiEventReadNumber(valueText);
        hasValue = true;
    }
    else
        hasValue = false;

    // This comes before the message is rebuilt, so a failure here leaves the old message in place.
    if (!modifiers.readFromXml(element))
        return false;

    const auto byte = [](int number) { return static_cast<juce::uint8>(midiEventClampByte(number)); };
    // The element does not tell note on from note off: toXml writes "Note" for both, and both
    // return as a note on with the stored velocity.
    if (type.equalsIgnoreCase("Note"))
        message = juce::MidiMessage::noteOn(channel, byte(parameter), byte(value));
    else if (type.equalsIgnoreCase("CC"))
        message = juce::MidiMessage::controllerEvent(channel, byte(parameter), byte(value));
    else if (type.equalsIgnoreCase("PW"))
        message = juce::MidiMessage::pitchWheel(channel, std::clamp(value, 0, 16383));
    else if (type.equalsIgnoreCase("PG"))
        message = juce::MidiMessage::programChange(channel, byte(parameter));
    else
        return false;
    return true;
}

// The event must be stored before the traversal, because receivers such as the jog handlers read
// it back from the pin. Equal events are not filtered: a relative wheel repeats one value for
// every step.
void MidiEventPin::pushEvent(const MidiEvent& newEvent)
{
    event = newEvent;
    traverse();
}

bool MidiEventPin::isCompatibleWith(const mapping::ChipPin* other) const
{
    return dynamic_cast<const MidiEventPin*>(other) != nullptr;
}

// Goes through pushEvent, so a copied event also travels on from this pin. A null or foreign pin
// fails the cast and changes nothing.
bool MidiEventPin::copyFrom(const mapping::ChipPin* other)
{
    const auto* source = dynamic_cast<const MidiEventPin*>(other);
    if (source == nullptr)
        return false;
    pushEvent(source->event);
    return true;
}

bool MidiEventPin::getValueAsString(juce::String& text) const
{
    if (event.isNote())
    {
        // The 4 sets the octave number of middle C, so note 60 reads "C4". A note on with velocity
        // 0 shows as "OFF".
        text = juce::MidiMessage::getMidiNoteName(event.getFirstDataByte(), true, true, 4)
               + (event.isNoteOnWithVelocity() ? "ON" : "OFF");
        return true;
    }
    if (event.isController())
    {
        text = juce::MidiMessage::getControllerName(event.getControllerNumber());
        return true;
    }
    // Events of other types have no text here, and the caller's string stays as it was.
    return false;
}
} // namespace midi
