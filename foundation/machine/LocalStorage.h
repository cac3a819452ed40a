#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/machine/PhysicalStorage.h"
#include "foundation/machine/Volume.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace machine
{
class LocalStorage;

/** Told of the volumes a LocalStorage watches. The list is valid only during the call. */
class LocalStorageListener
{
public:
    virtual ~LocalStorageListener() = default;

    /** The volumes that appeared. */
    virtual void localStorageAdded(const LocalStorage*, const juce::OwnedArray<Volume>&) {}
    /** The volumes that disappeared. */
    virtual void localStorageRemoved(const LocalStorage*, const juce::OwnedArray<Volume>&) {}
    /** All current volumes, after the list changed. */
    virtual void localStorageChanged(const LocalStorage*, const juce::OwnedArray<Volume>&) {}
    /** All current volumes, after their total free space changed. */
    virtual void localStorageAvailableSpaceChanged(const LocalStorage*, const juce::OwnedArray<Volume>&) {}

private:
    JUCE_LEAK_DETECTOR(LocalStorageListener)
};

/** The listeners of a LocalStorage. */
class LocalStorageNotifier : public core::Notifier<LocalStorage, LocalStorageListener>
{
public:
    LocalStorageNotifier() = default;

private:
    JUCE_LEAK_DETECTOR(LocalStorageNotifier)
};

/** Told on the watcher thread whenever the volume list or its free space changed. */
class VolumeObserver
{
public:
    virtual ~VolumeObserver() = default;
    virtual void volumeListChanged(const juce::OwnedArray<Volume>& volumes) = 0;

private:
    JUCE_LEAK_DETECTOR(VolumeObserver)
};

/** Watches the volumes mounted under the mount roots: a thread ("LocalStorage") reads the mount
    table every 500 ms and the listeners hear of additions, removals and free-space changes on
    the message thread. Listeners, the observer and the queries may be used from any thread.
    Lock order: listenersLock, then volumesLock; never the other way round. */
class LocalStorage : public juce::Thread, public juce::AsyncUpdater, public PhysicalStorage
{
public:
    /** The watcher's pace. */
    static constexpr int defaultPollMs = 500;

    /** Starts watching the desktop's mount roots at once. */
    LocalStorage();
    /** Starts watching, at once, the file systems mounted inside the given folders instead, reading
        the mount table every pollMs. */
    explicit LocalStorage(const juce::StringArray& mountRoots, int pollMs = defaultPollMs);
    /** Stops the thread (waiting up to 1 s) and cancels a pending delivery; nobody is told. */
    ~LocalStorage() override;

    /** Adds a listener, then tells it at once, on the caller's thread, of the volumes as the last
        delivery left them (added, changed, space changed). Changes still waiting to be delivered
        are left out: the coming delivery brings them. */
    void addListener(LocalStorageListener* listener);
    /** Removes a listener; during a delivery the removal takes effect when the delivery ends. */
    void removeListener(LocalStorageListener* listener);
    /** Sets (or clears with null) the observer and, when set, tells it the current list at once. */
    void setVolumeObserver(VolumeObserver* observer);

    /** Reads the mount table now and delivers any change at once on the caller's thread. */
    void refreshNow();
    /** How many times the watcher's thread has read the mount table: for a caller that waits for
        it to look again. */
    int getPollCount() const noexcept { return polls.load(); }
    /** Appends a copy of every current volume. */
    void getVolumes(juce::OwnedArray<Volume>& destination) const;
    int getNumVolumes() const;

    /** Sum over the current volumes. */
    juce::uint64 getAvailableBytes() const override;
    /** Sum over the current volumes. */
    juce::uint64 getTotalBytes() const override;

    /** Writes the number of volumes and the sums to standard output. */
    void dump() const;

    /** The process-wide watcher, or null; shutdown of the machine services deletes it. */
    static LocalStorage* getSharedInstance();
    /** Makes the watcher the process-wide one (it takes ownership; a previous one is deleted). */
    static void setSharedInstance(LocalStorage* storage);
    /** Deletes the process-wide watcher, if any. */
    static void deleteSharedInstance();

private:
    enum class Delivery
    {
        async,
        sync
    };

    void run() override;
    void handleAsyncUpdate() override;
    void update(Delivery delivery);
    void deliver();

    const juce::StringArray mountRoots;
    const int pollMs;
    std::atomic<int> polls { 0 };

    juce::CriticalSection volumesLock;         // guards the fields down to spaceChanged
    juce::Array<juce::int64> volumeKeys;       // unique ids of the current volumes, last first
    juce::OwnedArray<Volume> volumes;          // the current list, in mount order
    juce::OwnedArray<Volume> deliveredVolumes; // the list as the last delivery left it
    juce::OwnedArray<Volume> pendingAdded;     // appeared, not announced yet
    juce::OwnedArray<Volume> pendingRemoved;   // disappeared, not announced yet
    juce::uint64 lastAvailableBytes = 0;
    bool listChanged = false;
    bool spaceChanged = false;

    juce::CriticalSection listenersLock;      // guards the two below and every delivery
    VolumeObserver* volumeObserver = nullptr; // not owned
    LocalStorageNotifier listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LocalStorage)
};
} // namespace machine
