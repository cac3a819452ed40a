/*
 * Passes register changes to a listener list that one lock guards for additions, removals, queries
 * and notifications alike.
 */
#include "control/Registers.h"

namespace control
{
Registers::Registers() : GlobalControls(ControlAddress::registerSpace, "Registers", ControlValue::integerType) {}

ControlAddress Registers::getAddress(int n) const { return ControlAddress(Channel<Reg>(static_cast<uint8_t>(n))); }

void Registers::addListener(RegistersListener* listener)
{
    const juce::ScopedLock sl(listenerLock);
    Notifier::addListener(listener);
}

void Registers::removeListener(RegistersListener* listener)
{
    const juce::ScopedLock sl(listenerLock);
    Notifier::removeListener(listener);
}

bool Registers::isListening(const RegistersListener* listener) const
{
    const juce::ScopedLock sl(listenerLock);
    return Notifier::isListening(listener);
}

void Registers::notifyChanged(int n, const ControlValue& value)
{
    const juce::ScopedLock sl(listenerLock);
    // Sent with the lock held, so a slow listener delays additions and removals on other threads;
    // the lock is re-entrant, so calls from the listener's own callback pass.
    notify(this, RegisterChangedNotification(Channel<Reg>(static_cast<uint8_t>(n)), value));
}
} // namespace control
