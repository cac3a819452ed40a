/*
 * Lists the mounted volumes and turns volume names into folders. The listing filters the mount
 * table by the mount roots, while the name lookups only test a fixed list of candidate folders for
 * existence and never read the table.
 */
#include "foundation/machine/VolumePaths.h"

namespace machine
{
namespace
{
juce::StringArray volumeFolderCandidates(const juce::String& name)
{
    const auto user = juce::SystemStats::getLogonName();
    juce::StringArray candidates;
    // Without a logon name only the two shared folders remain as candidates.
    if (user.isNotEmpty())
    {
        candidates.add("/run/media/" + user + "/" + name);
        candidates.add("/media/" + user + "/" + name);
    }
    candidates.add("/media/" + name);
    candidates.add("/run/media/" + name);
    return candidates;
}
} // namespace

std::vector<MountEntry> getMountedFileSystems() { return platform::readMountTable(); }

void getVolumeMountPoints(juce::StringArray& mountPoints)
{
    getVolumeMountPoints(mountPoints, platform::getMountRoots());
}

void getVolumeMountPoints(juce::StringArray& mountPoints, const juce::StringArray& mountRoots)
{
    // Holds this call's mount points only, so entries the caller already had in the list are
    // neither removed nor compared.
    juce::StringArray seen;
    for (const auto& entry : getMountedFileSystems())
        if (platform::isUnderMountRoot(entry.mountPath, mountRoots) && !seen.contains(entry.mountPath))
        {
            seen.add(entry.mountPath);
            mountPoints.add(juce::File(entry.mountPath).getFullPathName());
        }
}

bool isOnMountedVolume(const juce::File& file)
{
    // Compares paths only; a mount root itself does not count as its own child.
    for (const auto& root : platform::getMountRoots())
        if (file.isAChildOf(juce::File(root)))
            return true;
    return false;
}

bool volumeExists(const juce::String& name)
{
    for (const auto& candidate : volumeFolderCandidates(name))
        if (juce::File(candidate).exists())
            return true;
    return false;
}

juce::String getVolumePath(const juce::String& name)
{
    for (const auto& candidate : volumeFolderCandidates(name))
        if (juce::File(candidate).exists())
            return candidate;
    // This fallback did not exist a moment ago, so a caller that needs a real folder must check.
    return "/media/" + name;
}
} // namespace machine
