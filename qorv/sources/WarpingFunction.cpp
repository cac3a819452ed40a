/*
 * Works out how much of a play speed each stage takes. warpSigned strips the sign, has warp split
 * the magnitude and marks the result reversed; MultiWarpingFunction passes the call on to
 * whichever shared function is selected.
 */
#include "qorv/sources/WarpingFunction.h"

namespace qorv
{
WarpingFunction::Result WarpingFunction::warpSigned(float speed) const
{
    if (speed < 0.0f)
    {
        auto r = warp(-speed);
        r.reversed = true;
        return r;
    }
    return warp(speed);
}

const WarpingFunction* WarpingFunction::getShared(int mode)
{
    static const ResampleWarpingFunction resample;
    static const StretchWarpingFunction stretch(0.1f, 2.0f);
    static const HybridWarpingFunction hybrid(1.0 / 3.0, 2.0 / 3.0, 4.0 / 3.0, 5.0 / 3.0);
    static const WarpingFunction* const table[] { &resample, &stretch, &hybrid };
    return mode >= 0 && mode < 3 ? table[mode] : nullptr;
}

WarpingFunction::Result ResampleWarpingFunction::warp(float x) const
{
    Result r;
    r.resampleRatio = x;
    r.speed = x;
    return r;
}

StretchWarpingFunction::StretchWarpingFunction(float minimum, float maximum) : minStretch(minimum), maxStretch(maximum)
{
}

WarpingFunction::Result StretchWarpingFunction::warp(float x) const
{
    Result r;
    r.speed = x;
    if (x < minStretch)
    {
        r.stretchRatio = minStretch;
        r.resampleRatio = x / minStretch;
    }
    else if (x > maxStretch)
    {
        // Speed 3 with a maximum of 2 gives stretch 2 and resample 1.5.
        r.stretchRatio = maxStretch;
        r.resampleRatio = x / maxStretch;
    }
    else
        r.stretchRatio = x;
    return r;
}

// The lines run from ratio a at speed a to 1 at b, and from 1 at c to d at d, so the split has no
// jumps at the edges. a and b must differ, as must c and d, or the slopes divide by zero.
HybridWarpingFunction::HybridWarpingFunction(double a_, double b_, double c_, double d_)
    : a(a_), b(b_), c(c_), d(d_), m1((1.0 - a_) / (b_ - a_)), q1(a_ - m1 * a_), m2((d_ - 1.0) / (d_ - c_)),
      q2(1.0 - m2 * c_)
{
}

WarpingFunction::Result HybridWarpingFunction::warp(float speed) const
{
    Result r;
    r.speed = speed;
    const double x = speed;
    const auto blend = [&](double m, double q) {
        // With the shared limits, speed 0.5 meets m1 = 2 and q1 = -1/3: resample 2/3, stretch 3/4,
        // product 0.5.
        const double ratio = m * x + q;
        r.resampleRatio = static_cast<float>(ratio);
        r.stretchRatio = static_cast<float>(x / ratio);
    };
    if (x < a || x > d)
        r.resampleRatio = speed;
    else if (x < b)
        blend(m1, q1);
    else if (x <= c)
        r.stretchRatio = speed;
    else
        blend(m2, q2);
    return r;
}

void MultiWarpingFunction::select(int index) { selected = getShared(index); }

int MultiWarpingFunction::getSelectedIndex() const
{
    for (int i = 0; i < 3; ++i)
        if (selected == getShared(i))
            return i;
    return 3;
}

WarpingFunction::Result MultiWarpingFunction::warp(float speed) const
{
    // With nothing selected the speed is ignored and the default ratios of 1 are returned.
    return selected != nullptr ? selected->warpSigned(speed) : Result {};
}
} // namespace qorv
