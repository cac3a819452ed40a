/*
 * Moves a value to its target in equal steps: setTarget derives one increment, advance adds it,
 * and the last step assigns the target itself so no rounding error remains.
 */
#include "dsp/jfx/LinearRamp.h"

#include <cmath>

namespace jfx
{
void LinearRamp::setRampTime(double milliseconds)
{
    const double steps = std::trunc(static_cast<double>(sampleRate) * 0.001 * milliseconds);
    // 44100 Hz and 25 ms give 1102.5, so 1102 steps; NaN gives 1.
    stepCount = steps >= 1.0 ? (steps < 2147483647.0 ? static_cast<int32_t>(steps) : 2147483647) : 1;
}

void LinearRamp::reset(float v)
{
    current = target = v;
    increment = 0.0f;
    stepsLeft = 0;
}

void LinearRamp::setTarget(float v)
{
    if (v == target)
        return;
    target = v;
    increment = (v - current) / static_cast<float>(stepCount);
    stepsLeft = stepCount;
}

float LinearRamp::advance()
{
    if (current != target)
    {
        current += increment;
        stepsLeft -= 1;
        if (stepsLeft <= 0)
        {
            stepsLeft = 0;
            increment = 0.0f;
            current = target;
        }
    }
    return current;
}
} // namespace jfx
