#pragma once

#include <juce_core/juce_core.h>

namespace qorv
{
/** What a quantised action is performed on (a pad, the mini effect). The hooks run on the audio
    thread when the action's boundary is reached; every hook does nothing by default. */
class QuantizedActionTarget
{
public:
    /** A value action has been performed; delayMs is the time since its boundary. */
    virtual void applyQuantizedValue(double value, double delayMs) { juce::ignoreUnused(value, delayMs); }
    /** Follows applyQuantizedValue for a value-and-commit action. */
    virtual void commitQuantizedValue() {}
    /** An alternate-value action has been performed; delayMs is the time since its boundary. */
    virtual void applyAlternateQuantizedValue(double value, double delayMs) { juce::ignoreUnused(value, delayMs); }
    /** A switch action has been performed. */
    virtual void applyQuantizedSwitch(bool on) { juce::ignoreUnused(on); }
    /** A perform action has been performed; false keeps it scheduled for a later boundary. */
    virtual bool performQuantizedAction() { return true; }

protected:
    QuantizedActionTarget() = default;
    QuantizedActionTarget(const QuantizedActionTarget&) = default;
    QuantizedActionTarget& operator=(const QuantizedActionTarget&) = default;
    // Not virtual: a target is always deleted through its own class, never through this interface.
    ~QuantizedActionTarget() = default;

private:
    JUCE_LEAK_DETECTOR(QuantizedActionTarget)
};
} // namespace qorv
