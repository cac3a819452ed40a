/*
 * Calls the driver's device callbacks by hand, in the order a device would: a start notice, then
 * blocks of raw channel pointers. The processor doubles its input and notes the length of each
 * call, so the output shows the channel routing and the lengths show how a device block was split.
 * The last test moves the callback to a second thread while this one swaps processors.
 */
#include "engine/audio/VirtualAudioIO.h"
#include "engine/tests/TestAudioIODevice.h"
#include "qorv/processors/QorvAudioProcessor.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tarvelion_engine
{
namespace
{
// Doubles what it is given and records its sub-blocks; a block before any prepare is counted.
struct DoublingProcessor : qorv::QorvAudioProcessor
{
    // The reserve lets processBlock note up to 64 lengths without allocating, which the allocation
    // check around a block relies on.
    DoublingProcessor() : qorv::QorvAudioProcessor("Doubling", 2, 2) { sizes.reserve(64); }

    void prepareToPlay(double rate, int block) override
    {
        preparedRate = rate;
        preparedBlock = block;
        // Stored after the two plain fields, so a thread that loads true here also sees the rate
        // and block size.
        prepared.store(true);
    }
    void releaseResources() override { ++releases; }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Counted rather than asserted, so the audio thread only touches an atomic and the test
        // thread judges the total later.
        if (!prepared.load())
            unprepared.fetch_add(1);
        if (recordSizes)
            sizes.push_back(buffer.getNumSamples());
        buffer.applyGain(2.0f);
    }

    std::atomic<bool> prepared { false };
    std::atomic<int> unprepared { 0 };
    double preparedRate = 0.0;
    int preparedBlock = 0, releases = 0;
    // Turned off where the number of blocks is open-ended, since sizes would outgrow its reserve
    // and allocate in the callback.
    bool recordSizes = true;
    std::vector<int> sizes;
};

// Owns the samples and the pointer arrays the callback takes. A test may null a pointer and still
// read that channel's samples through in or out. A copy's pointers would still refer to the
// original's samples.
struct DriverBlock
{
    // Outputs start at 9, a value the driver does not produce here, so an untouched channel
    // differs from a silenced or processed one.
    explicit DriverBlock(int n, int inputs = 2, int outputs = 2)
        : in((size_t) inputs, std::vector<float>((size_t) n)),
          out((size_t) outputs, std::vector<float>((size_t) n, 9.0f))
    {
        // Each channel is a ramp with its own slope: frame 100 is 0.1 in channel 0 and 0.2 in
        // channel 1, so swapped channels or shifted frames show up.
        for (size_t c = 0; c < in.size(); ++c)
            for (int i = 0; i < n; ++i)
                in[c][(size_t) i] = (float) (c + 1) * 0.001f * (float) i;
        for (auto& channel : in)
            inPointers.push_back(channel.data());
        for (auto& channel : out)
            outPointers.push_back(channel.data());
    }
    // The frame count comes from the first output's storage, so at least one output is needed, but
    // its pointer may be null.
    void run(VirtualAudioIO& driver)
    {
        driver.audioDeviceIOCallbackWithContext(inPointers.data(), (int) inPointers.size(), outPointers.data(),
                                                (int) outPointers.size(), (int) out[0].size(), {});
    }
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
};

// At 44100 Hz the expected calls take 256 frames while 512 or more remain, then the rest at once:
// 1000 leaves 744, then 488, which goes whole.
TEST(VirtualAudioIO, SplitsDeviceBlocksBySampleRate)
{
    struct Case
    {
        double rate;
        int block;
        std::vector<int> calls;
    };
    const Case cases[] = {
        { 44100.0, 512, { 256, 256 } }, { 44100.0, 1000, { 256, 256, 488 } },
        { 44100.0, 256, { 256 } },      { 44100.0, 700, { 256, 444 } },
        { 48000.0, 128, { 128 } },      { 96000.0, 2048, { 512, 512, 512, 512 } },
        { 22050.0, 300, { 300 } },
    };
    for (const auto& c : cases)
    {
        test::TestAudioIODevice device(c.rate, c.block);
        DoublingProcessor processor;
        VirtualAudioIO driver(2, 2);
        // Set before the start notice, so the rate checked below can only have arrived through
        // that notice.
        driver.setProcessor(&processor);
        driver.audioDeviceAboutToStart(&device);
        EXPECT_EQ(processor.preparedRate, c.rate);
        DriverBlock block(c.block);
        {
            // Covers the callback alone, as the expectations below may allocate.
            tarvelion::test::ScopedAudioThreadCheck check("driver block");
            block.run(driver);
        }
        EXPECT_EQ(processor.sizes, c.calls) << c.rate << " Hz, " << c.block;
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.block; ++i)
                ASSERT_FLOAT_EQ(block.out[ch][(size_t) i], 2.0f * block.in[ch][(size_t) i]) << c.block << " " << i;
    }
}

TEST(VirtualAudioIO, CopiesOnlyWhatItHasAndSkipsNullChannels)
{
    test::TestAudioIODevice device(48000.0, 256);
    DoublingProcessor processor;
    VirtualAudioIO driver(2, 2);
    driver.setProcessor(&processor);
    driver.audioDeviceAboutToStart(&device);

    // Four device inputs, the first null: the driver takes the next two. Three outputs, the middle
    // null: the first gets channel 0, the last channel 1.
    DriverBlock block(256, 4, 3);
    block.inPointers[0] = nullptr;
    block.outPointers[1] = nullptr;
    block.run(driver);
    // Input 1 at frame 100 is 0.2, so output 0 must be 0.4; input 2 is 0.3, so output 2 must be
    // 0.6.
    EXPECT_FLOAT_EQ(block.out[0][100], 2.0f * block.in[1][100]);
    EXPECT_FLOAT_EQ(block.out[2][100], 2.0f * block.in[2][100]);
    EXPECT_EQ(block.out[1][100], 9.0f); // untouched

    DriverBlock wide(256, 2, 4); // outputs beyond the driver's two are silenced
    wide.run(driver);
    EXPECT_EQ(wide.out[3][5], 0.0f);

    // Without a processor the driver must still overwrite the outputs, or the 9s would be heard.
    driver.setProcessor(nullptr);
    DriverBlock silent(256);
    silent.outPointers[0] = nullptr;
    silent.run(driver);
    EXPECT_EQ(silent.out[1][10], 0.0f);
    EXPECT_EQ(silent.out[0][10], 9.0f);
}

TEST(VirtualAudioIO, PreparesAProcessorSetWhileRunningAndOneSetWhileStoppedAtStart)
{
    test::TestAudioIODevice device(44100.0, 1024);
    DoublingProcessor early, late;
    VirtualAudioIO driver(2, 2);
    driver.setProcessor(&early);
    // While stopped there is no rate or block size to prepare with, so setting a processor must
    // not prepare it.
    EXPECT_FALSE(early.prepared.load());
    driver.audioDeviceAboutToStart(&device);
    EXPECT_EQ(early.preparedBlock, 512); // min(device block, threshold)

    driver.setProcessor(&late);
    EXPECT_TRUE(late.prepared.load());
    EXPECT_EQ(late.preparedBlock, 512);
    DriverBlock block(1024);
    block.run(driver);
    // 1024 frames at 44100 Hz run as four calls of 256, all on the new processor.
    EXPECT_EQ(late.sizes.size(), 4u);
    EXPECT_TRUE(early.sizes.empty());
    EXPECT_EQ(late.unprepared.load(), 0);

    driver.audioDeviceStopped(); // the one it ran is released, the one it let go is not
    EXPECT_EQ(late.releases, 1);
    EXPECT_EQ(early.releases, 0);
}

TEST(VirtualAudioIO, SwapsProcessorsFromAnotherThreadOnlyBetweenBlocks)
{
    test::TestAudioIODevice device(48000.0, 256);
    VirtualAudioIO driver(2, 2);
    driver.audioDeviceAboutToStart(&device);
    std::vector<std::unique_ptr<DoublingProcessor>> processors;
    for (int i = 0; i < 200; ++i)
    {
        processors.push_back(std::make_unique<DoublingProcessor>());
        // A plain bool, so it is written before setProcessor makes the object visible to the audio
        // thread.
        processors.back()->recordSizes = false;
    }

    // The first processor is in place before the thread's first block, which sizes the driver's
    // work buffer for these 600-frame blocks (the device announced 256) and sets up what the
    // runtime needs; every later block must allocate nothing.
    driver.setProcessor(processors.front().get());
    std::atomic<bool> done { false };
    std::thread audio([&] {
        DriverBlock block(600);
        block.run(driver);
        tarvelion::test::ScopedAudioThreadCheck check("driver blocks");
        while (!done.load())
            block.run(driver);
    });
    // The callback given here ends the loop, without which a join on an early exit would wait
    // forever.
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { done.store(true); });
    for (auto& p : processors)
    {
        // The first pass sets the processor already in place, so a repeated pointer is covered
        // too.
        driver.setProcessor(p.get());
        std::this_thread::yield();
    }
    done.store(true);
    // The processors and the driver must outlive the thread's last block, so the join comes before
    // the counts are read and before anything is destroyed.
    audio.join();
    for (auto& p : processors)
        EXPECT_EQ(p->unprepared.load(), 0);
}
} // namespace
} // namespace tarvelion_engine
