#include "foundation/machine/LocalStorage.h"
#include "foundation/machine/MachineServices.h"
#include "platform/tests/TmpfsMount.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <memory>
#include <unistd.h>

namespace
{
using tarvelion::test::pumpUntil;

juce::StringArray threadNames()
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(juce::File("/proc/self/task"), false, "*", juce::File::findDirectories))
        names.add(entry.getFile().getChildFile("comm").loadFileAsString().trim());
    return names;
}

juce::String names(const juce::OwnedArray<machine::Volume>& volumes, const juce::String& prefix)
{
    juce::StringArray list;
    for (const auto* v : volumes)
        if (v->getPath().getFullPathName().startsWith(prefix))
            list.add(v->getPath().getFileName());
    return list.joinIntoString(",");
}

// Writes one line per callback, naming only the volumes of this test (the machine may have others).
struct StorageRecorder : machine::LocalStorageListener
{
    explicit StorageRecorder(juce::String p) : prefix(std::move(p)) {}

    void localStorageAdded(const machine::LocalStorage*, const juce::OwnedArray<machine::Volume>& v) override
    {
        log("added", v);
    }
    void localStorageRemoved(const machine::LocalStorage*, const juce::OwnedArray<machine::Volume>& v) override
    {
        log("removed", v);
    }
    void localStorageChanged(const machine::LocalStorage*, const juce::OwnedArray<machine::Volume>& v) override
    {
        log("changed", v);
    }
    void localStorageAvailableSpaceChanged(const machine::LocalStorage*,
                                           const juce::OwnedArray<machine::Volume>& v) override
    {
        log("space", v);
    }

    void log(const char* what, const juce::OwnedArray<machine::Volume>& v)
    {
        const juce::ScopedLock sl(lock);
        events.add(juce::String(what) + " " + names(v, prefix));
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread = true;
    }
    juce::StringArray take()
    {
        const juce::ScopedLock sl(lock);
        auto e = events;
        events.clear();
        return e;
    }
    bool saw(const juce::String& event)
    {
        const juce::ScopedLock sl(lock);
        return events.contains(event);
    }

    juce::String prefix;
    juce::CriticalSection lock;
    juce::StringArray events;
    bool offMessageThread = false;
};

// Signals whenever the watcher thread reports a list in which the volume's presence matches.
struct Observer : machine::VolumeObserver
{
    Observer(juce::String p) : path(std::move(p)) {}
    void volumeListChanged(const juce::OwnedArray<machine::Volume>& volumes) override
    {
        bool present = false;
        for (const auto* v : volumes)
            present = present || v->getPath().getFullPathName() == path;
        onWatcherThread = onWatcherThread && !juce::MessageManager::getInstance()->isThisTheMessageThread();
        (present ? appeared : vanished).signal();
    }
    juce::String path;
    juce::WaitableEvent appeared, vanished;
    std::atomic<bool> onWatcherThread { true };
};

// A pace of the watcher quicker than the program's, so the tests meet each change soon.
constexpr int quickPollMs = 20;

/** Runs the message loop until what was posted to it so far has run: the watcher's deliveries
    triggered until now among it. */
bool deliveredSoFar()
{
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    juce::MessageManager::callAsync([ran] { ran->store(true); });
    return pumpUntil([&] { return ran->load(); });
}

/** Events as one line ("added a | space a"): a failed comparison shows them. */
juce::String joined(const juce::StringArray& events) { return events.joinIntoString(" | "); }

juce::StringArray lines(std::initializer_list<const char*> list)
{
    juce::StringArray a;
    for (auto* l : list)
        a.add(l);
    return a;
}
} // namespace

// The watchers under test look inside a folder of the test's own (as a desktop's /media/<user>),
// so the volumes that other test processes mount, fill and unmount meanwhile never reach them.
class LocalStorage : public testing::Test
{
protected:
    LocalStorage() { root.createDirectory(); }
    ~LocalStorage() override { root.deleteFile(); }

    juce::File scratchMountPoint(const juce::String& name) const { return root.getChildFile(name); }
    juce::StringArray roots() const { return { root.getFullPathName() }; }

    const juce::File root { "/media/tarvelion-watch-" + juce::String(::getpid()) };
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(LocalStorage, MountsAndFreeSpaceReachListenersOnTheMessageThread)
{
    const auto point = scratchMountPoint("a");
    const auto name = point.getFileName();
    machine::LocalStorage storage(roots(), quickPollMs);
    // The thread names itself once it runs; Linux keeps 15 bytes of a name.
    EXPECT_TRUE(pumpUntil([] { return threadNames().contains("LocalStorage"); }, 2000));
    StorageRecorder recorder(point.getFullPathName());
    storage.addListener(&recorder);
    EXPECT_EQ(joined(recorder.take()), joined(lines({ "added ", "changed ", "space " }))); // at once, on this thread

    platform::test::TmpfsMount mount(point, 4 * 1024 * 1024);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();
    ASSERT_TRUE(pumpUntil([&] { return recorder.saw("space " + name); }));
    EXPECT_EQ(joined(recorder.take()), joined(juce::StringArray("changed " + name, "added " + name, "space " + name)));

    // A change of free space alone.
    juce::MemoryBlock block(50000, true);
    ASSERT_TRUE(point.getChildFile("fill").replaceWithData(block.getData(), block.getSize()));
    ASSERT_TRUE(pumpUntil([&] { return recorder.saw("space " + name); }));
    // The write may span two polls: the watcher looks twice more, and what it found is delivered.
    const int from = storage.getPollCount();
    ASSERT_TRUE(tarvelion::test::pollUntil([&] { return storage.getPollCount() >= from + 2; }, 10000));
    ASSERT_TRUE(deliveredSoFar());
    const auto events = recorder.take();
    EXPECT_FALSE(events.isEmpty());
    for (const auto& e : events)
        EXPECT_EQ(e, "space " + name);

    ASSERT_TRUE(mount.unmount());
    ASSERT_TRUE(pumpUntil([&] { return recorder.saw("removed " + name); }));
    EXPECT_EQ(joined(recorder.take()), joined(juce::StringArray("changed ", "removed " + name, "space ")));
    EXPECT_FALSE(recorder.offMessageThread);
    storage.removeListener(&recorder);
}

TEST_F(LocalStorage, WhatHappensBetweenTwoDeliveriesArrivesInOne)
{
    const auto point = scratchMountPoint("b");
    const auto name = point.getFileName();
    machine::LocalStorage storage(roots(), quickPollMs);
    Observer observer(point.getFullPathName());
    storage.setVolumeObserver(&observer); // told at once: not there yet
    ASSERT_TRUE(observer.vanished.wait(0));
    observer.onWatcherThread = true; // that first call came from this thread; the rest must not

    // The message loop does not run until the end: every update waits for one delivery.
    platform::test::TmpfsMount mount(point, 4 * 1024 * 1024);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();
    ASSERT_TRUE(observer.appeared.wait(5000));

    // A listener added now gets the list as it was; the new volume follows with the delivery.
    StorageRecorder recorder(point.getFullPathName());
    storage.addListener(&recorder);
    EXPECT_EQ(joined(recorder.take()), joined(lines({ "added ", "changed ", "space " })));

    ASSERT_TRUE(mount.unmount());
    ASSERT_TRUE(observer.vanished.wait(5000));
    ASSERT_TRUE(pumpUntil([&] { return recorder.saw("space "); }));
    EXPECT_EQ(joined(recorder.take()),
              joined(juce::StringArray("changed ", "added " + name, "removed " + name, "space ")));
    EXPECT_TRUE(observer.onWatcherThread);
    storage.setVolumeObserver(nullptr);
    storage.removeListener(&recorder);
}

TEST_F(LocalStorage, AListenerAddedWhileADeliveryWaitsHearsTheListAsLastDelivered)
{
    const auto point = scratchMountPoint("d");
    const auto name = point.getFileName();
    // The watcher looks again a few times while a delivery waits.
    machine::LocalStorage storage(roots(), quickPollMs);
    // Until the watcher has read the mount table three times more, without running the message loop.
    const auto pollsAgain = [&storage] {
        const int from = storage.getPollCount();
        return tarvelion::test::pollUntil([&] { return storage.getPollCount() >= from + 3; }, 10000);
    };
    Observer observer(point.getFullPathName());
    storage.setVolumeObserver(&observer);
    ASSERT_TRUE(observer.vanished.wait(0));

    // The watcher polls on, finding nothing new, while the message loop does not run.
    platform::test::TmpfsMount mount(point, 1024 * 1024);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();
    ASSERT_TRUE(observer.appeared.wait(5000));
    ASSERT_TRUE(pollsAgain());
    StorageRecorder early(point.getFullPathName());
    storage.addListener(&early);
    EXPECT_EQ(joined(early.take()), joined(lines({ "added ", "changed ", "space " })));
    ASSERT_TRUE(pumpUntil([&] { return early.saw("space " + name); }));
    EXPECT_EQ(joined(early.take()), joined(juce::StringArray("changed " + name, "added " + name, "space " + name)));

    // A volume that vanished is still there for a listener until the delivery removes it.
    ASSERT_TRUE(mount.unmount());
    ASSERT_TRUE(observer.vanished.wait(5000));
    ASSERT_TRUE(pollsAgain());
    StorageRecorder late(point.getFullPathName());
    storage.addListener(&late);
    EXPECT_EQ(joined(late.take()), joined(juce::StringArray("added " + name, "changed " + name, "space " + name)));
    ASSERT_TRUE(pumpUntil([&] { return late.saw("space "); }));
    EXPECT_EQ(joined(late.take()), joined(juce::StringArray("changed ", "removed " + name, "space ")));
    EXPECT_EQ(joined(early.take()), joined(juce::StringArray("changed ", "removed " + name, "space ")));
    storage.setVolumeObserver(nullptr);
    storage.removeListener(&late);
    storage.removeListener(&early);
}

TEST_F(LocalStorage, RefreshNowDeliversOnTheCallersThread)
{
    const auto point = scratchMountPoint("c");
    const auto name = point.getFileName();
    machine::LocalStorage storage(roots());
    storage.stopThread(1000); // no polling behind our back
    StorageRecorder recorder(point.getFullPathName());
    storage.addListener(&recorder);
    recorder.take();

    platform::test::TmpfsMount mount(point, 2 * 1024 * 1024);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();
    storage.refreshNow();
    EXPECT_EQ(joined(recorder.take()), joined(juce::StringArray("changed " + name, "added " + name, "space " + name)));
    storage.refreshNow();
    EXPECT_TRUE(recorder.take().isEmpty()); // nothing changed

    juce::OwnedArray<machine::Volume> volumes;
    storage.getVolumes(volumes);
    EXPECT_EQ(volumes.size(), storage.getNumVolumes());
    EXPECT_EQ(names(volumes, point.getFullPathName()), name);
    EXPECT_GE(storage.getTotalBytes(), 2u * 1024 * 1024);
    EXPECT_GE(storage.getAvailableBytes(), machine::Volume(point).getAvailableBytes());
    storage.removeListener(&recorder);
}

TEST_F(LocalStorage, TheSharedWatcherEndsWithTheMachineServices)
{
    auto* storage = new machine::LocalStorage();
    machine::LocalStorage::setSharedInstance(storage);
    EXPECT_EQ(machine::LocalStorage::getSharedInstance(), storage);
    machine::shutdown();
    EXPECT_EQ(machine::LocalStorage::getSharedInstance(), nullptr);
    // stopThread returns once the loop has ended; the system thread leaves /proc a moment later.
    EXPECT_TRUE(pumpUntil([] { return !threadNames().contains("LocalStorage"); }, 2000));

    // A watcher deleted by its owner clears the shared pointer itself.
    storage = new machine::LocalStorage();
    machine::LocalStorage::setSharedInstance(storage);
    delete storage;
    EXPECT_EQ(machine::LocalStorage::getSharedInstance(), nullptr);
}
