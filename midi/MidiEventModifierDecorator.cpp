#include "midi/MidiEventModifierDecorator.h"

#include "midi/chips/MidiEvent.h"

namespace midi
{
bool MidiEventModifierDecorator::isKeyEvent(const control::Event& event) const
{
    const auto* midi = dynamic_cast<const MidiEvent*>(&event);
    return midi != nullptr && midi->isNote();
}

bool MidiEventModifierDecorator::isPress(const control::Event& event) const
{
    const auto* midi = dynamic_cast<const MidiEvent*>(&event);
    return midi != nullptr && midi->isNoteOnWithVelocity();
}

bool MidiEventModifierDecorator::isRelease(const control::Event& event) const
{
    const auto* midi = dynamic_cast<const MidiEvent*>(&event);
    return midi != nullptr && midi->isNote() && !midi->isNoteOnWithVelocity();
}

void MidiEventModifierDecorator::stamp(control::Event& event, const control::ModifierMask& mask)
{
    if (auto* midi = dynamic_cast<MidiEvent*>(&event))
        midi->setModifiers(mask);
}
} // namespace midi
