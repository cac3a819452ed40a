#pragma once

#include <juce_core/juce_core.h>

namespace machine
{
/** Installed physical memory in bytes, in whole MiB; 0 when the system does not report it. */
juce::uint64 getPhysicalMemorySize();

/** Physical memory minus what user processes can still get (the kernel's "MemAvailable", taken
    as 0 when unreadable), in bytes; 0 when that figure is not below the physical size. */
juce::uint64 getSystemReservedMemory();

/** The memory limit of the process: all bits set, no limit. */
juce::uint64 getMaxProcessMemory();
} // namespace machine
