#include "foundation/machine/LocalStorage.h"

#include "foundation/machine/VolumePaths.h"

#include <iostream>

namespace machine
{
namespace
{
juce::CriticalSection sharedInstanceLock;
LocalStorage* sharedInstance = nullptr;

using AddedNotification = core::UnaryNotification<LocalStorage, LocalStorageListener, const juce::OwnedArray<Volume>&,
                                                  &LocalStorageListener::localStorageAdded>;
using RemovedNotification = core::UnaryNotification<LocalStorage, LocalStorageListener, const juce::OwnedArray<Volume>&,
                                                    &LocalStorageListener::localStorageRemoved>;
using ChangedNotification = core::UnaryNotification<LocalStorage, LocalStorageListener, const juce::OwnedArray<Volume>&,
                                                    &LocalStorageListener::localStorageChanged>;
using SpaceNotification = core::UnaryNotification<LocalStorage, LocalStorageListener, const juce::OwnedArray<Volume>&,
                                                  &LocalStorageListener::localStorageAvailableSpaceChanged>;

void appendCopies(juce::OwnedArray<Volume>& destination, const juce::OwnedArray<Volume>& source)
{
    for (const auto* v : source)
        destination.add(new Volume(*v));
}

bool containsId(const juce::OwnedArray<Volume>& list, juce::int64 id)
{
    for (const auto* v : list)
        if (v->getUniqueId() == id)
            return true;
    return false;
}
} // namespace

LocalStorage::LocalStorage() : LocalStorage(platform::getMountRoots()) {}

LocalStorage::LocalStorage(const juce::StringArray& roots, int pollInterval)
    : juce::Thread("LocalStorage"), // 15-byte limit of Linux thread names
      mountRoots(roots), pollMs(pollInterval)
{
    startThread(juce::Thread::Priority::background);
}

LocalStorage::~LocalStorage()
{
    stopThread(1000);
    cancelPendingUpdate();
    const juce::ScopedLock sl(sharedInstanceLock);
    if (sharedInstance == this)
        sharedInstance = nullptr;
}

void LocalStorage::addListener(LocalStorageListener* listener)
{
    // Under listenersLock, as a delivery: none can come between the list it is told now and the
    // changes it hears next.
    const juce::ScopedLock sl(listenersLock);
    listeners.addListener(listener);
    juce::OwnedArray<Volume> snapshot;
    {
        const juce::ScopedLock vl(volumesLock);
        appendCopies(snapshot, deliveredVolumes);
    }
    listener->localStorageAdded(this, snapshot);
    listener->localStorageChanged(this, snapshot);
    listener->localStorageAvailableSpaceChanged(this, snapshot);
}

void LocalStorage::removeListener(LocalStorageListener* listener)
{
    const juce::ScopedLock sl(listenersLock);
    listeners.removeListener(listener);
}

void LocalStorage::setVolumeObserver(VolumeObserver* observer)
{
    const juce::ScopedLock sl(listenersLock);
    volumeObserver = observer;
    if (volumeObserver != nullptr)
    {
        const juce::ScopedLock vl(volumesLock);
        volumeObserver->volumeListChanged(volumes);
    }
}

void LocalStorage::refreshNow() { update(Delivery::sync); }

void LocalStorage::getVolumes(juce::OwnedArray<Volume>& destination) const
{
    const juce::ScopedLock sl(volumesLock);
    appendCopies(destination, volumes);
}

int LocalStorage::getNumVolumes() const
{
    const juce::ScopedLock sl(volumesLock);
    return volumes.size();
}

juce::uint64 LocalStorage::getAvailableBytes() const
{
    const juce::ScopedLock sl(volumesLock);
    juce::uint64 sum = 0;
    for (const auto* v : volumes)
        sum += v->getAvailableBytes();
    return sum;
}

juce::uint64 LocalStorage::getTotalBytes() const
{
    const juce::ScopedLock sl(volumesLock);
    juce::uint64 sum = 0;
    for (const auto* v : volumes)
        sum += v->getTotalBytes();
    return sum;
}

void LocalStorage::dump() const
{
    juce::String text;
    text << "numVolumes = " << getNumVolumes() << "\n\ttotalBytes = " << juce::String(getTotalBytes())
         << "\n\tavailableBytes = " << juce::String(getAvailableBytes());
    std::cout << text.toRawUTF8() << std::endl; // narrow on purpose, see Volume::dump
}

LocalStorage* LocalStorage::getSharedInstance()
{
    const juce::ScopedLock sl(sharedInstanceLock);
    return sharedInstance;
}

void LocalStorage::setSharedInstance(LocalStorage* storage)
{
    const juce::ScopedLock sl(sharedInstanceLock);
    if (sharedInstance == storage)
        return;
    delete sharedInstance; // its destructor takes the (re-entrant) lock again
    sharedInstance = storage;
}

void LocalStorage::deleteSharedInstance()
{
    const juce::ScopedLock sl(sharedInstanceLock);
    auto* storage = sharedInstance;
    sharedInstance = nullptr;
    delete storage;
}

void LocalStorage::run()
{
    // wait() rather than sleep() so that stopThread ends the pause at once.
    while (!threadShouldExit())
    {
        update(Delivery::async);
        ++polls;
        wait(pollMs);
    }
}

void LocalStorage::update(Delivery delivery)
{
    // Reading the table can take a while on a busy system: do it before taking any lock.
    juce::StringArray mountPoints;
    getVolumeMountPoints(mountPoints, mountRoots);

    bool listChange = false;
    bool spaceChange = false;
    {
        const juce::ScopedLock sl(volumesLock);
        juce::OwnedArray<Volume> previousVolumes;
        previousVolumes.swapWith(volumes);
        for (const auto& point : mountPoints)
            volumes.add(new Volume(juce::File(point)));

        for (const auto* v : volumes)
            if (const auto id = v->getUniqueId(); id != 0 && !containsId(previousVolumes, id))
                pendingAdded.add(new Volume(*v));
        for (const auto* v : previousVolumes)
            if (const auto id = v->getUniqueId(); id != 0 && !containsId(volumes, id))
                pendingRemoved.add(new Volume(*v));

        juce::Array<juce::int64> keys;
        for (int i = volumes.size(); --i >= 0;)
            keys.add(volumes[i]->getUniqueId());
        if (keys != volumeKeys)
        {
            volumeKeys.swapWith(keys);
            listChange = true;
        }

        if (const auto available = getAvailableBytes(); available != lastAvailableBytes)
        {
            lastAvailableBytes = available;
            spaceChange = true;
        }

        // Recorded with the lists they belong to: a delivery that starts once the observer has
        // been told (or any time before the trigger below) brings the whole change, and none is
        // left over for a second one.
        listChanged = listChanged || listChange;
        spaceChanged = spaceChanged || spaceChange;
    }
    if (!listChange && !spaceChange)
        return;

    {
        const juce::ScopedLock sl(listenersLock);
        if (volumeObserver != nullptr)
        {
            const juce::ScopedLock vl(volumesLock);
            volumeObserver->volumeListChanged(volumes);
        }
    }

    if (delivery == Delivery::async)
        triggerAsyncUpdate();
    else
        deliver();
}

void LocalStorage::handleAsyncUpdate() { deliver(); }

void LocalStorage::deliver()
{
    const juce::ScopedLock sl(listenersLock);
    juce::OwnedArray<Volume> current, added, removed;
    bool announceList = false;
    bool announceSpace = false;
    {
        const juce::ScopedLock vl(volumesLock);
        appendCopies(current, volumes);
        deliveredVolumes.clear();
        appendCopies(deliveredVolumes, volumes);
        added.swapWith(pendingAdded);
        removed.swapWith(pendingRemoved);
        announceList = std::exchange(listChanged, false);
        announceSpace = std::exchange(spaceChanged, false);
    }

    if (announceList)
        listeners.notify(this, ChangedNotification(current));
    if (!added.isEmpty())
        listeners.notify(this, AddedNotification(added));
    if (!removed.isEmpty())
        listeners.notify(this, RemovedNotification(removed));
    if (announceSpace)
        listeners.notify(this, SpaceNotification(current));
}
} // namespace machine
