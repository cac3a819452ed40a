/*
 * Checks the mount table and file system space against real tmpfs mounts made under /media, with
 * df as the second opinion on sizes. A test that cannot mount is skipped with the reason, so a
 * machine without that right reports skips, not failures. The failure and path-prefix tests need
 * no mount.
 */
#include "platform/tests/TmpfsMount.h"
#include "platform/volumes/MountTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
juce::File scratchMountPoint(const juce::String& name)
{
    return juce::File("/media").getChildFile("tarvelion " + name + " " + juce::String(::getpid()));
}

// Takes the last match, not the first, since mounts stacked on one path are listed in mount order
// and the last is the one on top. The result points into table, so the caller must keep the vector
// alive; null means no such path.
const platform::MountEntry* lastEntryAt(const std::vector<platform::MountEntry>& table, const juce::String& path)
{
    const platform::MountEntry* found = nullptr;
    for (const auto& e : table)
        if (e.mountPath == path)
            found = &e;
    return found;
}
} // namespace

TEST(MountTable, ListsATmpfsWithItsDecodedPathAndSpaceAsDfSees)
{
    // The mount point holds spaces, which the kernel's table escapes as \040.
    platform::test::TmpfsMount mount(scratchMountPoint("table"), 4 * 1024 * 1024);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();
    const auto path = mount.getPath().getFullPathName();

    const auto table = platform::readMountTable();
    const auto* entry = lastEntryAt(table, path);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fileSystemType, "tmpfs");
    EXPECT_EQ(entry->mountedFrom, "tmpfs");

    // Fill part of it so that free and total differ.
    juce::MemoryBlock block(100000, true);
    ASSERT_TRUE(mount.getPath().getChildFile("fill").replaceWithData(block.getData(), block.getSize()));
    platform::FileSystemSpace space;
    ASSERT_TRUE(platform::readFileSystemSpace(path, space));
    EXPECT_EQ(static_cast<juce::int64>(space.blockSize * space.availableBlocks),
              platform::test::dfBytes(path, "avail"));
    EXPECT_EQ(static_cast<juce::int64>(space.blockSize * space.totalBlocks), platform::test::dfBytes(path, "size"));
    EXPECT_LT(space.availableBlocks, space.totalBlocks);
}

TEST(MountTable, StackedMountsAreListedInMountOrder)
{
    platform::test::TmpfsMount mount(scratchMountPoint("stack"), 1024 * 1024);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();
    ASSERT_TRUE(mount.mountAgain(2 * 1024 * 1024));
    const auto path = mount.getPath().getFullPathName();

    int count = 0;
    for (const auto& e : platform::readMountTable())
        count += e.mountPath == path ? 1 : 0;
    EXPECT_EQ(count, 2);
    // statvfs sees the mount on top.
    platform::FileSystemSpace space;
    ASSERT_TRUE(platform::readFileSystemSpace(path, space));
    // 2 MiB is the size of the second mount; the covered first one would give 1 MiB.
    EXPECT_EQ(space.blockSize * space.totalBlocks, 2u * 1024 * 1024);
}

TEST(MountTable, FailedStatvfsLeavesZero)
{
    // Starts from nonzero values so that the zeros below can only come from the failed call.
    platform::FileSystemSpace space { 1, 2, 3 };
    EXPECT_FALSE(platform::readFileSystemSpace("/no/such/mount/point", space));
    EXPECT_EQ(space.blockSize, 0u);
    EXPECT_EQ(space.totalBlocks, 0u);
    EXPECT_FALSE(platform::readFileSystemSpace({}, space));
}

TEST(MountTable, MountRoots)
{
    // The path has to lie below a root: /media itself does not count, with or without the slash,
    // /mediax shows that a shared prefix is not enough, and /home/media that the root must be at
    // the start.
    const std::vector<std::pair<const char*, bool>> cases {
        { "/media/stick", true },
        { "/media/user/stick", true },
        { "/run/media/user/stick", true },
        { "/media", false },
        { "/media/", false },
        { "/run/media", false },
        { "/mediax/stick", false },
        { "/", false },
        { "/mnt/stick", false },
        { "/home/media/stick", false },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(platform::isUnderMountRoot(path), expected) << path;
}
