/*
 * Drives the transport by rendering blocks by hand and comparing them with a known ramp, covering
 * fades, gain ramps, rate conversion, a missing source and change messages. Start, stop, gain and
 * source changes are requests that show in the blocks rendered after them, so the order of setter
 * and render calls is part of what is checked. The last test renders on a second thread while this
 * one swaps sources.
 */
#include "qorv/sources/ReversibleAudioSourceAdapter.h"
#include "qorv/sources/ReversibleAudioTransportSource.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qorv
{
namespace
{
// The 0.1 offset keeps the source away from zero, so a zero in the output can only come from the
// transport. The index wraps at 5000 to keep long ramps from growing: channel 0 stays below 0.6.
float transportSampleAt(int channel, int index)
{
    return 0.1f + (float) (channel + 1) * 1.0e-4f * (float) (index % 5000);
}

// The memory source refers to the buffer without copying it, so the buffer has to be declared
// before the adapter: members are destroyed in reverse order and the data must go last.
struct RampSource
{
    explicit RampSource(int length = 20000) : buffer(2, length)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample(c, i, transportSampleAt(c, i));
        adapter =
            std::make_unique<ReversibleAudioSourceAdapter>(new juce::MemoryAudioSource(buffer, false, false), true);
    }
    juce::AudioBuffer<float> buffer;
    std::unique_ptr<ReversibleAudioSourceAdapter> adapter;
};

// A plain int is enough because change messages are delivered on the message thread, which is the
// one that pumps and reads the count.
struct TransportChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Limits the check to the render call, so allocations made by the test itself do not count.
void renderTransport(ReversibleAudioTransportSource& t, juce::AudioBuffer<float>& out)
{
    tarvelion::test::ScopedAudioThreadCheck check;
    t.getNextAudioBlock(juce::AudioSourceChannelInfo(out));
}

TEST(ReversibleAudioTransportSource, StartFadesInOverAtMost256Samples)
{
    for (int blockSize : { 128, 512 })
    {
        RampSource src;
        ReversibleAudioTransportSource transport(src.adapter.get(), 0.0);
        transport.prepareToPlay(blockSize, 44100.0);
        transport.start(true);
        juce::AudioBuffer<float> out(2, blockSize);
        renderTransport(transport, out);
        // The fade covers the whole block when it is shorter than 256: a block of 128 steps by
        // 1/128, a block of 512 steps by 1/256 and plays samples 256 to 511 at full level.
        const int m = std::min(blockSize, 256);
        for (int c = 0; c < 2; ++c)
        {
            float g = 0.0f;
            for (int k = 0; k < blockSize; ++k)
            {
                const float expected = k < m ? transportSampleAt(c, k) * g : transportSampleAt(c, k);
                ASSERT_EQ(out.getSample(c, k), expected) << blockSize << " " << c << " " << k;
                // The gain is built up by addition and starts at 0. Steps of 1/128 and 1/256 are
                // exact in float, which lets the samples be compared for equality.
                g += 1.0f / (float) m;
            }
        }
        EXPECT_FALSE(transport.isStopped());
    }
}

TEST(ReversibleAudioTransportSource, StopWithAFadeKeepsThePositionAndStopWithoutOneIsSilent)
{
    RampSource src;
    ReversibleAudioTransportSource transport(src.adapter.get(), 0.0);
    transport.prepareToPlay(512, 44100.0);
    transport.start(false);
    juce::AudioBuffer<float> out(2, 512);
    renderTransport(transport, out);
    // Without a fade the very first sample already has full level.
    EXPECT_EQ(out.getSample(0, 0), transportSampleAt(0, 0));

    const double before = transport.getCurrentPosition();
    EXPECT_DOUBLE_EQ(before, 512 * 1000.0 / 44100.0);
    // The fade reads samples 512 to 767 of the source, yet the reported position stays at 512,
    // about 11.61 ms, so the restart below plays sample 512 again.
    transport.stop(true);
    renderTransport(transport, out);
    EXPECT_DOUBLE_EQ(transport.getCurrentPosition(), before);
    EXPECT_TRUE(transport.isStopped());
    for (int c = 0; c < 2; ++c)
    {
        float g = 1.0f;
        for (int k = 0; k < 256; ++k)
        {
            ASSERT_EQ(out.getSample(c, k), transportSampleAt(c, 512 + k) * g) << k;
            g -= 1.0f / 256.0f;
        }
        // The fade takes 256 samples and the rest of the same block has to be silent.
        EXPECT_EQ(out.getMagnitude(c, 256, 256), 0.0f);
    }

    // Restart, then stop without a fade: the block is silent.
    transport.start(false);
    renderTransport(transport, out);
    EXPECT_EQ(out.getSample(1, 0), transportSampleAt(1, 512)); // play resumes where the fade left off
    transport.stop(false);
    renderTransport(transport, out);
    EXPECT_EQ(out.getMagnitude(0, 512), 0.0f);
    // A second block shows that the silence lasts and does not belong only to the block that
    // handles the stop.
    renderTransport(transport, out);
    EXPECT_EQ(out.getMagnitude(0, 512), 0.0f);
}

TEST(ReversibleAudioTransportSource, GainChangesRampOverOneBlock)
{
    RampSource src;
    ReversibleAudioTransportSource transport(src.adapter.get(), 0.0);
    transport.prepareToPlay(4, 44100.0);
    transport.start(false);
    juce::AudioBuffer<float> out(2, 4);
    renderTransport(transport, out);
    transport.setGain(0.5f);
    renderTransport(transport, out);
    // Going from 1.0 to 0.5 over four samples steps by -0.125. The new gain is not reached inside
    // this block but holds from the first sample of the next.
    const float ramp[] = { 1.0f, 0.875f, 0.75f, 0.625f };
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out.getSample(c, k), transportSampleAt(c, 4 + k) * ramp[k]);
    renderTransport(transport, out);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out.getSample(0, k), transportSampleAt(0, 8 + k) * 0.5f);
    transport.setGain(0.0f);
    renderTransport(transport, out); // ramp down
    renderTransport(transport, out); // held at 0
    EXPECT_EQ(out.getMagnitude(0, 4), 0.0f);
}

TEST(ReversibleAudioTransportSource, ConvertsPositionsAndLengthsToTheOutputRate)
{
    RampSource src(44100);
    ReversibleAudioTransportSource transport(src.adapter.get(), 44100.0);
    EXPECT_EQ(transport.getCurrentPosition(), 0.0); // not prepared: factor 1, position 0 ms
    // Before prepareToPlay there is no output rate to convert to, so the length is the source's
    // own.
    EXPECT_EQ(transport.getTotalLength(), 44100);
    transport.setPosition(500.0); // ignored before prepare
    EXPECT_EQ(src.adapter->getNextReadPosition(), 0);

    transport.prepareToPlay(512, 48000.0);
    // From here on the transport counts in output samples: 44100 * 48000 / 44100 = 48000.
    EXPECT_EQ(transport.getTotalLength(), 48000);
    transport.setPosition(500.0);
    // The same 500 ms is 22050 samples in the source and 24000 at the output; the transport
    // converts in both directions.
    EXPECT_EQ(src.adapter->getNextReadPosition(), 22050);
    EXPECT_EQ(transport.getNextReadPosition(), 24000);
    EXPECT_DOUBLE_EQ(transport.getCurrentPosition(), 500.0);

    transport.setReversed(true);
    EXPECT_TRUE(src.adapter->isReversed());
    EXPECT_TRUE(transport.isReversed());

    transport.start(false);
    juce::AudioBuffer<float> out(2, 512);
    renderTransport(transport, out); // through the resampler, backwards
    // Only the direction is checked, not an exact position: 512 output samples are about 470
    // source samples, and the resampler need not consume exactly that number.
    EXPECT_LT(src.adapter->getNextReadPosition(), 22050);
    EXPECT_GT(out.getMagnitude(0, 512), 0.0f);
}

TEST(ReversibleAudioTransportSource, WithoutASourceItIsSilentAndStopped)
{
    RampSource src; // outlives the transport, which releases it
    ReversibleAudioTransportSource transport(nullptr, 0.0);
    transport.prepareToPlay(64, 44100.0);
    transport.start(true);
    transport.setReversed(true);
    juce::AudioBuffer<float> out(2, 64);
    // A leftover value in the buffer proves that the block is cleared when there is no source.
    out.setSample(1, 10, 1.0f);
    renderTransport(transport, out);
    EXPECT_EQ(out.getMagnitude(0, 64), 0.0f);
    // The start request does not count as playing while there is nothing to play, but the
    // direction is remembered.
    EXPECT_TRUE(transport.isStopped());
    EXPECT_TRUE(transport.isReversed());
    EXPECT_EQ(transport.getTotalLength(), 0);

    // A source given later is picked up at the next block and played from its start.
    transport.setSource(src.adapter.get(), 0.0);
    // The transport was set to play backwards above. The adapter is turned forwards directly, so
    // that reading from sample 0 moves up the ramp.
    src.adapter->setReversed(false);
    renderTransport(transport, out);
    // The fade requested by the earlier start is still due, since the block without a source did
    // not use it up: sample 5 of 64 has the gain 5/64.
    EXPECT_EQ(out.getSample(0, 5), transportSampleAt(0, 5) * (5.0f / 64.0f));
    EXPECT_EQ(transport.getSource(), src.adapter.get());
}

TEST(ReversibleAudioTransportSource, SendsOneChangeMessagePerChangeOfTheStoppedState)
{
    RampSource src;
    ReversibleAudioTransportSource transport(src.adapter.get(), 0.0);
    TransportChangeCounter counter;
    transport.addChangeListener(&counter);
    transport.prepareToPlay(64, 44100.0);
    juce::AudioBuffer<float> out(2, 64);

    transport.start(true);
    transport.stop(true); // before any block: stays stopped, no message
    renderTransport(transport, out);
    EXPECT_EQ(out.getMagnitude(0, 64), 0.0f);
    // Messages arrive asynchronously, so the loop has to run for a while before a count of 0 means
    // anything.
    test::pump(60);
    EXPECT_EQ(counter.count, 0);

    transport.start(false);
    renderTransport(transport, out);
    // A second playing block must not send another message, because the state has not changed
    // again.
    renderTransport(transport, out);
    EXPECT_TRUE(test::pumpUntil([&] { return counter.count == 1; }, 2000));
    transport.stop(false);
    renderTransport(transport, out);
    // Waits for at least two, then pumps on, so that a surplus third message would still be
    // counted before the exact comparison.
    EXPECT_TRUE(test::pumpUntil([&] { return counter.count >= 2; }, 2000));
    test::pump(40);
    EXPECT_EQ(counter.count, 2);
    transport.removeChangeListener(&counter);
}

TEST(ReversibleAudioTransportSource, SourceSwapsFromTheMessageThreadWhilePlayingAreSafe)
{
    // Each swap is published to the running audio thread; the replaced stages are deleted here,
    // on this thread, once that thread has let go of them (AddressSanitizer checks the rest).
    RampSource first, second;
    ReversibleAudioTransportSource transport(first.adapter.get(), 44100.0);
    transport.prepareToPlay(256, 48000.0);
    transport.start(false);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int64_t> allocations { 0 };
    std::thread audio([&] {
        // The buffer is created before the scope opens, so the count covers the render loop and
        // not the setup.
        juce::AudioBuffer<float> out(2, 256);
        tarvelion::test::NoAllocationScope scope;
        while (running.load())
        {
            transport.getNextAudioBlock(juce::AudioSourceChannelInfo(out));
            ++blocks;
            std::this_thread::yield();
        }
        allocations = scope.getAllocations() + scope.getFrees();
    });
    // A std::thread destroyed while still joinable terminates the program, so the joiner is given
    // the thread and the way to end its loop for when the test leaves early.
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { running.store(false); });

    // The getters here read the stage the audio thread plays while it swaps stages, and always
    // find one of the two sources.
    bool gettersSawASource = true;
    for (int i = 0; i < 200; ++i)
    {
        auto& next = (i % 2 == 0) ? second : first;
        // The rate alternates between no conversion (0.0) and 44100 to 48000, so stages with and
        // without a resampler replace each other, with both sources taking turns in each.
        transport.setSource(next.adapter.get(), (i % 3 == 0) ? 0.0 : 44100.0);
        const int seen = blocks.load();
        // A block already running at the swap may have begun with the old source. The second block
        // to finish must have begun after the swap.
        while (blocks.load() < seen + 2)
        {
            const auto* playing = transport.getSource();
            gettersSawASource = gettersSawASource && (playing == first.adapter.get() || playing == second.adapter.get())
                                && transport.getTotalLength() > 0;
            std::this_thread::yield();
        }
    }
    // The last swap has to be picked up before the audio thread stops, otherwise it would stay
    // pending.
    while (transport.hasPendingSource())
        std::this_thread::yield();
    running = false;
    audio.join();
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_TRUE(gettersSawASource);
    // The last pass has i = 199, an odd number, which selects the first source.
    EXPECT_EQ(transport.getSource(), first.adapter.get());
}
} // namespace
} // namespace qorv
