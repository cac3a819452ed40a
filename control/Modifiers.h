#pragma once

#include "control/Channel.h"
#include "control/GlobalControls.h"
#include "foundation/core/Notifier.h"

namespace control
{
class Modifiers;

/** Told of every change of a modifier, on the thread that performed the command. */
class Modifiable
{
public:
    virtual ~Modifiable() = default;
    virtual void modifierChanged(const Modifiers* subject, Channel<Mod> modifier, const ControlValue& value) = 0;
};

using ModifierChangedNotification =
    core::BinaryNotification<Modifiers, Modifiable, Channel<Mod>, const ControlValue&, &Modifiable::modifierChanged>;

/** The system's shift keys: modifiers 1 to 15 in the Modifier space, owner "Modifiers"; values of
    type Modifier are kept in 0..7. A default-constructed object, with nothing defined, is also the
    "no modifiers held" state passed with commands. Listeners are added on the message thread. */
class Modifiers : public GlobalControls, private core::Notifier<Modifiers, Modifiable>
{
public:
    Modifiers();

    ControlAddress getAddress(int n) const override;

    /** Any thread. A listener removed while another thread notifies it is removed once that
        notification has ended, so nothing reaches it afterwards. */
    void addListener(Modifiable* listener);
    void removeListener(Modifiable* listener);
    bool isListening(const Modifiable* listener) const;

private:
    using Notifier = core::Notifier<Modifiers, Modifiable>;

    void notifyChanged(int n, const ControlValue& value) override;

    // Held while listeners are told (on the command's thread) and around additions and removals.
    mutable juce::CriticalSection listenerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Modifiers)
};
} // namespace control
