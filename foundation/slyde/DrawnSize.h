#pragma once

#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>

namespace slyde
{
/** How wide something wants to be drawn: the smallest and largest acceptable widths and the
    preferred one, in pixels. A negative limit means no limit; a preferred width of 0 or below
    means there is nothing to draw. The setters keep the preferred width between the limits. */
class DrawnSize
{
public:
    /** No limits, nothing to draw. */
    DrawnSize() noexcept = default;
    /** Exactly one width. */
    explicit DrawnSize(int32_t width) noexcept : smallest(width), largest(width), preferred(width) {}
    /** The given limits, preferring the width half-way between them (rounded down). */
    DrawnSize(int32_t smallestWidth, int32_t largestWidth) noexcept
        : smallest(smallestWidth), largest(largestWidth), preferred(smallestWidth + (largestWidth - smallestWidth) / 2)
    {
    }
    DrawnSize(int32_t smallestWidth, int32_t preferredWidth, int32_t largestWidth) noexcept
        : smallest(smallestWidth), largest(largestWidth), preferred(preferredWidth)
    {
    }

    int32_t getSmallest() const noexcept { return smallest; }
    int32_t getLargest() const noexcept { return largest; }
    int32_t getPreferred() const noexcept { return preferred; }

    bool hasSmallest() const noexcept { return smallest >= 0; }
    bool hasLargest() const noexcept { return largest >= 0; }
    bool hasPreferred() const noexcept { return preferred > 0; }
    bool isEmpty() const noexcept { return preferred <= 0; }

    void clearSmallest() noexcept { smallest = -1; }
    void clearLargest() noexcept { largest = -1; }

    /** Sets the lower limit, raising a positive upper limit below it, then refits the preferred width. */
    void setSmallest(int32_t width) noexcept;
    /** Sets the upper limit, lowering a positive lower limit above it, then refits the preferred width. */
    void setLargest(int32_t width) noexcept;
    /** Sets both limits, then refits the preferred width. */
    void setLimits(int32_t smallestWidth, int32_t largestWidth) noexcept;
    /** Sets the preferred width, widening the limits to include it. */
    void setPreferred(int32_t width) noexcept;
    /** Widens the limits to include the width; the preferred width stays. */
    void include(int32_t width) noexcept;
    /** Moves the preferred width inside the limits. */
    void fitPreferred() noexcept;
    /** Each field becomes the larger of its own and the other's value. */
    void merge(const DrawnSize& other) noexcept;

    /** True when the width lies within the limits. */
    bool accepts(int32_t width) const noexcept;
    /** The width brought inside the limits (never negative when an upper limit is set). */
    int32_t constrain(int32_t width) const noexcept;
    /** How many widths are acceptable; 0 when there is nothing to draw. 64-bit, because a record
        with a lower limit of 0 and no upper limit accepts 2^31 widths. */
    int64_t getNumWidths() const noexcept;
    bool isVariable() const noexcept { return getNumWidths() > 0; }
    bool isFixed() const noexcept { return getNumWidths() <= 0; }

    /** Appends a column of this size to the header; a record that is not variable gives a column
        that cannot be resized, whatever the flags say, and one with nothing to draw a column one
        pixel wide (the narrowest the header takes). */
    void addTableColumn(juce::TableHeaderComponent& header, const juce::String& name, int columnId,
                        int propertyFlags) const;

    bool operator==(const DrawnSize& other) const noexcept
    {
        return smallest == other.smallest && largest == other.largest && preferred == other.preferred;
    }
    bool operator!=(const DrawnSize& other) const noexcept { return !(*this == other); }

private:
    int32_t smallest = -1;
    int32_t largest = -1;
    int32_t preferred = 0;

    JUCE_LEAK_DETECTOR(DrawnSize)
};
} // namespace slyde
