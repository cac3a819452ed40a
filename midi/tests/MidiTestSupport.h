#pragma once

// The MIDI tests' devices: a loopback backend in place of the system's for the whole test, and the
// process-wide inputs ended after it.

#include "midi/MidiInputs.h"
#include "platform/midi/LoopbackMidi.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace miditest
{
class LoopbackTest : public ::testing::Test
{
protected:
    LoopbackTest() { platform::midi::setBackend(&backend); }
    ~LoopbackTest() override
    {
        midi::MidiInputs::deleteInstance();
        platform::midi::setBackend(nullptr);
    }

    midi::MidiInputs& inputs() { return midi::MidiInputs::getInstance(); }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::midi::LoopbackBackend backend;
};

/** Records the events routed to it, with the thread each came on. */
struct RecordingConsumer : midi::MidiInCallback
{
    explicit RecordingConsumer(bool ignoreSystem = true) : ignoreSystem(ignoreSystem) {}

    void handleMidiEvent(platform::midi::InputDevice*, const midi::MidiEvent& event) override
    {
        const std::lock_guard<std::mutex> l(lock);
        events.push_back(event);
        threads.push_back(std::this_thread::get_id());
    }
    bool ignoresSystemMessages() const override { return ignoreSystem; }

    std::vector<midi::MidiEvent> received() const
    {
        const std::lock_guard<std::mutex> l(lock);
        return events;
    }
    /** First status byte of each event received. */
    std::vector<int> statuses() const
    {
        std::vector<int> bytes;
        for (const auto& event : received())
            bytes.push_back(event.getMessage().getRawData()[0]);
        return bytes;
    }

    const bool ignoreSystem;
    mutable std::mutex lock;
    std::vector<midi::MidiEvent> events;
    std::vector<std::thread::id> threads;
};

inline juce::MidiMessage cc(int channel, int number, int value)
{
    return juce::MidiMessage::controllerEvent(channel, number, value);
}
} // namespace miditest
