#pragma once

#include "platform/volumes/MountTable.h"

#include <juce_core/juce_core.h>
#include <vector>

// On Linux the desktop mounts external volumes under /media and /run/media; those mount roots
// take the place of a single volumes folder everywhere below.

namespace machine
{
using MountEntry = platform::MountEntry;

/** The mount table, read afresh, in mount order. */
std::vector<MountEntry> getMountedFileSystems();

/** Appends the mount point of every mounted file system under a mount root, in mount order. A
    point mounted over more than once is listed once. */
void getVolumeMountPoints(juce::StringArray& mountPoints);
/** The same for the file systems mounted anywhere inside one of the given folders. */
void getVolumeMountPoints(juce::StringArray& mountPoints, const juce::StringArray& mountRoots);

/** True when the file lies anywhere under a mount root. */
bool isOnMountedVolume(const juce::File& file);

/** True when a volume folder of that name exists (see getVolumePath for where it is looked for). */
bool volumeExists(const juce::String& name);

/** The folder of the volume named name: the first existing one of /run/media/<user>/<name>,
    /media/<user>/<name>, /media/<name> and /run/media/<name>; "/media/<name>" when none exists. */
juce::String getVolumePath(const juce::String& name);
} // namespace machine
