/*
 * Keeps sample indices and sample amounts in two separate 64-bit types, so a place on a timeline
 * is not mistaken for a length. Subtracting two positions gives the signed distance, still as a
 * position, which becomes a count by explicit construction or by assignment; adding a count to a
 * position gives a position again. The direction-aware tests let the same boundary code serve
 * forward and reversed play. Sums are neither range-checked nor saturated, so values have to stay
 * within int64_t.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <concepts>
#include <cstdint>

namespace qorv
{
class SampleCount;

/** A 64-bit sample index whose before/after tests know the play direction. */
class SamplePosition
{
public:
    SamplePosition() noexcept = default;
    // Implicit, so an integer can stand wherever a position is expected, as in p < 100.
    // Floating-point values do not satisfy std::integral and need a cast at the call.
    template <std::integral I>
    SamplePosition(I p) noexcept : value((int64_t) p)
    {
    }

    SamplePosition(const SamplePosition&) noexcept = default;
    SamplePosition operator=(const SamplePosition& p) noexcept
    {
        value = p.value;
        return *this;
    }
    template <std::integral I>
    SamplePosition operator=(I p) noexcept
    {
        value = (int64_t) p;
        return *this;
    }

    int64_t get() const noexcept { return value; }

    /** The signed distance this - other. */
    SamplePosition operator-(SamplePosition other) const noexcept { return value - other.value; }
    // Two positions cannot be added: the SampleCount constructor taking a position is explicit, so
    // p + q finds no overload.
    inline SamplePosition operator+(SampleCount c) const noexcept;
    inline SamplePosition operator-(SampleCount c) const noexcept;
    // An integer matches this template better than the SampleCount overload, so p + 5 is a plain
    // int64_t and has no isBefore until it is converted back.
    template <std::integral I>
    int64_t operator+(I n) const noexcept
    {
        return value + (int64_t) n;
    }
    template <std::integral I>
    int64_t operator-(I n) const noexcept
    {
        return value - (int64_t) n;
    }

    bool operator<(SamplePosition o) const noexcept { return value < o.value; }
    bool operator>(SamplePosition o) const noexcept { return value > o.value; }
    bool operator<=(SamplePosition o) const noexcept { return value <= o.value; }
    bool operator>=(SamplePosition o) const noexcept { return value >= o.value; }
    bool operator==(SamplePosition o) const noexcept { return value == o.value; }
    bool operator!=(SamplePosition o) const noexcept { return value != o.value; }

    /** Earlier in the play direction (downwards when reversed). */
    bool isBefore(SamplePosition o, bool inclusive, bool reversed) const noexcept
    {
        // Reversed play runs towards lower indices: with o at 100, 120 is before it and 80 is not.
        // At 100 itself only inclusive decides.
        if (reversed)
            return inclusive ? value >= o.value : value > o.value;
        return inclusive ? value <= o.value : value < o.value;
    }

    /** Later in the play direction (downwards when reversed). */
    bool isAfter(SamplePosition o, bool inclusive, bool reversed) const noexcept
    {
        // Mirrors isBefore: for equal positions both tests are true when inclusive and both false
        // otherwise.
        if (reversed)
            return inclusive ? value <= o.value : value < o.value;
        return inclusive ? value >= o.value : value > o.value;
    }

private:
    int64_t value = 0;

    JUCE_LEAK_DETECTOR(SamplePosition)
};

/** A 64-bit signed number of samples. */
class SampleCount
{
public:
    SampleCount() noexcept = default;
    template <std::integral I>
    SampleCount(I n) noexcept : value((int64_t) n)
    {
    }
    /** A position difference taken as a count. */
    explicit SampleCount(SamplePosition difference) noexcept : value(difference.get()) {}

    SampleCount(const SampleCount&) noexcept = default;
    SampleCount operator=(const SampleCount& n) noexcept
    {
        value = n.value;
        return *this;
    }
    template <std::integral I>
    SampleCount operator=(I n) noexcept
    {
        value = (int64_t) n;
        return *this;
    }
    // Takes a distance without a cast, so n = end - start compiles; initialising a new count from
    // the same difference needs the explicit constructor.
    SampleCount operator=(SamplePosition difference) noexcept
    {
        value = difference.get();
        return *this;
    }

    int64_t get() const noexcept { return value; }

    SampleCount operator+(SampleCount o) const noexcept { return value + o.value; }
    SampleCount operator-(SampleCount o) const noexcept { return value - o.value; }
    template <std::integral I>
    SampleCount operator+(I n) const noexcept
    {
        return value + (int64_t) n;
    }
    template <std::integral I>
    SampleCount operator-(I n) const noexcept
    {
        return value - (int64_t) n;
    }

    bool operator<(SampleCount o) const noexcept { return value < o.value; }
    bool operator>(SampleCount o) const noexcept { return value > o.value; }
    bool operator<=(SampleCount o) const noexcept { return value <= o.value; }
    bool operator>=(SampleCount o) const noexcept { return value >= o.value; }
    bool operator==(SampleCount o) const noexcept { return value == o.value; }
    bool operator!=(SampleCount o) const noexcept { return value != o.value; }
    // The integer is cast to int64_t first, so a count of -1 is below an unsigned 64-bit 5; a
    // mixed signed and unsigned comparison would turn the -1 into a huge value.
    template <std::integral I>
    bool operator<(I n) const noexcept
    {
        return value < (int64_t) n;
    }
    template <std::integral I>
    bool operator>(I n) const noexcept
    {
        return value > (int64_t) n;
    }
    template <std::integral I>
    bool operator<=(I n) const noexcept
    {
        return value <= (int64_t) n;
    }
    template <std::integral I>
    bool operator>=(I n) const noexcept
    {
        return value >= (int64_t) n;
    }
    template <std::integral I>
    bool operator==(I n) const noexcept
    {
        return value == (int64_t) n;
    }
    template <std::integral I>
    bool operator!=(I n) const noexcept
    {
        return value != (int64_t) n;
    }

private:
    int64_t value = 0;

    JUCE_LEAK_DETECTOR(SampleCount)
};

// Defined down here because c.get() needs the complete SampleCount.
inline SamplePosition SamplePosition::operator+(SampleCount c) const noexcept { return value + c.get(); }
inline SamplePosition SamplePosition::operator-(SampleCount c) const noexcept { return value - c.get(); }

#if JUCE_CHECK_MEMORY_LEAKS
namespace detail
{
// JUCE's leak counter of a class registers its exit handler when the first object is made, and the
// registration may allocate. Positions and counts are made on the audio thread: the first of each
// is made while the program starts.
inline const SamplePosition firstSamplePosition;
// Being inline, this is one object for the whole program, however many source files include the
// header.
inline const SampleCount firstSampleCount;
} // namespace detail
#endif
} // namespace qorv
