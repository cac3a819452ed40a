/*
 * Reduces the present inputs of a combination to one double and reports whether it should be
 * written to the target. Apart from the pass-through, the combinators reset out first, so even a
 * false result overwrites what the caller had there.
 */
#include "fx/tweaks/CombinableTweak.h"

#include <cmath>

namespace fx
{
bool FakeTweakCombinator::combine(const CombinableTweak& inputs, double& out) const
{
    // With input 0 absent the result is still true, so the caller must have put a usable value in
    // out.
    if (inputs.hasInput(0))
        out = *inputs.input(0);
    return true;
}

bool MeanTweakCombinator::combine(const CombinableTweak& inputs, double& out) const
{
    out = 0.0;
    int present = 0;
    for (int axis = 0; axis < inputs.getNumInputs(); ++axis)
        if (inputs.hasInput(axis))
        {
            out += *inputs.input(axis);
            ++present;
        }
    if (present == 0)
        return false;
    // Divides by the inputs present, not by the axes: 0.8 alone stays 0.8.
    out /= present;
    return true;
}

bool RMSTweakCombinator::combine(const CombinableTweak& inputs, double& out) const
{
    out = 0.0;
    int present = 0;
    for (int axis = 0; axis < inputs.getNumInputs(); ++axis)
        if (inputs.hasInput(axis))
        {
            const double x = *inputs.input(axis);
            out += x * x;
            ++present;
        }
    if (present == 0)
        return false;
    // Squaring drops the sign, so -0.5 alone gives 0.5.
    out = std::sqrt(out / present);
    return true;
}

bool DefaultTweakCombinator::combine(const CombinableTweak& inputs, double& out) const
{
    out = 1.0;
    bool any = false;
    for (int axis = 0; axis < inputs.getNumInputs(); ++axis)
        if (inputs.hasInput(axis))
        {
            out *= *inputs.input(axis);
            any = true;
        }
    return any;
}

bool BoolTweakCombinator::combine(const CombinableTweak& inputs, double& out) const
{
    out = 0.0;
    bool any = false;
    for (int axis = 0; axis < inputs.getNumInputs(); ++axis)
        if (inputs.hasInput(axis))
        {
            any = true;
            // Only exactly 1.0 counts as on; 0.99 does not.
            if (inputs.getBoolInput(axis))
            {
                out = 1.0;
                return true;
            }
        }
    return any;
}

bool EnumerableTweakCombinator::combine(const CombinableTweak& inputs, double& out) const
{
    MeanTweakCombinator mean;
    const bool any = mean.combine(inputs, out);
    // With two items, 0.25 and 0.75 give 2 * 0.5 = 1.0.
    out *= numItems;
    return any;
}
} // namespace fx
