/*
 * Reports installed memory from sysconf and available memory from the kernel's meminfo text,
 * asking afresh on each call.
 */
#include "platform/memory/MemoryInfo.h"

#include <unistd.h>

namespace platform
{
juce::uint64 getPhysicalMemoryBytes()
{
    const auto pages = ::sysconf(_SC_PHYS_PAGES);
    const auto pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widened before multiplying: 1048576 pages of 4096 bytes would overflow a 32-bit long.
    return static_cast<juce::uint64>(pages) * static_cast<juce::uint64>(pageSize);
}

juce::uint64 getAvailableMemoryBytes(const juce::File& meminfo)
{
    juce::StringArray lines;
    meminfo.readLines(lines);

    // Lines read "MemAvailable:   12345678 kB".
    auto field = [&lines](const char* name) -> juce::int64 {
        for (const auto& line : lines)
            if (line.upToFirstOccurrenceOf(":", false, false).trim() == name)
            {
                const auto value = line.fromFirstOccurrenceOf(":", false, false).trim();
                const auto number = value.upToFirstOccurrenceOf(" ", false, false);
                if (number.isEmpty() || !number.containsOnly("0123456789"))
                    return -1;
                const auto unit = value.fromFirstOccurrenceOf(" ", false, false).trim();
                // 12345678 kB gives 12345678 * 1024 = 12641974272 bytes; a number with another
                // unit or none is taken as bytes.
                return number.getLargeIntValue() * (unit == "kB" ? 1024 : 1);
            }
        return -1;
    };
    auto bytes = field("MemAvailable");
    // -1 marks a missing or malformed field, so a real MemAvailable of 0 does not fall back to
    // MemFree.
    if (bytes < 0)
        bytes = field("MemFree");
    return bytes < 0 ? 0 : static_cast<juce::uint64>(bytes);
}
} // namespace platform
