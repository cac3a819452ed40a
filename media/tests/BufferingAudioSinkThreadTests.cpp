#include "media/recorder/BufferingAudioSinkThread.h"
#include "tests/AllocationGuard.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace rec
{
namespace
{
/** A sink that keeps every frame it is handed, channel by channel. */
class CollectingSink final : public BufferingAudioSinkThread
{
public:
    CollectingSink(int blockSize, int fifoSize, int numChannels)
        : BufferingAudioSinkThread("SinkTest", 5, blockSize, fifoSize, numChannels)
    {
    }
    ~CollectingSink() override { stopThread(-1); }

    std::vector<std::vector<float>> frames() const
    {
        const std::lock_guard<std::mutex> l(lock);
        return received;
    }
    std::vector<int> blockSizes() const
    {
        const std::lock_guard<std::mutex> l(lock);
        return sizes;
    }
    int overflows() const { return overflowCount.load(); }

    std::atomic<int> overflowCount { 0 };

private:
    void processBlock(juce::AudioBuffer<float>& block) override
    {
        const std::lock_guard<std::mutex> l(lock);
        sizes.push_back(block.getNumSamples());
        received.resize((size_t) juce::jmax((int) received.size(), block.getNumChannels()));
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                received[(size_t) ch].push_back(block.getSample(ch, i));
    }
    void handleOverflow() override { overflowCount.fetch_add(1); }

    mutable std::mutex lock;
    std::vector<std::vector<float>> received;
    std::vector<int> sizes;
};

juce::BigInteger sinkBits(std::initializer_list<int> channels)
{
    juce::BigInteger bits;
    for (int ch : channels)
        bits.setBit(ch);
    return bits;
}

/** numChannels x n frames whose value tells channel and frame: channel * 1000 + first + frame. */
juce::AudioBuffer<float> sinkRamp(int numChannels, int n, int first)
{
    juce::AudioBuffer<float> buffer(numChannels, n);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample(ch, i, (float) (ch * 1000 + first + i));
    return buffer;
}

TEST(AudioFifo, RefusesWhatDoesNotFitAndWrapsInOrder)
{
    AudioFifo fifo(1, 8); // room for 9 frames
    const auto ramp = sinkRamp(1, 9, 0);
    const float* channel[] = { ramp.getReadPointer(0) };
    EXPECT_EQ(fifo.getCapacity(), 9);
    EXPECT_FALSE(fifo.write(channel, 1, 10));
    EXPECT_TRUE(fifo.isEmpty());
    EXPECT_TRUE(fifo.write(channel, 1, 9)); // fills the storage exactly
    EXPECT_FALSE(fifo.write(channel, 1, 1));

    juce::AudioBuffer<float> out(1, 9);
    ASSERT_TRUE(fifo.read(out, 1, 6));
    EXPECT_EQ(out.getSample(0, 5), 5.0f);
    EXPECT_TRUE(fifo.write(channel, 1, 6)); // passes the end of the storage
    ASSERT_TRUE(fifo.read(out, 1, 9));
    const float expected[] = { 6, 7, 8, 0, 1, 2, 3, 4, 5 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out.getSample(0, i), expected[i]) << i;
    EXPECT_FALSE(fifo.read(out, 1, 1));

    const float* silent[] = { nullptr };
    EXPECT_TRUE(fifo.write(silent, 1, 2)); // a missing channel reads as silence
    ASSERT_TRUE(fifo.read(out, 1, 2));
    EXPECT_EQ(out.getSample(0, 1), 0.0f);
}

TEST(BufferingAudioSinkThread, HandsOverFullBlocksAtOnceAndTheRestWhenStopped)
{
    CollectingSink sink(64, 1024, 4);
    // Channels 1 and 3 of a three-channel block: the missing channel 3 is silence.
    sink.setChannels(sinkBits({ 1, 3 }));
    sink.prepare(16, 44100.0);
    sink.start();
    const auto block = sinkRamp(3, 16, 0);
    for (int i = 0; i < 4; ++i) // exactly one block's worth
        sink.pushBlock(block);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return sink.blockSizes().size() == 1; }));
    sink.pushBlock(sinkRamp(3, 10, 0));
    EXPECT_TRUE(sink.stopAndDrain(5000));

    EXPECT_EQ(sink.blockSizes(), (std::vector<int> { 64, 10 }));
    const auto frames = sink.frames();
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(frames[0].size(), 74u);
    EXPECT_EQ(frames[0][17], 1001.0f);
    EXPECT_EQ(frames[0][73], 1009.0f);
    EXPECT_EQ(frames[1][73], 0.0f);
}

TEST(BufferingAudioSinkThread, IgnoresBlocksWithoutChannelsAndCountsOverflows)
{
    CollectingSink sink(64, 100, 2);
    const auto block = sinkRamp(2, 60, 0);
    sink.prepare(60, 44100.0);
    sink.pushBlock(block); // nothing selected
    EXPECT_TRUE(sink.getFifo().isEmpty());

    sink.setChannels(sinkBits({ 0, 1 }));
    {
        tarvelion::test::ScopedAudioThreadCheck check("sink push");
        sink.pushBlock(block);
        sink.pushBlock(block); // does not fit: dropped whole
    }
    EXPECT_EQ(sink.getFifo().getNumReady(), 60);
    EXPECT_EQ(sink.overflows(), 1);
    sink.start();
    EXPECT_TRUE(sink.stopAndDrain(5000));
    EXPECT_EQ(sink.blockSizes(), (std::vector<int> { 60 }));
}

TEST(BufferingAudioSinkThread, AStopRequestWakesAWaitingThread)
{
    CollectingSink sink(64, 1024, 2);
    sink.setChannels(sinkBits({ 0 }));
    sink.start();
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_TRUE(sink.stopAndDrain(5000));
    EXPECT_LT(juce::Time::getMillisecondCounter() - started, 1000u);
}

// The audio thread pushes while the sink thread drains and the channel set changes hands: every
// block handed over has one layout (a frame's values tell which), frames arrive in order, and the
// audio side neither locks up nor allocates.
TEST(BufferingAudioSinkThread, TakesANewChannelSetWhileTheAudioThreadPushes)
{
    CollectingSink sink(128, 4096, 4);
    sink.setChannels(sinkBits({ 0, 1 }));
    sink.prepare(32, 44100.0);
    sink.start();
    std::atomic<bool> stop { false };
    std::atomic<int64_t> audioAllocations { 0 };
    std::thread audio([&] {
        auto block = sinkRamp(4, 32, 0);
        int first = 0;
        tarvelion::test::NoAllocationScope scope;
        while (!stop.load())
        {
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < 32; ++i)
                    block.setSample(ch, i, (float) (ch * 100000 + ((first + i) % 50000)));
            if (sink.getFifo().getNumReady() < 3000)
            {
                sink.pushBlock(block);
                first += 32;
            }
            std::this_thread::yield();
        }
        audioAllocations.store(scope.getAllocations() + scope.getFrees());
    });
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { stop.store(true); });
    // Each set in turn, once the sink has taken a block of the one before: at a change the frames of
    // the old set that the sink has not read yet are let go, so a set the sink never read from would
    // leave a gap between the frames of the sets around it.
    const auto readingFrom = [&](int channel) {
        return tarvelion::test::pumpUntil(
            [&] {
                const auto frames = sink.frames();
                return !frames.empty() && !frames[0].empty() && (int) frames[0].back() / 100000 == channel;
            },
            30000);
    };
    ASSERT_TRUE(readingFrom(0));
    const juce::BigInteger sets[] = { sinkBits({ 2, 3 }), sinkBits({ 0, 1, 2 }), sinkBits({ 1 }) };
    for (const auto& set : sets)
    {
        sink.setChannels(set);
        ASSERT_TRUE(readingFrom(set.findNextSetBit(0)));
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(sink.stopAndDrain(5000));
    tarvelion::test::pump(2 * realtime::ObjectHandOff<ChannelSelection>::collectIntervalMs);

    EXPECT_EQ(audioAllocations.load(), 0);
    EXPECT_EQ(sink.overflows(), 0);
    const auto frames = sink.frames();
    ASSERT_FALSE(frames.empty());
    // Channel 0 of every frame comes from one input channel, and frames of one layout are in order.
    for (size_t i = 1; i < frames[0].size(); ++i)
    {
        const int channel = (int) frames[0][i] / 100000;
        const int previous = (int) frames[0][i - 1] / 100000;
        if (channel == previous && (int) frames[0][i - 1] % 100000 != 49999)
            EXPECT_EQ((int) frames[0][i] % 100000, (int) frames[0][i - 1] % 100000 + 1) << i;
    }
    EXPECT_EQ((int) frames[0].back() / 100000, 1); // the last set took input channel 1 only
}
} // namespace
} // namespace rec
