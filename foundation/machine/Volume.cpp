#include "foundation/machine/Volume.h"

#include "foundation/machine/VolumePaths.h"
#include "platform/volumes/BlockDevices.h"
#include "platform/volumes/VolumeEject.h"

#include <iostream>
#include <optional>

namespace machine
{
namespace
{
std::optional<MountEntry> findMountEntry(const juce::File& path)
{
    // A point mounted over more than once shows its last mount: that is the one statvfs and
    // every file access see.
    const auto text = path.getFullPathName();
    std::optional<MountEntry> found;
    for (auto& entry : getMountedFileSystems())
        if (entry.mountPath == text)
            found = std::move(entry);
    return found;
}

std::optional<platform::BlockDeviceProperties> findBlockDevice(const juce::File& path)
{
    const auto entry = findMountEntry(path);
    platform::BlockDeviceProperties properties;
    if (!entry || !platform::readBlockDeviceProperties(entry->mountedFrom, properties))
        return std::nullopt;
    return properties;
}

const char* yesNo(bool b) { return b ? "Yes" : "No"; }
} // namespace

Volume::Volume(const juce::File& mountPoint) : path(mountPoint) {}

Volume::Volume(const juce::String& mountPath) : path(mountPath) {}

juce::uint64 Volume::getAvailableBytes() const
{
    platform::FileSystemSpace space;
    if (!findMountEntry(path) || !platform::readFileSystemSpace(path.getFullPathName(), space))
        return 0;
    return space.blockSize * space.availableBlocks;
}

juce::uint64 Volume::getTotalBytes() const
{
    platform::FileSystemSpace space;
    if (!findMountEntry(path) || !platform::readFileSystemSpace(path.getFullPathName(), space))
        return 0;
    return space.blockSize * space.totalBlocks;
}

juce::String Volume::getName() const
{
    const auto entry = findMountEntry(path);
    return entry ? entry->mountPath : juce::String();
}

juce::String Volume::getDescription() const
{
    const auto entry = findMountEntry(path);
    return entry ? entry->mountedFrom : juce::String();
}

juce::int64 Volume::getUniqueId() const { return path.getFullPathName().hashCode64(); }

int Volume::getMenuItemId() const
{
    // Plain narrowing would keep only the low 32 bits: it can give 0 (no item), negative ids,
    // and equal ids for volumes that differ only in the high half. Fold both halves in instead.
    const auto id = static_cast<juce::uint64>(getUniqueId());
    const auto folded = static_cast<int>((id ^ (id >> 31) ^ (id >> 62)) & 0x7fffffff);
    return folded != 0 ? folded : 1;
}

void Volume::addToMenu(juce::PopupMenu& menu) const
{
    // Two volumes may still fold to the same id; the later one takes the next free id, so a
    // choice from the menu never stands for two volumes.
    juce::Array<int> taken;
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        taken.add(it.getItem().itemID);
    auto itemId = getMenuItemId();
    while (taken.contains(itemId))
        itemId = itemId == 0x7fffffff ? 1 : itemId + 1;
    menu.addItem(itemId, getName(), true, false);
}

bool Volume::isTheBootVolume() const
{
    const auto entry = findMountEntry(path);
    return entry && entry->mountPath == "/";
}

juce::String Volume::getVolumeFormat() const
{
    const auto entry = findMountEntry(path);
    return entry ? entry->fileSystemType : juce::String();
}

juce::String Volume::getBsdName() const
{
    const auto entry = findMountEntry(path);
    if (!entry || !entry->mountedFrom.startsWith("/dev/"))
        return {};
    return entry->mountedFrom.substring(5);
}

bool Volume::isWritable() const
{
    const auto device = findBlockDevice(path);
    return device && device->writable;
}

bool Volume::isEjectable() const
{
    const auto device = findBlockDevice(path);
    return device && (device->removable || device->usb);
}

bool Volume::isRemovable() const
{
    const auto device = findBlockDevice(path);
    return device && (device->removable || device->usb);
}

bool Volume::isHfsVolume() const { return getVolumeFormat().contains("hfs"); }

bool Volume::isRemovableHfsVolume() const { return isRemovable() && isHfsVolume(); }

bool Volume::hasWriteAccess() const
{
    return path.getNonexistentChildFile("DeviceWritabilityTest", {}, true).hasWriteAccess();
}

bool Volume::eject() const
{
    const auto entry = findMountEntry(path);
    return entry && platform::ejectMountedDevice(entry->mountedFrom);
}

void Volume::dump() const
{
    juce::String text;
    text << "Drive " << path.getFileName() << "\n\tname = " << getName() << "\n\tdescription = " << getDescription()
         << "\n\tavailableBytes = " << juce::String(getAvailableBytes())
         << "\n\ttotalBytes = " << juce::String(getTotalBytes()) << "\n\tuniqueId = " << juce::String(getUniqueId())
         << "\n\tisTheBootVolume = " << yesNo(isTheBootVolume()) << "\n\tisWritable = " << yesNo(isWritable())
         << "\n\tisRemovable = " << yesNo(isRemovable()) << "\n\tvolumeFormat = " << getVolumeFormat()
         << "\n\tisEjectable = " << yesNo(isEjectable());
    // Narrow UTF-8 output: a wide write would switch stdout's orientation on glibc and silence
    // every later narrow write of the process.
    std::cout << text.toRawUTF8() << std::endl;
}
} // namespace machine
