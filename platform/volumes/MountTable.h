#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace platform
{
/** One line of the kernel's mount table. */
struct MountEntry
{
    juce::String mountPath;      // where it is mounted, for example "/media/stick"
    juce::String mountedFrom;    // the source: a device node such as "/dev/sdb1", or "tmpfs"
    juce::String fileSystemType; // for example "vfat", "ext4", "tmpfs"
};

/** Sizes of a mounted file system, as statvfs reports them. */
struct FileSystemSpace
{
    juce::uint64 blockSize = 0;       // fundamental block size in bytes (f_frsize)
    juce::uint64 availableBlocks = 0; // free blocks available to unprivileged users
    juce::uint64 totalBlocks = 0;
};

/** The mount table of this process (/proc/self/mounts), in the kernel's order: a file system
    mounted later over the same point comes later. Empty when the table cannot be read. */
std::vector<MountEntry> readMountTable();

/** statvfs of a mounted path; false (and space left zero) when the call fails. */
bool readFileSystemSpace(const juce::String& mountPath, FileSystemSpace& space);

/** The folders under which the desktop mounts removable and external volumes: "/media" and
    "/run/media" (udisks mounts at /media/<user>/<label> or /run/media/<user>/<label>). */
const juce::StringArray& getMountRoots();

/** True when the path lies strictly inside one of the mount roots. */
bool isUnderMountRoot(const juce::String& path);
/** True when the path lies strictly inside one of the given folders. */
bool isUnderMountRoot(const juce::String& path, const juce::StringArray& roots);
} // namespace platform
