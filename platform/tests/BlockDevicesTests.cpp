#include "platform/volumes/BlockDevices.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// A small copy of sysfs: /sys/class/block entries are links into the device tree, and a
// partition's folder lies inside its drive's.
class FakeSysfs
{
public:
    FakeSysfs() { root.createDirectory(); }
    ~FakeSysfs() { root.deleteRecursively(); }

    /** Adds a block device at the device-tree path (relative to the root) with its attributes. */
    void addDevice(const juce::String& treePath, const juce::StringPairArray& attributes)
    {
        const auto folder = root.getChildFile(treePath);
        folder.createDirectory();
        for (const auto& key : attributes.getAllKeys())
            folder.getChildFile(key).replaceWithText(attributes[key] + "\n");
        const auto link = classBlock().getChildFile(folder.getFileName());
        classBlock().createDirectory();
        ASSERT_EQ(::symlink(folder.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    }

    juce::File classBlock() const { return root.getChildFile("class/block"); }

private:
    juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("fake-sysfs-" + juce::String(::getpid()), "", false);
};

juce::StringPairArray attrs(std::initializer_list<std::pair<const char*, const char*>> list)
{
    juce::StringPairArray a;
    for (const auto& [k, v] : list)
        a.set(k, v);
    return a;
}
} // namespace

TEST(BlockDevices, ReadsDriveAndPartitionProperties)
{
    FakeSysfs sys;
    const juce::String usbDisk = "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
    sys.addDevice(usbDisk, attrs({ { "removable", "0" }, { "ro", "0" } }));
    sys.addDevice(usbDisk + "/sdb1", attrs({ { "partition", "1" }, { "ro", "1" } }));
    sys.addDevice("devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sr0",
                  attrs({ { "removable", "1" }, { "ro", "0" } }));
    sys.addDevice("devices/pci0000:00/0000:00:02.0/nvme/nvme0/nvme0n1", attrs({ { "removable", "0" }, { "ro", "0" } }));
    sys.addDevice("devices/pci0000:00/0000:00:02.0/nvme/nvme0/nvme0n1/nvme0n1p2",
                  attrs({ { "partition", "2" }, { "ro", "0" } }));

    struct Case
    {
        const char* node;
        bool found, writable, removable, usb;
        const char* drive;
    };
    const Case cases[] {
        { "/dev/sdb1", true, false, false, true, "/dev/sdb" }, // read-only partition of a USB disk
        { "/dev/sdb", true, true, false, true, "/dev/sdb" },
        { "/dev/sr0", true, true, true, false, "/dev/sr0" }, // removable media, not USB
        { "/dev/nvme0n1p2", true, true, false, false, "/dev/nvme0n1" },
        { "/dev/sdz9", false, false, false, false, "" }, // unknown to sysfs
        { "tmpfs", false, false, false, false, "" },     // not a device node
        { "server:/export", false, false, false, false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        platform::BlockDeviceProperties p;
        p.writable = true; // must be reset on failure
        EXPECT_EQ(platform::readBlockDeviceProperties(c.node, p, sys.classBlock().getFullPathName()), c.found);
        EXPECT_EQ(p.writable, c.writable);
        EXPECT_EQ(p.removable, c.removable);
        EXPECT_EQ(p.usb, c.usb);
        EXPECT_EQ(p.driveNode, c.drive);
    }
}

TEST(BlockDevices, RealRootDevice)
{
    // The root file system's device, when it is a block device this system's sysfs knows.
    juce::StringArray lines;
    juce::File("/proc/self/mounts").readLines(lines);
    juce::String device;
    for (const auto& line : lines)
    {
        juce::StringArray f;
        f.addTokens(line, " ", "");
        if (f.size() > 2 && f[1] == "/" && f[0].startsWith("/dev/"))
            device = f[0];
    }
    platform::BlockDeviceProperties p;
    if (device.isEmpty() || !platform::readBlockDeviceProperties(device, p))
        GTEST_SKIP() << "the root file system has no block device in sysfs";
    EXPECT_TRUE(p.writable);
    EXPECT_TRUE(p.driveNode.startsWith("/dev/"));
}
