#pragma once

#include "control/Controllable.h"

#include <array>

namespace control
{
/** Fifteen numbered global controls in one address space, the common part of the modifiers and the
    registers. A slot is defined once its value is valid. Commands are performed on the calling
    thread and listeners are told on it; the slots themselves are guarded, so values may be read
    from any thread. */
class GlobalControls : public Controllable
{
public:
    static constexpr int numSlots = 15;

    /** Slot n (1 to 15) gets the name, the type's initial value and the label; other numbers are
        ignored. No notification. */
    void define(int n, const juce::String& name, const juce::String& label, int32_t type);

    /** Copies of slot n's fields; empty or invalid for undefined slots and numbers outside 1 to 15. */
    juce::String getName(int n) const;
    ControlValue getValue(int n) const;
    juce::String getLabel(int n) const;

    /** The address of slot n in this object's space. */
    virtual ControlAddress getAddress(int n) const = 0;

    int getNumControls() override;
    bool getControlDescription(int index, ControlDescription& description) override;
    bool performCommand(const ControlCommand& command, const Modifiers& modifiers) override;
    /** Applies the action to the slot, keeps wrapped values in 0..7 and notifies when the stored
        value changed; false, telling nobody, when it did not or the slot is not defined. */
    bool performOwnCommand(const ControlCommand& command, const Modifiers& modifiers) override;
    Controllable* getNextControllable() override { return nullptr; }
    bool findControlDescription(const ControlAddress& address, ControlDescription& description) override;
    /** Slot n's value, also when it is invalid; false outside this object's space. */
    bool getControlValue(const ControlAddress& address, ControlValue& value) override;

protected:
    /** space: the address space served; owner: the owner name of the descriptions; wrappedType:
        the value type whose payload is kept in 0..7. */
    GlobalControls(int32_t space, const char* owner, int32_t wrappedType);

    /** Tells the listeners, on the thread that performed the command. */
    virtual void notifyChanged(int n, const ControlValue& value) = 0;

private:
    struct Slot
    {
        juce::String name;
        ControlValue value;
        juce::String label;
    };

    /** The slot number the address names, or 0 when it names none of ours. */
    int numberOf(const ControlAddress& address) const noexcept;
    void describe(int n, const Slot& slot, ControlDescription& description) const;

    const int32_t space;
    const char* const ownerName;
    const int32_t wrappedType;

    // Short copies in and out; never held while listeners run.
    juce::CriticalSection slotLock;
    std::array<Slot, numSlots> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GlobalControls)
};
} // namespace control
