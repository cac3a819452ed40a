/*
 * Maps values between intervals by way of one shared single-precision proportion; the overloads
 * differ in how they round. Nothing is clamped, so a value outside the source interval lands
 * outside the target.
 */
#include "foundation/core/Interval.h"

#include <cmath>

namespace core
{
const Interval<int32_t> emptyInterval32 {};
const Interval<int64_t> emptyInterval64 {};
const Interval<double> emptyIntervalDouble {};

namespace
{
// Subtracts in double before narrowing, so small offsets from a large start survive. The length is
// the divisor and must not be 0.
float proportion(double value, double start, double length) noexcept
{
    return static_cast<float>(value - start) / static_cast<float>((start + length) - start);
}
} // namespace

int32_t mapToInterval(double value, const Interval<double>& from, const Interval<int32_t>& to) noexcept
{
    const float p = proportion(value, from.start, from.length);
    // Only the offset is rounded: with to = {10, 5} and p = 0.5, 2.5 becomes 2 and the result is
    // 12.
    return to.start + static_cast<int32_t>(std::nearbyint(static_cast<double>(to.length) * static_cast<double>(p)));
}

int64_t mapToInterval(double value, const Interval<double>& from, const Interval<int64_t>& to) noexcept
{
    const float p = proportion(value, from.start, from.length);
    const double span = static_cast<double>((to.start + to.length) - to.start);
    // The start is added before rounding, so the same numbers give 13.
    return static_cast<int64_t>(std::trunc(span * static_cast<double>(p) + static_cast<double>(to.start) + 0.5));
}

float mapToFloatInterval(double value, const Interval<double>& from, const Interval<int32_t>& to) noexcept
{
    const float p = proportion(value, from.start, from.length);
    // Passes through float, so integers beyond 2^24 may be rounded.
    const double s = static_cast<float>(to.start);
    const double l = static_cast<float>(to.length);
    return static_cast<float>(s + ((s + l) - s) * static_cast<double>(p));
}

double mapToInterval(int32_t value, const Interval<int32_t>& from, const Interval<double>& to) noexcept
{
    // Widened first, so the sum of start and length cannot overflow int32_t.
    const float p =
        proportion(static_cast<double>(value), static_cast<double>(from.start), static_cast<double>(from.length));
    return to.start + ((to.start + to.length) - to.start) * static_cast<double>(p);
}
} // namespace core
