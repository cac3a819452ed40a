#pragma once

#include <compare>
#include <cstdint>

namespace slyde
{
/** A position in the value library; -1 is the null index (no position). */
class Index
{
public:
    Index() noexcept = default;
    explicit Index(int64_t v) noexcept : value(v) {}

    bool isValid() const noexcept { return value != -1; }
    bool isNull() const noexcept { return value == -1; }
    int64_t getValue() const noexcept { return value; }

    Index& operator++() noexcept
    {
        ++value;
        return *this;
    }
    Index& operator--() noexcept
    {
        --value;
        return *this;
    }
    Index& operator+=(Index other) noexcept
    {
        value += other.value;
        return *this;
    }
    Index& operator-=(Index other) noexcept
    {
        value -= other.value;
        return *this;
    }

    bool operator==(const Index&) const noexcept = default;
    auto operator<=>(const Index&) const noexcept = default;

    /** The sum of two indexes as a plain number. */
    int64_t operator+(Index other) const noexcept { return value + other.value; }
    /** The distance between two indexes. */
    int64_t operator-(Index other) const noexcept { return value - other.value; }
    int64_t operator-(int other) const noexcept { return value - other; }

    /** Limits the index to [min, max - 1]: below min gives min, otherwise at least max - 1 gives
        max - 1 (so an empty range yields max - 1). */
    Index& clamp(int64_t min, int64_t max) noexcept
    {
        value = clamped(min, max).value;
        return *this;
    }
    /** The limited index of clamp, leaving this one unchanged. */
    Index clamped(int64_t min, int64_t max) const noexcept
    {
        if (value < min)
            return Index(min);
        if (value >= max - 1)
            return Index(max - 1);
        return *this;
    }

private:
    // Exactly one 64-bit field (no leak detector): indexes are copied into value cells.
    int64_t value = -1;
};
} // namespace slyde
