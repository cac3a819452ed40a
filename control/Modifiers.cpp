/*
 * Keeps one listener list under one re-entrant lock, which is also held for the whole of a
 * notification, so a listener may remove itself from inside its callback without deadlock.
 */
#include "control/Modifiers.h"

namespace control
{
Modifiers::Modifiers() : GlobalControls(ControlAddress::modifierSpace, "Modifiers", ControlValue::modifierType) {}

// Only the low eight bits of n count: 256 gives the same address as 0.
ControlAddress Modifiers::getAddress(int n) const { return ControlAddress(Channel<Mod>(static_cast<uint8_t>(n))); }

void Modifiers::addListener(Modifiable* listener)
{
    const juce::ScopedLock sl(listenerLock);
    Notifier::addListener(listener);
}

void Modifiers::removeListener(Modifiable* listener)
{
    const juce::ScopedLock sl(listenerLock);
    Notifier::removeListener(listener);
}

bool Modifiers::isListening(const Modifiable* listener) const
{
    const juce::ScopedLock sl(listenerLock);
    return Notifier::isListening(listener);
}

void Modifiers::notifyChanged(int n, const ControlValue& value)
{
    const juce::ScopedLock sl(listenerLock);
    notify(this, ModifierChangedNotification(Channel<Mod>(static_cast<uint8_t>(n)), value));
}
} // namespace control
