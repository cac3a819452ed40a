/*
 * Turns a device node into a kernel block name, follows its sysfs entry to the real device folder
 * and reads the properties from there and from the parent drive.
 */
#include "platform/volumes/BlockDevices.h"

#include <climits>
#include <cstdlib>

namespace platform
{
namespace
{
juce::String resolvedPath(const juce::String& path)
{
    char resolved[PATH_MAX];
    // A path that cannot be resolved is returned unchanged, leaving the caller's later checks to
    // reject it.
    if (::realpath(path.toRawUTF8(), resolved) == nullptr)
        return path;
    return juce::String::fromUTF8(resolved);
}

juce::String readAttribute(const juce::String& folder, const char* name)
{
    // A missing attribute reads as empty and so matches neither "0" nor "1"; trim drops the
    // trailing newline.
    return juce::File(folder).getChildFile(name).loadFileAsString().trim();
}

bool liesOnUsbBus(const juce::String& sysfsPath)
{
    // A USB drive's sysfs path runs through its host controller's "usbN" bus folder.
    juce::StringArray parts;
    parts.addTokens(sysfsPath, "/", "");
    // "usb2" matches, while "usb" and "usbmisc" do not.
    for (const auto& part : parts)
        if (part.startsWith("usb") && part.length() > 3 && part.substring(3).containsOnly("0123456789"))
            return true;
    return false;
}
} // namespace

bool readBlockDeviceProperties(const juce::String& deviceNode, BlockDeviceProperties& properties,
                               const juce::String& sysClassBlock)
{
    // Reset first, so a false return never leaves values from an earlier call.
    properties = {};
    if (!deviceNode.startsWith("/dev/"))
        return false;
    const auto name = resolvedPath(deviceNode).fromLastOccurrenceOf("/", false, false);
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const auto entry = sysClassBlock + "/" + name;
    if (!juce::File(entry).isDirectory())
        return false;

    // The class entry is a link; only its target shows the parent drive and the bus.
    const auto device = resolvedPath(entry);
    // A partition's folder sits inside its drive's folder; the drive carries "removable".
    const auto drive = juce::File(device).getChildFile("partition").existsAsFile()
                           ? juce::File(device).getParentDirectory().getFullPathName()
                           : device;
    properties.writable = readAttribute(device, "ro") == "0";
    properties.removable = readAttribute(drive, "removable") == "1";
    properties.usb = liesOnUsbBus(drive);
    properties.driveNode = "/dev/" + drive.fromLastOccurrenceOf("/", false, false);
    return true;
}
} // namespace platform
