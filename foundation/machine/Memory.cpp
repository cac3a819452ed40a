#include "foundation/machine/Memory.h"

#include "platform/memory/MemoryInfo.h"

namespace machine
{
juce::uint64 getPhysicalMemorySize()
{
    constexpr juce::uint64 mebibyte = 1048576;
    return platform::getPhysicalMemoryBytes() / mebibyte * mebibyte;
}

juce::uint64 getSystemReservedMemory()
{
    const auto physical = getPhysicalMemorySize();
    const auto available = platform::getAvailableMemoryBytes();
    // Never wrap round: a free figure above the rounded physical size means nothing is reserved.
    return available >= physical ? 0 : physical - available;
}

juce::uint64 getMaxProcessMemory() { return ~static_cast<juce::uint64>(0); }
} // namespace machine
