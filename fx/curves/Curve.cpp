/*
 * Evaluates the simple curves and supplies their information tables and set limits. The inherited
 * setTweak passes each axis through clampParameter before storing, and evaluate relies on the
 * ranges this leaves. AsymmetricCurve and CurveOrigin also call other curves with the same axis,
 * so their result depends on those curves' parameters too.
 */
#include "fx/curves/Curve.h"

#include <algorithm>
#include <cmath>

namespace fx
{
namespace
{
constexpr int stored = 2; // every curve parameter stores one value per axis
} // namespace

// End must start at 1, because Begin is clamped to at most End and could not rise otherwise.
InputScalingCurve<2>::InputScalingCurve() { parameters[1].fill(1.0); }

const TweakInfo* InputScalingCurve<2>::getInfos() const
{
    static const TweakInfo infos[] = { { "Begin", TweakInfo::normalKind, 0, 3, 0.0, stored },
                                       { "End", TweakInfo::normalKind, 0, 3, 1.0, stored } };
    return infos;
}

double InputScalingCurve<2>::clampParameter(int index, int axis, double x) const
{
    // Keeps 0 <= Begin <= End <= 1, which std::clamp also needs for its bounds. With End at 0.6,
    // setting Begin to 0.8 stores 0.6, so raise End first to move the window up.
    return index == 0 ? std::clamp(x, 0.0, get(1, axis)) : std::clamp(x, get(0, axis), 1.0);
}

double InputScalingCurve<2>::evaluate(int axis, double x)
{
    const double begin = get(0, axis);
    const double end = get(1, axis);
    if (x < begin)
        return 0.0;
    if (x > end)
        return 1.0;
    // Reached when x sits exactly on a window of zero width; the division would be 0/0.
    if (end == begin)
        return 0.0;
    return (x - begin) / (end - begin);
}

const TweakInfo* InverseCurve<2>::getInfos() const
{
    static const TweakInfo infos[] = { { "Invert", TweakInfo::switchKind, 0, 3, 0.0, stored } };
    return infos;
}

double InverseCurve<2>::clampParameter(int, int, double x) const { return std::clamp(x, 0.0, 1.0); }

double InverseCurve<2>::evaluate(int axis, double x) { return get(0, axis) < 0.5 ? x : 1.0 - x; }

const TweakInfo* LogCurve<2>::getInfos() const
{
    static const TweakInfo infos[] = { { "Curvature", TweakInfo::polarKind, 0, 3, 0.5, stored } };
    return infos;
}

double LogCurve<2>::clampParameter(int, int, double x) const { return std::clamp(x, -1.0, 1.0); }

double LogCurve<2>::evaluate(int axis, double x)
{
    const double curvature = get(0, axis);
    // Near zero curvature scale approaches 0 and the quotient 0/0, so the curve is taken as
    // straight.
    if (std::abs(curvature) < 0.05)
        return x;
    const double k = 20.0 * curvature;
    const double scale = std::exp(k) - 1.0;
    // Maps 0 to 0 and 1 to 1, with negative x mirrored through the origin. Curvature 0.5 gives k =
    // 10, and x = 0.5 yields about 0.0067.
    return x > 0.0 ? (std::exp(k * x) - 1.0) / scale : (1.0 - std::exp(-k * x)) / scale;
}

const TweakInfo* AsymmetricCurve<2>::getInfos() const
{
    static const TweakInfo infos[] = { { "Asymmetry", TweakInfo::polarKind, 0, 3, 0.5, stored } };
    return infos;
}

double AsymmetricCurve<2>::clampParameter(int, int, double x) const { return std::clamp(x, -1.0, 1.0); }

double AsymmetricCurve<2>::evaluate(int axis, double x)
{
    const auto shape = [this, axis](double v) { return inner != nullptr ? inner->evaluate(axis, v) : v; };
    // Asymmetry 0.5 gives m = 0.75: x = 0.375 returns 0.75 x shape(0.5), and x = 0.875 returns 1 -
    // 0.25 x shape(0.5). The conditional factors avoid dividing by zero when m is 0 or 1.
    const double m = (get(0, axis) + 1.0) * 0.5;
    if (x < m)
        return m * shape(x * (m > 0.0 ? 1.0 / m : 0.0));
    if (x > m)
        return 1.0 - (1.0 - m) * shape(1.0 - (x - m) * (m < 1.0 ? 1.0 / (1.0 - m) : 0.0));
    return x;
}

const TweakInfo* CurveOrigin<2>::getInfos() const
{
    static const TweakInfo infos[] = { { "CurveOrigin", TweakInfo::normalKind, 0, 3, 0.5, stored } };
    return infos;
}

double CurveOrigin<2>::clampParameter(int, int, double x) const { return std::clamp(x, -1.0, 1.0); }

bool CurveOrigin<2>::addToChain(Curve* curve)
{
    if (curve == nullptr || chainLength == maxChain)
        return false;
    chain[chainLength++] = curve;
    return true;
}

double CurveOrigin<2>::evaluate(int axis, double x)
{
    const double origin = get(0, axis);
    double y;
    // The exact ends are handled apart because the divisions below would have a zero divisor
    // there. With origin 0.25, x = 0.1 gives 0.6 and x = 0.4 gives 0.2.
    if (origin == 0.0)
        y = x;
    else if (origin == 1.0)
        y = 1.0 - x;
    else if (x < origin)
        y = (origin - x) / origin;
    else
        y = (x - origin) / (1.0 - origin);
    for (int i = 0; i < chainLength; ++i)
        y = chain[i]->evaluate(axis, y);
    return y;
}

OutputScalingCurve<2>::OutputScalingCurve() { parameters[1].fill(1.0); }

const TweakInfo* OutputScalingCurve<2>::getInfos() const
{
    static const TweakInfo infos[] = { { "Min", TweakInfo::normalKind, 0, 3, 0.0, stored },
                                       { "Max", TweakInfo::normalKind, 0, 3, 1.0, stored } };
    return infos;
}

double OutputScalingCurve<2>::clampParameter(int index, int axis, double x) const
{
    // Same ordering rule as the input window: Min never passes Max.
    return index == 0 ? std::clamp(x, 0.0, get(1, axis)) : std::clamp(x, get(0, axis), 1.0);
}

double OutputScalingCurve<2>::evaluate(int axis, double x)
{
    const double low = get(0, axis);
    // x is not clamped: with 0.2 and 0.6, x = 0.5 gives 0.4 but x = 2 gives 1.0.
    return low + (get(1, axis) - low) * x;
}
} // namespace fx
