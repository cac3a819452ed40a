/*
 * Checks volumes, mount paths and memory figures against what the running Linux system reports
 * through df, /proc/meminfo and sysconf. Tests that need a tmpfs or a folder in /media create one
 * and skip when they cannot. Figures that other processes keep moving are compared within 256 MiB,
 * the others exactly. The tests for absent volumes, menu ids and the dump mount nothing and work
 * from paths alone.
 */
#include "foundation/machine/Memory.h"
#include "foundation/machine/Volume.h"
#include "foundation/machine/VolumePaths.h"
#include "platform/tests/TmpfsMount.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>
#include <unordered_map>

namespace
{
// Only builds the path and creates nothing. The process id keeps simultaneous runs apart, and the
// place under /media is what lets the mount count as a volume.
juce::File scratchMountPoint(const juce::String& name)
{
    return juce::File("/media").getChildFile("tarvelion-" + name + "-" + juce::String(::getpid()));
}

// Reads the kernel's figure, given in kB, as bytes. The number parser stops at the unit, so
// "MemAvailable: 2048 kB" gives 2048 * 1024 = 2097152. Without such a line the answer is 0.
juce::uint64 meminfoAvailable()
{
    juce::StringArray lines;
    juce::File("/proc/meminfo").readLines(lines);
    for (const auto& line : lines)
        if (line.startsWith("MemAvailable:"))
            return static_cast<juce::uint64>(line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue())
                   * 1024;
    return 0;
}
} // namespace

TEST(Volume, AMountedTmpfsAnswersFromTheMountTable)
{
    platform::test::TmpfsMount mount(scratchMountPoint("volume"), 8 * 1024 * 1024);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();
    const auto path = mount.getPath().getFullPathName();
    // Not a whole number of pages: with 4096-byte pages the file takes 74 of them, 303104 bytes.
    // Available and total therefore differ, and mixing them up would be noticed.
    juce::MemoryBlock block(300000, true);
    ASSERT_TRUE(mount.getPath().getChildFile("fill").replaceWithData(block.getData(), block.getSize()));

    const machine::Volume volume(mount.getPath());
    // Nothing but this test writes to the mount, so an exact comparison holds.
    EXPECT_EQ(static_cast<juce::int64>(volume.getAvailableBytes()), platform::test::dfBytes(path, "avail"));
    EXPECT_EQ(static_cast<juce::int64>(volume.getTotalBytes()), platform::test::dfBytes(path, "size"));
    EXPECT_EQ(volume.getName(), path);
    EXPECT_EQ(volume.getDescription(), "tmpfs");
    EXPECT_EQ(volume.getVolumeFormat(), "tmpfs");
    EXPECT_EQ(volume.getBsdName(), ""); // no device node behind a tmpfs
    // The id depends on the mount point's path and not on what is mounted there.
    EXPECT_EQ(volume.getUniqueId(), path.hashCode64());
    EXPECT_FALSE(volume.isTheBootVolume());
    EXPECT_FALSE(volume.isRemovable());
    EXPECT_FALSE(volume.isHfsVolume());
    // Write access has to be found out without leaving a probe file behind: the single child
    // counted next is "fill".
    EXPECT_TRUE(volume.hasWriteAccess());
    EXPECT_EQ(mount.getPath().getNumberOfChildFiles(juce::File::findFilesAndDirectories),
              1);                 // the test created nothing
    EXPECT_FALSE(volume.eject()); // not a block device: nothing udisks could eject

    juce::StringArray points;
    machine::getVolumeMountPoints(points);
    EXPECT_TRUE(points.contains(path));
    EXPECT_TRUE(machine::isOnMountedVolume(mount.getPath().getChildFile("fill")));
}

TEST(Volume, TheRootVolume)
{
    // Other processes write to the root file system all the time, so its free space is compared
    // loosely here (the tmpfs test compares exactly). The margin still tells blocks free to users
    // from blocks free to root, which differ by the reserved share of the disk.
    const machine::Volume root(juce::File("/"));
    EXPECT_TRUE(root.isTheBootVolume());
    const auto df = platform::test::dfBytes("/", "avail");
    // Guards the loose comparison below, which would also pass with 0 on both sides.
    ASSERT_GT(df, 0);
    EXPECT_NEAR(static_cast<double>(root.getAvailableBytes()), static_cast<double>(df), 256.0 * 1048576);
    // The total size does not move with use, so no margin is needed.
    EXPECT_EQ(static_cast<juce::int64>(root.getTotalBytes()), platform::test::dfBytes("/", "size"));
}

TEST(Volume, AVolumeThatIsNotMountedAnswersNothing)
{
    // Two ways of not being mounted: a path that does not exist, and an existing folder inside
    // another file system. The second must not answer with the figures of the file system around
    // it.
    const auto tmp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    for (const auto& path : { scratchMountPoint("absent"), tmp }) // tmp exists but is no mount point
    {
        // Names the path in a failure message, since both rounds fail on the same lines.
        SCOPED_TRACE(path.getFullPathName());
        const machine::Volume v(path);
        EXPECT_EQ(v.getAvailableBytes(), 0u);
        EXPECT_EQ(v.getTotalBytes(), 0u);
        EXPECT_EQ(v.getName(), "");
        EXPECT_EQ(v.getDescription(), "");
        EXPECT_EQ(v.getVolumeFormat(), "");
        EXPECT_EQ(v.getBsdName(), "");
        EXPECT_FALSE(v.isTheBootVolume());
        EXPECT_FALSE(v.isWritable());
        EXPECT_FALSE(v.isRemovable());
        EXPECT_FALSE(v.isEjectable());
        EXPECT_FALSE(v.eject());
    }
}

TEST(Volume, APointMountedTwiceIsOneVolumeShowingTheTopMount)
{
    platform::test::TmpfsMount mount(scratchMountPoint("stacked"), 1024 * 1024);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();
    // Covers the 1 MiB mount with a 3 MiB one at the same path. The mount table now lists the path
    // twice, but the points must hold it once and the size must be that of the later mount,
    // 3145728 bytes.
    ASSERT_TRUE(mount.mountAgain(3 * 1024 * 1024));
    const auto path = mount.getPath().getFullPathName();

    juce::StringArray points;
    machine::getVolumeMountPoints(points);
    EXPECT_EQ(std::count(points.begin(), points.end(), path), 1);
    EXPECT_EQ(machine::Volume(mount.getPath()).getTotalBytes(), 3u * 1024 * 1024);
    // Looks at every point on the machine, not only the one made here.
    for (const auto& p : points)
        EXPECT_TRUE(p.startsWith("/media/") || p.startsWith("/run/media/")) << p; // "/" and the rest never count
}

TEST(Volume, MenuItemIdsOfDifferentVolumesNeverCollide)
{
    // Plain narrowing keeps the low 32 bits of the id. Two Thue-Morse names of length 128 over
    // {a, b} have hashes that agree in their low 35 bits (an odd multiplier, 2^k-long blocks) but
    // not in all 64: different volumes that narrowing would merge.
    juce::String morse, complement;
    for (int i = 0; i < 128; ++i)
    {
        // The letter follows the parity of the set bits of i: 0 to 3 have 0, 1, 1 and 2, so morse
        // starts "abba" and complement "baab".
        const bool odd = juce::countNumberOfBits(static_cast<juce::uint32>(i)) % 2 == 1;
        morse << (odd ? "b" : "a");
        complement << (odd ? "a" : "b");
    }
    // Ids come from the path alone, so nothing has to be mounted.
    const machine::Volume lowA("/media/" + morse), lowB("/media/" + complement);
    // These two checks confirm the premise. If the low halves differed, or the whole ids were
    // equal, the pair would prove nothing about narrowing.
    ASSERT_EQ(static_cast<juce::uint32>(lowA.getUniqueId()), static_cast<juce::uint32>(lowB.getUniqueId()));
    ASSERT_NE(lowA.getUniqueId(), lowB.getUniqueId());

    // Folding all 64 bits into 31 still collides now and then; find such a pair (birthday odds).
    juce::Random random(42);
    std::unordered_map<int, juce::String> seen;
    juce::StringArray folded;
    // Stops at the first pair. With 2^31 possible ids a collision is expected after roughly 58000
    // paths, so a million tries leave ample room. The fixed seed makes each run take the same
    // paths.
    for (int i = 0; i < 1000000 && folded.isEmpty(); ++i)
    {
        const auto path = "/media/" + juce::String::toHexString(random.nextInt64());
        // try_emplace leaves an existing entry alone, so on a collision the iterator still points
        // to the earlier path with this id.
        if (auto [it, fresh] = seen.try_emplace(machine::Volume(path).getMenuItemId(), path); !fresh)
            folded.addArray({ it->second, path });
    }
    ASSERT_EQ(folded.size(), 2);

    juce::PopupMenu menu;
    // The folded pair shares one getMenuItemId, so addToMenu has to give the second of them a
    // different id in the same menu.
    for (const auto& path :
         { lowA.getPath().getFullPathName(), lowB.getPath().getFullPathName(), folded[0], folded[1] })
        machine::Volume(path).addToMenu(menu);
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        // A JUCE menu returns 0 when it is dismissed without a choice, so no item may use it.
        EXPECT_GT(it.getItem().itemID, 0);
        EXPECT_FALSE(ids.contains(it.getItem().itemID)) << it.getItem().itemID;
        ids.add(it.getItem().itemID);
    }
    // Makes sure that all four items were visited and none was left out of the checks above.
    EXPECT_EQ(ids.size(), 4);
}

TEST(Volume, Dump)
{
    // Capturing has to start before dump writes, and fetching the text ends it.
    testing::internal::CaptureStdout();
    machine::Volume(scratchMountPoint("absent")).dump();
    const auto out = testing::internal::GetCapturedStdout();
    // The heading uses the last part of the path, while the name field stays empty because nothing
    // is mounted there.
    const auto name = scratchMountPoint("absent").getFileName();
    const auto id = juce::String(scratchMountPoint("absent").getFullPathName().hashCode64());
    EXPECT_EQ(
        out,
        ("Drive " + name + "\n\tname = \n\tdescription = \n\tavailableBytes = 0\n\ttotalBytes = 0\n\tuniqueId = " + id
         + "\n\tisTheBootVolume = No\n\tisWritable = No\n\tisRemovable = No\n\tvolumeFormat = \n\tisEjectable = No\n")
            .toStdString());
}

TEST(VolumePaths, MountRootsStandForTheVolumesFolder)
{
    // A mount root itself is not on a volume, and a folder called media deeper in a path does not
    // count.
    const std::vector<std::pair<const char*, bool>> cases {
        { "/media/stick/track.wav", true },
        { "/run/media/root/stick/a", true },
        { "/media", false },
        { "/home/user/media/a", false },
        { "/", false },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(machine::isOnMountedVolume(juce::File(path)), expected) << path;

    const auto name = "tarvelion-name-" + juce::String(::getpid());
    EXPECT_FALSE(machine::volumeExists(name));
    // A name without a volume still gets a path, placed under /media.
    EXPECT_EQ(machine::getVolumePath(name), "/media/" + name);
    const auto folder = juce::File("/media").getChildFile(name);
    // The checks above need no folder, so they run even where /media cannot be written to.
    if (!folder.createDirectory())
        GTEST_SKIP() << "cannot create a folder in /media";
    // An ordinary folder is enough here; nothing is mounted on it.
    EXPECT_TRUE(machine::volumeExists(name));
    EXPECT_EQ(machine::getVolumePath(name), folder.getFullPathName());
    folder.deleteFile();
}

TEST(Memory, Figures)
{
    const auto physical = machine::getPhysicalMemorySize();
    EXPECT_GT(physical, 0u);
    // The size is rounded down to whole MiB. The two bounds below say the same of the exact
    // figure: 1000.5 MiB must be reported as 1000 MiB.
    EXPECT_EQ(physical % 1048576, 0u);
    const auto exact =
        static_cast<juce::uint64>(::sysconf(_SC_PHYS_PAGES)) * static_cast<juce::uint64>(::sysconf(_SC_PAGE_SIZE));
    EXPECT_LE(physical, exact);
    EXPECT_GT(physical + 1048576, exact);

    // The free figure moves while we read it: compare within 256 MiB.
    const auto reserved = machine::getSystemReservedMemory();
    EXPECT_LT(reserved, physical);
    // Subtracts as signed numbers, so a difference below zero would not wrap to a huge one.
    const auto expected = static_cast<juce::int64>(physical) - static_cast<juce::int64>(meminfoAvailable());
    EXPECT_NEAR(static_cast<double>(reserved), static_cast<double>(expected), 256.0 * 1048576);

    // All bits set stands for no limit.
    EXPECT_EQ(machine::getMaxProcessMemory(), ~static_cast<juce::uint64>(0));
}
