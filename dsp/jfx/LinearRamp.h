#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace jfx
{
/** Smooths one parameter: reaches each new target in a fixed number of steps (samples, or
    blocks where the owner advances once per block). Used on its owner's audio thread. */
class LinearRamp
{
public:
    explicit LinearRamp(float value = 0.0f) : current(value), target(value) {}

    /** The rate that setRampTime converts milliseconds with. */
    void setSampleRate(float rate) { sampleRate = rate; }
    /** Steps per ramp = trunc(rate x 0.001 x ms), at least 1; a ramp in progress keeps its increment. */
    void setRampTime(double milliseconds);
    /** Steps per ramp, at least 1. */
    void setStepCount(int32_t steps) { stepCount = steps < 1 ? 1 : steps; }
    /** Jumps to v. */
    void reset(float v);
    /** Starts a fresh ramp from the current value; nothing when v is already the target. */
    void setTarget(float v);
    /** One step; returns the current value. */
    float advance();

    float getCurrent() const { return current; }
    float getTarget() const { return target; }
    int32_t getStepCount() const { return stepCount; }
    int32_t getStepsLeft() const { return stepsLeft; }
    bool isRamping() const { return stepsLeft > 0; }

private:
    int32_t stepsLeft = 0;
    int32_t stepCount = 1;
    float sampleRate = 1.0f;
    float current;
    float target;
    float increment = 0.0f;

    JUCE_LEAK_DETECTOR(LinearRamp)
};
} // namespace jfx
