#pragma once

#include <juce_core/juce_core.h>

namespace machine
{
/** Something that holds bytes: one volume, or all watched volumes together. */
class PhysicalStorage
{
public:
    PhysicalStorage() = default;
    PhysicalStorage(const PhysicalStorage&) = default;
    PhysicalStorage& operator=(const PhysicalStorage&) = default;
    virtual ~PhysicalStorage() = default;

    /** Bytes the user can still write. */
    virtual juce::uint64 getAvailableBytes() const = 0;
    /** Capacity in bytes. */
    virtual juce::uint64 getTotalBytes() const = 0;

private:
    JUCE_LEAK_DETECTOR(PhysicalStorage)
};
} // namespace machine
