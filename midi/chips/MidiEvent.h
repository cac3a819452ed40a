#pragma once

#include "control/ControlPins.h"
#include "control/Event.h"
#include "control/ModifierMask.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

namespace midi
{
/** One controller input from a MIDI device: a message, the modifier condition it carries, and how
    it takes part in a 14-bit controller pair. A pair event holds the least-significant message and
    owns the most-significant part as its linked event; it is identified by that part. An event
    made from a key matches any data value. */
class MidiEvent : public control::Event
{
public:
    enum FourteenBitsKind : int32_t
    {
        single = 0,
        mostSignificantOnly = 1,
        pair = 2
    };

    /** Two zero bytes at time 0, a single message (what a new event pin holds). */
    MidiEvent();
    MidiEvent(const juce::MidiMessage& message, int32_t fourteenBitsKind);
    MidiEvent(const juce::MidiMessage& message, const control::ModifierMask& modifiers, int32_t fourteenBitsKind);
    /** The most-significant half of a pair, alone. */
    explicit MidiEvent(const juce::MidiMessage& message);
    MidiEvent(const juce::MidiMessage& message, const control::ModifierMask& modifiers);
    /** A pair: the least-significant message with a copy of its most-significant part. */
    MidiEvent(const juce::MidiMessage& message, const MidiEvent& mostSignificant);
    MidiEvent(const juce::MidiMessage& message, const MidiEvent& mostSignificant,
              const control::ModifierMask& modifiers);
    /** Rebuilds the message a key stands for, matching any value, with the key's modifiers. */
    explicit MidiEvent(int32_t key);
    MidiEvent(const MidiEvent& other);
    MidiEvent& operator=(const MidiEvent& other);
    ~MidiEvent() override;

    /** Same bytes, time, modifiers, kind, value flag and linked part. */
    bool operator==(const MidiEvent& other) const;
    bool operator!=(const MidiEvent& other) const { return !operator==(other); }

    MidiEvent* clone() const override { return new MidiEvent(*this); }
    /** Message type, channel and number with the modifiers in the top 12 bits: note on and off
        of one note share it, and a controller's value does not count. */
    int getId() const override;
    /** "N3C CH1", "ML1 + CC7 CH10". */
    juce::String toString() const override;
    /** "Channel 1 - Note 0x3C". */
    juce::String toDisplayString() const override;
    /** The "midi" element. */
    std::unique_ptr<juce::XmlElement> toXml() const override;
    /** Reads a "midi" element into the message (kind and linked part stay); false for another
        element or a type that is no note, controller, pitch wheel or program change. */
    bool fromXml(const juce::XmlElement& element) override;
    /** Nothing here; kept for other kinds of extension. */
    void* getExtension() const { return nullptr; }

    const juce::MidiMessage& getMessage() const noexcept { return message; }
    const control::ModifierMask& getModifiers() const noexcept { return modifiers; }
    void setModifiers(const control::ModifierMask& mask) noexcept { modifiers = mask; }
    int32_t getFourteenBitsKind() const noexcept { return fourteenBitsKind; }
    bool isPair() const noexcept { return fourteenBitsKind == pair; }
    bool isMostSignificantOnly() const noexcept { return fourteenBitsKind == mostSignificantOnly; }
    /** The most-significant part of a pair; null otherwise. */
    const MidiEvent* getLinkedEvent() const noexcept { return linkedEvent.get(); }
    /** A pair or its most-significant half, or a pitch wheel. */
    bool isFourteenBits() const noexcept;
    /** 0..16383. */
    int getFourteenBitsValue() const noexcept;
    double getTimeStamp() const noexcept { return message.getTimeStamp(); }
    bool isController() const noexcept;
    /** A pair's is its most-significant part's. */
    int getControllerNumber() const noexcept;
    bool matchesAnyValue() const noexcept { return !hasValue; }
    void setMatchesAnyValue(bool any) noexcept { hasValue = !any; }
    /** The controller value, the velocity, or the pitch wheel's 14 bits; other messages stay. */
    void setValue(int value);
    bool isSystemMessage() const noexcept;

    /** Note on or off. */
    bool isNote() const noexcept;
    /** A note on with a velocity above 0. */
    bool isNoteOnWithVelocity() const noexcept;
    bool isPitchWheel() const noexcept;
    bool isProgramChange() const noexcept;
    /** 1..16 from the status byte. */
    int getChannel() const noexcept;
    /** The first and second data bytes, each clamped to 127 (0 when the message has none). */
    int getFirstDataByte() const noexcept;
    int getSecondDataByte() const noexcept;

private:
    /** The event whose message the key and the texts describe: the linked part of a pair. */
    const MidiEvent& identifyingEvent() const noexcept;
    void copyLinkedEventFrom(const MidiEvent& other);
    /** The message's kind word and number (hexadecimal), by the words given for each kind. */
    juce::String describeMessage(const char* note, const char* controller, const char* wheel,
                                 const char* program) const;

    juce::MidiMessage message;
    control::ModifierMask modifiers;
    int32_t fourteenBitsKind = single;
    std::unique_ptr<MidiEvent> linkedEvent;
    bool hasValue = true;

    JUCE_LEAK_DETECTOR(MidiEvent)
};

/** Carries one MIDI event; only another MIDI event pin takes it. As text, a note ("C4ON", "F#2OFF")
    or a controller's standard name; nothing can be parsed into it. */
class MidiEventPin : public control::ControlEventPin
{
public:
    explicit MidiEventPin(mapping::Chip* owner) : ControlEventPin(owner) {}

    const MidiEvent& getEvent() const noexcept { return event; }
    /** Stores a copy and traverses: every event that arrives goes on. */
    void pushEvent(const MidiEvent& newEvent);
    /** Stores a copy without traversing. */
    void setEventSilently(const MidiEvent& newEvent) { event = newEvent; }

    bool isCompatibleWith(const mapping::ChipPin* other) const override;
    bool copyFrom(const mapping::ChipPin* other) override;
    bool setValueFromString(const juce::String&, bool) override { return false; }
    bool getValueAsString(juce::String& text) const override;
    juce::String getDefaultValueString() const override { return {}; }

private:
    MidiEvent event;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiEventPin)
};

/** A message of any bytes (1 to 3): the framework's constructors refuse status bytes that do not fit
    the length, while keys and blank events need exactly the bytes given. */
juce::MidiMessage makeRawMidiMessage(int numBytes, uint8_t status, uint8_t first, uint8_t second,
                                     double timeStamp = 0.0);
} // namespace midi
