#include "foundation/slyde/DrawnSize.h"

#include <algorithm>

namespace slyde
{
void DrawnSize::setSmallest(int32_t width) noexcept
{
    smallest = width;
    // An upper limit of exactly 0 counts as none here.
    if (largest > 0 && largest < width)
        largest = width;
    fitPreferred();
}

void DrawnSize::setLargest(int32_t width) noexcept
{
    largest = width;
    // A lower limit of exactly 0 counts as none here.
    if (smallest > 0 && width < smallest)
        smallest = width;
    fitPreferred();
}

void DrawnSize::setLimits(int32_t smallestWidth, int32_t largestWidth) noexcept
{
    smallest = smallestWidth;
    largest = largestWidth;
    fitPreferred();
}

void DrawnSize::setPreferred(int32_t width) noexcept
{
    include(width);
    preferred = width;
}

void DrawnSize::include(int32_t width) noexcept
{
    if (smallest >= 0 && width < smallest)
        smallest = width;
    if (largest >= 0 && largest < width)
        largest = width;
}

void DrawnSize::fitPreferred() noexcept
{
    if (smallest >= 0 && preferred < smallest)
        preferred = smallest;
    else if (largest >= 0 && largest < preferred)
        preferred = largest;
}

void DrawnSize::merge(const DrawnSize& other) noexcept
{
    smallest = std::max(smallest, other.smallest);
    largest = std::max(largest, other.largest);
    preferred = std::max(preferred, other.preferred);
}

bool DrawnSize::accepts(int32_t width) const noexcept
{
    if (smallest >= 0 && width < smallest)
        return false;
    return largest < 0 || width <= largest;
}

int32_t DrawnSize::constrain(int32_t width) const noexcept
{
    if (smallest < 0)
    {
        if (largest < 0)
            return width;
        return width < 0 ? 0 : std::min(width, largest);
    }
    if (largest < 0 || width < smallest)
        return std::max(width, smallest);
    return std::min(width, largest);
}

int64_t DrawnSize::getNumWidths() const noexcept
{
    if (preferred <= 0)
        return 0;
    if (smallest < 0)
        return largest < 0 ? 1 : largest;
    if (largest >= 0)
        return int64_t { largest } - smallest + 1;
    // Every width from smallest up to the largest 32-bit one.
    return (int64_t { 1 } << 31) - smallest;
}

void DrawnSize::addTableColumn(juce::TableHeaderComponent& header, const juce::String& name, int columnId,
                               int propertyFlags) const
{
    const int flags = isVariable() ? propertyFlags : (propertyFlags & ~juce::TableHeaderComponent::resizable);
    // A column is at least one pixel wide (the header takes no narrower one), so a record with
    // nothing to draw gives a column of one pixel. -1 tells the header there is no limit.
    header.addColumn(name, columnId, std::max(preferred, 1), std::max(smallest, -1), std::max(largest, -1), flags, -1);
}
} // namespace slyde
