#pragma once

// Checks shared by the corpus test and the fuzz target: whatever a control text parser accepts,
// its written form must read back to the same thing and write the same text again.

#include "control/ControlAction.h"
#include "control/ControlAddress.h"
#include "control/ControlCommand.h"
#include "control/ControlState.h"
#include "control/ControlValue.h"
#include "control/ModifierMask.h"

namespace control::checks
{
/** Two Trigger values never compare equal; as far as text goes they are the same. */
inline bool sameValue(const ControlValue& a, const ControlValue& b)
{
    return a == b || (a.isTrigger() && b.isTrigger());
}

/** Modifier kinds under which every 12-bit mask has a text form: all twelve bits are fields. */
inline void defineEveryMaskBit()
{
    using K = ModifierKind;
    const K kinds[] = { K::Latch, K::Selector, K::Latch, K::Selector, K::Latch,
                        K::Latch, K::Latch,    K::Latch, K::None,     K::None };
    for (int n = 10; n >= 1; --n)
        ModifierMask::setModifierKind(n, K::None);
    for (int n = 1; n <= 10; ++n)
        ModifierMask::setModifierKind(n, kinds[n - 1]);
}

/** Reads text with every parser; for each that accepts it, writes the result, reads that back and
    compares. Returns an empty text, or what went wrong. */
template <typename Record, typename Same>
juce::String checkOne(const char* what, const juce::String& text, Same&& same)
{
    Record first;
    if (!first.fromString(text))
        return {};
    const auto written = first.toString();
    Record second;
    if (!second.fromString(written))
        return juce::String(what) + ": written form does not read: " + written;
    if (second.toString() != written)
        return juce::String(what) + ": written form changes: " + written + " -> " + second.toString();
    if (!same(first, second))
        return juce::String(what) + ": read back differs: " + written;
    return {};
}

inline juce::String checkAllParsers(const juce::String& text)
{
    const auto equal = [](const auto& a, const auto& b) { return a == b; };
    juce::String failure;
    const auto note = [&failure](const juce::String& result) {
        if (failure.isEmpty())
            failure = result;
    };
    note(checkOne<ControlAddress>("address", text, equal));
    note(checkOne<ControlValue>("value", text, sameValue));
    note(checkOne<ControlAction>("action", text, equal));
    note(checkOne<ControlCommand>("command", text, equal));
    note(checkOne<ControlState>("state", text, [](const ControlState& a, const ControlState& b) {
        return a.address == b.address && a.anyValue == b.anyValue && (a.anyValue || sameValue(a.value, b.value));
    }));
    note(checkOne<ModifierMask>("mask", text, equal));
    return failure;
}
} // namespace control::checks
