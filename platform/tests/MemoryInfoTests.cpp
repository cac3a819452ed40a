/*
 * Compares the memory figures with the system's own page count and with meminfo texts written to a
 * temporary file, where the expected result is in bytes and 0 stands for no usable figure.
 */
#include "platform/memory/MemoryInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(MemoryInfo, PhysicalMemoryIsTheSystemsPageCount)
{
    const auto expected =
        static_cast<juce::uint64>(::sysconf(_SC_PHYS_PAGES)) * static_cast<juce::uint64>(::sysconf(_SC_PAGE_SIZE));
    EXPECT_EQ(platform::getPhysicalMemoryBytes(), expected);
    EXPECT_GT(expected, 0u);
}

TEST(MemoryInfo, AvailableMemoryFromMeminfo)
{
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("meminfo-" + juce::String(::getpid()), "", false);
    struct Case
    {
        const char* what;
        const char* text;
        juce::uint64 expected;
    };
    // A kB figure is multiplied by 1024, while one without a unit is taken as bytes: 4096 stays
    // 4096. MemFree counts only where there is no MemAvailable line.
    const Case cases[] {
        { "MemAvailable wins", "MemTotal:       16000000 kB\nMemFree:         1000 kB\nMemAvailable:    8000000 kB\n",
          8000000ull * 1024 },
        { "older kernels: MemFree", "MemTotal:       16000000 kB\nMemFree:         1000 kB\n", 1000ull * 1024 },
        { "no unit", "MemAvailable:    4096\n", 4096 },
        { "garbage", "MemAvailable:    lots kB\n", 0 },
        { "empty", "", 0 },
    };
    for (const auto& c : cases)
    {
        file.replaceWithText(c.text);
        EXPECT_EQ(platform::getAvailableMemoryBytes(file), c.expected) << c.what;
    }
    file.deleteFile();
    // The file is gone by now: a missing one gives 0 too.
    EXPECT_EQ(platform::getAvailableMemoryBytes(file), 0u);
    EXPECT_GT(platform::getAvailableMemoryBytes(), 0u); // the real /proc/meminfo
}
