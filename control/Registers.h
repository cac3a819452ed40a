#pragma once

#include "control/Channel.h"
#include "control/GlobalControls.h"
#include "foundation/core/Notifier.h"

namespace control
{
class Registers;

/** Told of every change of a register, on the thread that performed the command. */
class RegistersListener
{
public:
    virtual ~RegistersListener() = default;
    virtual void registerChanged(const Registers* subject, Channel<Reg> reg, const ControlValue& value) = 0;
};

using RegisterChangedNotification = core::BinaryNotification<Registers, RegistersListener, Channel<Reg>,
                                                             const ControlValue&, &RegistersListener::registerChanged>;

/** Global values 1 to 15 in the Register space, owner "Registers"; values of type Integer are kept
    in 0..7. Listeners are added on the message thread. */
class Registers : public GlobalControls, private core::Notifier<Registers, RegistersListener>
{
public:
    Registers();

    ControlAddress getAddress(int n) const override;

    /** Any thread. A listener removed while another thread notifies it is removed once that
        notification has ended, so nothing reaches it afterwards. */
    void addListener(RegistersListener* listener);
    void removeListener(RegistersListener* listener);
    bool isListening(const RegistersListener* listener) const;

private:
    using Notifier = core::Notifier<Registers, RegistersListener>;

    void notifyChanged(int n, const ControlValue& value) override;

    // Held while listeners are told (on the command's thread) and around additions and removals.
    mutable juce::CriticalSection listenerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Registers)
};
} // namespace control
