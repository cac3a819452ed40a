#pragma once

#include "control/ControlPins.h"

#include <cstdint>

namespace midi
{
/** One MIDI message as it travels through a mapping circuit. */
struct MidiEvent
{
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    double time = 0.0; // when it arrived, in milliseconds

    bool operator==(const MidiEvent& other) const = default;
};

/** Carries one MIDI event; only another MIDI event pin takes it. It has no text form. */
class MidiEventPin : public control::ControlEventPin
{
public:
    explicit MidiEventPin(mapping::Chip* owner) : ControlEventPin(owner) {}

    const MidiEvent& getEvent() const noexcept { return event; }
    /** Stores the event and traverses: every event that arrives goes on. */
    void setEvent(const MidiEvent& newEvent);

    bool isCompatibleWith(const mapping::ChipPin* other) const override;
    bool copyFrom(const mapping::ChipPin* other) override;
    bool setValueFromString(const juce::String&, bool) override { return false; }
    bool getValueAsString(juce::String&) const override { return false; }
    juce::String getDefaultValueString() const override { return {}; }

private:
    MidiEvent event;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiEventPin)
};
} // namespace midi
