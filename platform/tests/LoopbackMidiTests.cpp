/*
 * Drives a MIDI backend that works inside the process: the tests add named ports, open devices on
 * them and watch what passes through. Input goes from inject through the backend's delivery thread
 * to the callbacks of started devices, so a test calls waitUntilDelivered before it reads what a
 * receiver recorded. Output is read back with getCaptured, either right after sending or once the
 * background thread has reached the messages' times.
 */
#include "platform/midi/LoopbackMidi.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace
{
using platform::midi::LoopbackBackend;

// Records what a device hands over. The callback runs on the backend's delivery thread while the
// test reads from its own, so bytes goes through the lock; sources and threads are read directly,
// which relies on waitUntilDelivered having returned with nothing further injected.
struct LoopbackReceiver : platform::midi::InputCallback
{
    void handleIncomingMidiMessage(platform::midi::InputDevice* source, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> l(lock);
        // Byte 1 of a note-on is the note number, so loopbackNote(7) is recorded as 7.
        bytes.push_back(message.getRawData()[1]);
        sources.push_back(source);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<int> received() const
    {
        const std::lock_guard<std::mutex> l(lock);
        return bytes;
    }

    mutable std::mutex lock;
    std::vector<int> bytes;
    std::vector<platform::midi::InputDevice*> sources;
    std::vector<std::thread::id> threads;
};

juce::MidiMessage loopbackNote(int note) { return juce::MidiMessage::noteOn(1, note, (juce::uint8) 100); }

juce::StringArray loopbackNames(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const auto& device : devices)
        names.add(device.name + "@" + device.identifier);
    return names;
}
} // namespace

TEST(LoopbackMidi, InjectedMessagesReachStartedDevicesInOrderFromTheDeliveryThread)
{
    LoopbackBackend backend;
    const auto keys = backend.addInput("Keys", 24);
    backend.addInput("Pads", 28, 1);
    EXPECT_EQ(loopbackNames(backend.getAvailableInputs()), juce::StringArray({ "Keys@24-0", "Pads@28-1" }));
    EXPECT_EQ(backend.openInput("99-0", nullptr), nullptr) << "not listed";

    LoopbackReceiver first, second;
    auto a = backend.openInput(keys, &first);
    auto b = backend.openInput(keys, &second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getDeviceInfo().identifier, "24-0");
    a->start();
    backend.inject("Keys", loopbackNote(1)); // b is not started: only a hears it
    ASSERT_TRUE(backend.waitUntilDelivered());
    b->start();
    std::thread injector([&] {
        for (int note = 2; note <= 50; ++note)
            backend.inject("Keys", loopbackNote(note));
        backend.inject("Pads", loopbackNote(99)); // no device of Pads is open
    });
    tarvelion::test::ThreadJoiner joinInjector(injector);
    injector.join();
    ASSERT_TRUE(backend.waitUntilDelivered());
    EXPECT_EQ(backend.getNumStartedInputs("Keys"), 2);

    std::vector<int> all, late;
    for (int note = 1; note <= 50; ++note)
        all.push_back(note);
    // b was started after note 1 had been delivered, so it expects 2 to 50, which is 49 notes.
    late.assign(all.begin() + 1, all.end());
    EXPECT_EQ(first.received(), all);
    EXPECT_EQ(second.received(), late);
    EXPECT_EQ(first.sources.front(), a.get());
    for (const auto& id : first.threads)
        EXPECT_EQ(id, backend.getDeliveryThreadId());

    // Stopped, unplugged: nothing more arrives, also after a device of the name comes back.
    a->stop();
    backend.inject("Keys", loopbackNote(60));
    ASSERT_TRUE(backend.waitUntilDelivered());
    EXPECT_EQ(first.received().size(), 50u);
    // The 49 notes from before plus note 60, for which only b was still started.
    EXPECT_EQ(second.received().size(), 50u);
    backend.unplug("Keys");
    EXPECT_EQ(loopbackNames(backend.getAvailableInputs()), juce::StringArray({ "Pads@28-1" }));
    backend.addInput("Keys", 24);
    // The new port has the old name and number, but b was opened on the one that was unplugged and
    // must stay silent.
    backend.inject("Keys", loopbackNote(61));
    ASSERT_TRUE(backend.waitUntilDelivered());
    EXPECT_EQ(second.received().size(), 50u);
    a.reset();
    b.reset();
    EXPECT_EQ(backend.getNumOpenInputs("Keys"), 0);
}

TEST(LoopbackMidi, OutputsSendAtOnceOrInTheBackgroundAtTheirTimes)
{
    LoopbackBackend backend;
    const auto id = backend.addOutput("Lights", 30);
    EXPECT_EQ(loopbackNames(backend.getAvailableOutputs()), juce::StringArray({ "Lights@30-0" }));
    auto output = backend.openOutput(id);
    ASSERT_NE(output, nullptr);

    juce::MidiBuffer now;
    now.addEvent(loopbackNote(1), 0);
    now.addEvent(loopbackNote(2), 0);
    output->sendBlockOfMessagesNow(now);
    ASSERT_EQ(backend.getCaptured("Lights").size(), 2u);

    output->startBackgroundThread();
    EXPECT_TRUE(output->isBackgroundThreadRunning());
    juce::MidiBuffer later;
    later.addEvent(loopbackNote(5), 4410); // 100 ms at 44.1 kHz
    // Added after note 5 but due earlier: MidiBuffer keeps events sorted by sample position, and
    // those at the same position in the order added, so 3, 4, 5 go out.
    later.addEvent(loopbackNote(3), 0);
    later.addEvent(loopbackNote(4), 0);
    const double start = juce::Time::getMillisecondCounterHiRes();
    output->sendBlockOfMessages(later, start, 44100.0);
    EXPECT_TRUE(output->hasPendingMessages());
    // Gives up after 500 sleeps of 2 ms, about a second, so a stuck queue fails the checks below
    // rather than hanging the test.
    for (int i = 0; i < 500 && output->hasPendingMessages(); ++i)
        juce::Thread::sleep(2);
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - start, 99.0) << "the last one waited for its time";
    std::vector<int> notes;
    for (const auto& message : backend.getCaptured("Lights"))
        notes.push_back(message.getNoteNumber());
    EXPECT_EQ(notes, (std::vector<int> { 1, 2, 3, 4, 5 }));

    // Discarding: what waits never goes out.
    juce::MidiBuffer far;
    far.addEvent(loopbackNote(9), 0);
    output->sendBlockOfMessages(far, juce::Time::getMillisecondCounterHiRes() + 60000.0, 44100.0);
    EXPECT_TRUE(output->hasPendingMessages());
    output->clearAllPendingMessages();
    EXPECT_FALSE(output->hasPendingMessages());
    output->stopBackgroundThread();
    EXPECT_EQ(backend.getCaptured("Lights").size(), 5u);
}
