#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Installed physical memory in bytes (sysconf pages times page size); 0 when unknown. */
juce::uint64 getPhysicalMemoryBytes();

/** Memory that user processes can still get without swapping, in bytes: "MemAvailable" of the
    meminfo file (normally /proc/meminfo), or "MemFree" on kernels without it; 0 when unreadable. */
juce::uint64 getAvailableMemoryBytes(const juce::File& meminfo = juce::File("/proc/meminfo"));
} // namespace platform
