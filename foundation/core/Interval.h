#pragma once

#include <cstdint>
#include <type_traits>

namespace core
{
/** A start and a length; the end is start + length. For int32_t, int64_t, float and double. */
template <typename T>
struct Interval
{
    T start {};
    T length {};

    constexpr Interval() noexcept = default;
    constexpr Interval(T s, T l) noexcept : start(s), length(l) {}
    /** A float interval from a 32-bit one. */
    template <typename U = T, typename = std::enable_if_t<std::is_same_v<U, float>>>
    constexpr explicit Interval(const Interval<int32_t>& other) noexcept
        : start(static_cast<float>(other.start)), length(static_cast<float>(other.length))
    {
    }
    /** The vertical (y, height) or horizontal (x, width) extent of a rectangle. */
    constexpr Interval(int32_t x, int32_t y, int32_t width, int32_t height, bool vertical) noexcept
        : start(static_cast<T>(vertical ? y : x)), length(static_cast<T>(vertical ? height : width))
    {
    }

    constexpr T getEnd() const noexcept { return start + length; }
    constexpr bool operator==(const Interval& other) const noexcept = default;
};

extern const Interval<int32_t> emptyInterval32;
extern const Interval<int64_t> emptyInterval64;
extern const Interval<double> emptyIntervalDouble;

/** Maps a value proportionally from one interval to another; the proportion is single precision. */
int32_t mapToInterval(double value, const Interval<double>& from,
                      const Interval<int32_t>& to) noexcept; // nearest, ties to even
int64_t mapToInterval(double value, const Interval<double>& from,
                      const Interval<int64_t>& to) noexcept; // + 0.5, truncated
float mapToFloatInterval(double value, const Interval<double>& from, const Interval<int32_t>& to) noexcept;
double mapToInterval(int32_t value, const Interval<int32_t>& from, const Interval<double>& to) noexcept;
} // namespace core
