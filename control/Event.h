#pragma once

#include "foundation/core/OwnedPtr.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace control
{
/** A controller event (a MIDI message, a key press). Devices supply the concrete kinds; mappings,
    learn engines and the modifier decorator hold owned copies. */
class Event : public core::Clonable<Event>
{
public:
    Event() = default;
    ~Event() override = default;

    Event* clone() const override = 0;
    /** The event's identity: equal for events that reach the same mappings. */
    virtual int getId() const = 0;
    virtual juce::String toString() const = 0;
    /** The text shown to users. */
    virtual juce::String toDisplayString() const = 0;
    virtual std::unique_ptr<juce::XmlElement> toXml() const = 0;
    virtual bool fromXml(const juce::XmlElement& element) = 0;

protected:
    Event(const Event&) = default;

private:
    JUCE_LEAK_DETECTOR(Event)
};
} // namespace control
