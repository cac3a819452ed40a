/*
 * Reads the mounts and free space from the system and tests whether paths lie below the
 * removable-media folders.
 */
#include "platform/volumes/MountTable.h"

#include <mntent.h>
#include <sys/statvfs.h>

namespace platform
{
std::vector<MountEntry> readMountTable()
{
    std::vector<MountEntry> entries;
    FILE* table = ::setmntent("/proc/self/mounts", "r");
    if (table == nullptr)
        return entries;

    // getmntent_r decodes the octal escapes of the table (a space in a mount path is "\040").
    struct mntent entry
    {
    };
    char buffer[8192];
    // The strings point into the buffer, which the next call overwrites, so each is copied into
    // the entry at once.
    while (::getmntent_r(table, &entry, buffer, sizeof buffer) != nullptr)
        entries.push_back({ juce::String::fromUTF8(entry.mnt_dir), juce::String::fromUTF8(entry.mnt_fsname),
                            juce::String::fromUTF8(entry.mnt_type) });
    ::endmntent(table);
    return entries;
}

bool readFileSystemSpace(const juce::String& mountPath, FileSystemSpace& space)
{
    space = {};
    struct statvfs info
    {
    };
    if (mountPath.isEmpty() || ::statvfs(mountPath.toRawUTF8(), &info) != 0)
        return false;
    // Block counts are in f_frsize units, so bytes are blockSize times blocks; f_bsize stands in
    // when that is zero.
    space.blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    space.availableBlocks = info.f_bavail;
    space.totalBlocks = info.f_blocks;
    return true;
}

const juce::StringArray& getMountRoots()
{
    static const juce::StringArray roots { "/media", "/run/media" };
    return roots;
}

bool isUnderMountRoot(const juce::String& path) { return isUnderMountRoot(path, getMountRoots()); }

bool isUnderMountRoot(const juce::String& path, const juce::StringArray& roots)
{
    // With root "/media", "/media/stick" passes, but "/media", "/media/" and "/mediafiles/a" fail:
    // the slash and the extra length are both needed.
    for (const auto& root : roots)
        if (path.startsWith(root + "/") && path.length() > root.length() + 1)
            return true;
    return false;
}
} // namespace platform
