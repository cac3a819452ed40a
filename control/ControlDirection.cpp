/*
 * Defines the shared direction constants and the fixed-width texts for the two direction bits,
 * where input 1 and output 2 together make 3.
 */
#include "control/ControlDirection.h"

namespace control
{
const ControlDirection ControlDirection::None(0);
const ControlDirection ControlDirection::In(1);
const ControlDirection ControlDirection::Out(2);
const ControlDirection ControlDirection::InOut(3);

juce::String ControlDirection::toArrowString() const
{
    switch (bits)
    {
        case 1: return "=. ";
        case 2: return " .=";
        case 3: return "=.=";
        // The whole number is matched, so 0 and 5 both give an empty text.
        default: return {};
    }
}

juce::String ControlDirection::toWordString() const
{
    switch (bits)
    {
        case 1: return "In    ";
        case 2: return "   Out";
        case 3: return "In&Out";
        default: return {};
    }
}
} // namespace control
