#pragma once

#include "foundation/machine/DisplayableTreeItem.h"
#include "foundation/machine/PhysicalStorage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace machine
{
/** One mounted volume, known by its mount point. It keeps nothing else: every query reads the
    mount table (and sysfs) afresh and answers 0, the empty text or false once the path is no
    longer mounted. Copies are cheap. */
class Volume : public PhysicalStorage, public DisplayableTreeItem
{
public:
    explicit Volume(const juce::File& mountPoint);
    explicit Volume(const juce::String& mountPath);
    Volume(const Volume&) = default;
    Volume& operator=(const Volume&) = default;
    ~Volume() override = default;

    /** Bytes free for unprivileged users (block size times available blocks). */
    juce::uint64 getAvailableBytes() const override;
    /** Block size times total blocks. */
    juce::uint64 getTotalBytes() const override;

    /** The mount point as the mount table gives it. */
    juce::String getName() const override;
    /** Where it is mounted from: the device node such as "/dev/sdb1", or "tmpfs". */
    juce::String getDescription() const override;
    /** Nothing to do: a volume caches nothing. */
    void refresh() override {}
    /** Adds an item with getMenuItemId (or, when the menu holds that id already, the next free
        positive id) and the text of getName. */
    void addToMenu(juce::PopupMenu& menu) const override;

    const juce::File& getPath() const noexcept { return path; }
    /** The 64-bit hash of the path text; two volumes are the same when their ids are equal. */
    juce::int64 getUniqueId() const;
    /** The unique id folded into a positive, non-zero menu item id. */
    int getMenuItemId() const;

    /** True for the root file system "/". */
    bool isTheBootVolume() const;
    /** The file-system type, for example "vfat" or "ext4". */
    juce::String getVolumeFormat() const;
    /** The device name without "/dev/" ("sdb1"); empty when the source is not a device node. */
    juce::String getBsdName() const;
    /** True when the block device is not read-only; false without a block device. */
    bool isWritable() const;
    /** True for a drive that can be ejected (removable media or USB). */
    bool isEjectable() const;
    /** True when the drive reports removable media or hangs off USB. */
    bool isRemovable() const;
    /** True when the file-system type contains "hfs". */
    bool isHfsVolume() const;
    bool isRemovableHfsVolume() const;
    /** Whether a new file could be written in the volume's folder; nothing is created. */
    bool hasWriteAccess() const;
    /** Unmounts the volume (and powers off a removable drive) through udisks; true when the
        unmount succeeded, false when it failed or udisks is not installed. Blocks. */
    bool eject() const;
    /** Writes a description of the volume to standard output. */
    void dump() const;

private:
    juce::File path;

    JUCE_LEAK_DETECTOR(Volume)
};
} // namespace machine
