/*
 * Keeps a fixed table of named values and serves it by address, by slot number or by position
 * among the defined slots. A command's address is turned into a slot number, its action is applied
 * to a copy of the value under the lock, and the result is stored only if it differs. Listeners
 * hear of it after the lock is released. A slot has to be defined before commands can act on it.
 */
#include "control/GlobalControls.h"

namespace control
{
// The owner's text is kept as a pointer, not copied, so it must outlive this object.
GlobalControls::GlobalControls(int32_t servedSpace, const char* owner, int32_t wrapped)
    : space(servedSpace), ownerName(owner), wrappedType(wrapped)
{
}

void GlobalControls::define(int n, const juce::String& name, const juce::String& label, int32_t type)
{
    if (n < 1 || n > numSlots)
        return;
    const juce::ScopedLock sl(slotLock);
    auto& slot = slots[static_cast<size_t>(n - 1)];
    slot.name = name;
    slot.value.invalidate();
    slot.value = ControlValue(type); // an invalid type leaves the slot undefined
    slot.label = label;
}

juce::String GlobalControls::getName(int n) const
{
    if (n < 1 || n > numSlots)
        return {};
    const juce::ScopedLock sl(slotLock);
    return slots[static_cast<size_t>(n - 1)].name;
}

ControlValue GlobalControls::getValue(int n) const
{
    if (n < 1 || n > numSlots)
        return {};
    const juce::ScopedLock sl(slotLock);
    return slots[static_cast<size_t>(n - 1)].value;
}

juce::String GlobalControls::getLabel(int n) const
{
    if (n < 1 || n > numSlots)
        return {};
    const juce::ScopedLock sl(slotLock);
    return slots[static_cast<size_t>(n - 1)].label;
}

// Zero can stand for no slot because numbering starts at 1; callers test for it before they index
// with n - 1.
int GlobalControls::numberOf(const ControlAddress& address) const noexcept
{
    if (address.getSpace() != space)
        return 0;
    const int n = address.getFields().first; // the modifier or register number
    return n >= 1 && n <= numSlots ? n : 0;
}

// Both callers hold slotLock, since the slot is a reference into the guarded array.
void GlobalControls::describe(int n, const Slot& slot, ControlDescription& description) const
{
    description.address = getAddress(n);
    description.name = slot.name;
    description.label = slot.label;
    description.type = slot.value.getType();
    description.owner = ownerName;
    description.direction = ControlDirection::InOut;
}

int GlobalControls::getNumControls()
{
    const juce::ScopedLock sl(slotLock);
    int count = 0;
    for (const auto& slot : slots)
        count += slot.value.isValid() ? 1 : 0;
    return count;
}

// The index counts defined slots only, while the address keeps the slot number: with slots 2 and 5
// defined, index 0 describes slot 2, index 1 slot 5, and index 2 gives false. A define between two
// calls can shift the positions.
bool GlobalControls::getControlDescription(int index, ControlDescription& description)
{
    const juce::ScopedLock sl(slotLock);
    int defined = 0;
    for (int n = 1; n <= numSlots; ++n)
    {
        const auto& slot = slots[static_cast<size_t>(n - 1)];
        if (!slot.value.isValid())
            continue;
        if (defined++ == index)
        {
            describe(n, slot, description);
            return true;
        }
    }
    return false;
}

bool GlobalControls::findControlDescription(const ControlAddress& address, ControlDescription& description)
{
    const int n = numberOf(address);
    if (n == 0)
        return false;
    const juce::ScopedLock sl(slotLock);
    const auto& slot = slots[static_cast<size_t>(n - 1)];
    if (!slot.value.isValid())
        return false;
    describe(n, slot, description);
    return true;
}

// An undefined slot still answers true, with an invalid value, where findControlDescription
// answers false.
bool GlobalControls::getControlValue(const ControlAddress& address, ControlValue& value)
{
    if (address.getSpace() != space)
        return false;
    const int n = numberOf(address);
    if (n == 0)
        return false;
    const juce::ScopedLock sl(slotLock);
    value.invalidate();
    value = slots[static_cast<size_t>(n - 1)].value;
    return true;
}

bool GlobalControls::performCommand(const ControlCommand& command, const Modifiers& modifiers)
{
    return performOwnCommand(command, modifiers); // no chain behind the global controls
}

bool GlobalControls::performOwnCommand(const ControlCommand& command, const Modifiers&)
{
    const int n = numberOf(command.address);
    if (n == 0)
        return false;

    ControlValue changed;
    {
        const juce::ScopedLock sl(slotLock);
        auto& stored = slots[static_cast<size_t>(n - 1)].value;
        // An undefined slot has no name or type to act on; a command must not define it.
        if (!stored.isValid())
            return false;

        // The action works on a copy, so the stored value stays as it was for the comparison
        // below.
        ControlValue v(stored);
        command.action.applyTo(v);
        if (v.getType() == wrappedType)
        {
            // Into 0..7 (-1 becomes 7, 8 becomes 0).
            const int32_t payload = wrappedType == ControlValue::modifierType ? v.getModifier() : v.getInteger();
            // The remainder keeps the sign in C++, so 8 is added and the remainder taken again: -9
            // gives -1, then 7, and 13 gives 5, then 13, then 5.
            const int32_t wrappedPayload = ((payload % 8) + 8) % 8;
            if (wrappedType == ControlValue::modifierType)
                v.setModifier(wrappedPayload);
            else
                v.setInteger(wrappedPayload);
        }
        // Compared after wrapping: a value that wraps back to what was stored is no change.
        if (v == stored)
            return false;
        stored = v;
        changed = v;
    }
    // The lock is free by now, so a listener may take its time or wait for another thread that
    // reads a slot. It gets the value this command stored, even if another thread has changed the
    // slot since.
    notifyChanged(n, changed);
    return true;
}
} // namespace control
