#pragma once

// The output side's test bench: a buffer pin to play into, connected to a receiver that records each
// delivery as the hexadecimal bytes of its messages ("90 38 05"), with the thread it came on.

#include "midi/chips/MidiEventChips.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace midi::test
{
inline std::string outputHex(const juce::MidiMessage& message)
{
    std::string text;
    for (int i = 0; i < message.getRawDataSize(); ++i)
    {
        char byte[4];
        std::snprintf(byte, sizeof(byte), i == 0 ? "%02X" : " %02X", message.getRawData()[i]);
        text += byte;
    }
    return text;
}

inline std::vector<std::string> outputHex(const juce::MidiBuffer& buffer)
{
    std::vector<std::string> texts;
    for (const auto metadata : buffer)
        texts.push_back(outputHex(metadata.getMessage()));
    return texts;
}

struct OutputBench
{
    struct BenchChip : mapping::Chip
    {
        void inputChanged(mapping::ChipPin*) override {}
    };
    struct Recorder : mapping::ChipPinListener
    {
        void pinTraversed(const mapping::ChipPin* pin) override
        {
            const auto messages = outputHex(static_cast<const MidiBufferPin*>(pin)->getBuffer());
            const std::lock_guard<std::mutex> l(lock);
            deliveries.push_back(messages);
            threads.push_back(std::this_thread::get_id());
        }
        std::mutex lock;
        std::vector<std::vector<std::string>> deliveries;
        std::vector<std::thread::id> threads;
    };

    OutputBench()
    {
        EXPECT_TRUE(pin->connect(received));
        received->addListener(&recorder);
    }
    ~OutputBench() { received->removeListener(&recorder); }

    /** Every message delivered so far, in order. */
    std::vector<std::string> messages()
    {
        const std::lock_guard<std::mutex> l(recorder.lock);
        std::vector<std::string> all;
        for (const auto& delivery : recorder.deliveries)
            all.insert(all.end(), delivery.begin(), delivery.end());
        return all;
    }
    size_t numDeliveries()
    {
        const std::lock_guard<std::mutex> l(recorder.lock);
        return recorder.deliveries.size();
    }
    /** Runs the message loop until the pending delivery has come, then returns and forgets all. */
    std::vector<std::string> take()
    {
        tarvelion::test::pump(10);
        auto all = messages();
        const std::lock_guard<std::mutex> l(recorder.lock);
        recorder.deliveries.clear();
        recorder.threads.clear();
        return all;
    }

    const core::Ref<mapping::Chip> sender { new BenchChip() }, receiver { new BenchChip() };
    MidiBufferPin* const pin = mapping::addOutput<MidiBufferPin>(*sender, "output");
    MidiBufferPin* const received = mapping::addInput<MidiBufferPin>(*receiver, "input");
    Recorder recorder;
};
} // namespace midi::test
