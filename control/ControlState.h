#pragma once

#include "control/ControlAddress.h"
#include "control/ControlValue.h"
#include "control/ModifierMask.h"

namespace control
{
/** Reports that the control at an address now has a value, under a modifier condition. Posted by
    controllables, delivered by the control centre to its state listeners. A plain value record. */
class ControlState
{
public:
    ControlState() = default;
    ControlState(const ControlAddress& control, const ControlValue& newValue);
    /** any: the state stands for any value of the control. */
    ControlState(const ControlAddress& control, const ControlValue& newValue, bool any);

    ControlState(const ControlState&) = default;
    ControlState(ControlState&&) noexcept = default;
    /** Copies the whole state, its mask, flag and an invalid value included, so that states moved
        around in containers and pins keep their own conditions. */
    ControlState& operator=(const ControlState& other);
    ControlState& operator=(ControlState&& other) noexcept;

    /** Equal addresses, values and modifier masks; origin and anyValue do not count. */
    bool operator==(const ControlState& other) const;
    bool operator!=(const ControlState& other) const { return !operator==(other); }
    /** By address, then value, then the mask's number. */
    bool operator<(const ControlState& other) const;

    ControlState& setOrigin(int32_t newOrigin) noexcept
    {
        origin = newOrigin;
        return *this;
    }

    /** Address " == " value, "%" in place of the value for any value (nothing for a String
        control), then " * " and the mask text when the mask is not empty. */
    juce::String toString() const;
    /** Reads the text form from the start of the text. "== %" reads as any value (with the Real
        value 0), "==" with no value after it as any value of a String control (an empty text).
        The mask is read from the text after the last " * " that follows the value. */
    bool fromString(const juce::String& text);
    /** Address, "==" and value from the tokens; the mask is not read here. */
    bool parse(const slyde::TokenStream& tokens);

    ControlAddress address;
    ControlValue value;
    ModifierMask modifiers;
    bool anyValue = false;
    /** Who posted the state; the control centre's broadcasts mark theirs. */
    int32_t origin = 0;

private:
    JUCE_LEAK_DETECTOR(ControlState)
};
} // namespace control
