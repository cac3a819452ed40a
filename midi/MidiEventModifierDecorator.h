#pragma once

#include "control/EventModifierDecorator.h"

namespace midi
{
/** Stamps MIDI events with the modifiers: notes are the key events, a note on with a velocity
    above 0 the press, a note off or a note on at velocity 0 the release. */
class MidiEventModifierDecorator : public control::EventModifierDecorator
{
public:
    bool isKeyEvent(const control::Event& event) const override;
    bool isPress(const control::Event& event) const override;
    bool isRelease(const control::Event& event) const override;
    void stamp(control::Event& event, const control::ModifierMask& mask) override;
};
} // namespace midi
