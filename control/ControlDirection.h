#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace control
{
/** Whether a control takes commands (input, bit 0), reports its state (output, bit 1), or both. */
class ControlDirection
{
public:
    static const ControlDirection None;
    static const ControlDirection In;
    static const ControlDirection Out;
    static const ControlDirection InOut;

    explicit ControlDirection(int32_t directionBits = 0) noexcept : bits(directionBits) {}
    ControlDirection(bool input, bool output) noexcept : bits((output ? 2 : 0) | (input ? 1 : 0)) {}

    bool isInput() const noexcept { return (bits & 1) != 0; }
    bool isOutput() const noexcept { return (bits & 2) != 0; }
    bool isValid() const noexcept { return bits != 0; }
    int32_t getBits() const noexcept { return bits; }

    bool operator==(const ControlDirection& other) const noexcept { return bits == other.bits; }
    bool operator!=(const ControlDirection& other) const noexcept { return bits != other.bits; }

    /** "=. " in, " .=" out, "=.=" both, empty otherwise. */
    juce::String toArrowString() const;
    /** "In    ", "   Out", "In&Out" (one width, so columns line up), empty otherwise. */
    juce::String toWordString() const;

private:
    int32_t bits;

    JUCE_LEAK_DETECTOR(ControlDirection)
};
} // namespace control
