#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** What sysfs tells about the block device behind a mount. */
struct BlockDeviceProperties
{
    bool writable = false;  // the device (or partition) is not read-only
    bool removable = false; // the drive reports removable media
    bool usb = false;       // the drive hangs off a USB bus
    juce::String driveNode; // the whole drive, for example "/dev/sdb" for "/dev/sdb1"
};

/** Reads the properties of a device node ("/dev/sdb1", "/dev/mapper/x" and links under /dev
    are resolved first) from sysClassBlock (normally "/sys/class/block"). False when the source
    is not a device node or sysfs has no such block device. */
bool readBlockDeviceProperties(const juce::String& deviceNode, BlockDeviceProperties& properties,
                               const juce::String& sysClassBlock = "/sys/class/block");
} // namespace platform
