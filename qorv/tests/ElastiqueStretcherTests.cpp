#include "qorv/sources/ElastiqueAudioSource.h"
#include "qorv/sources/ElastiqueStretcher.h"

#include "dsp/qdp/Library.h"
#include "tests/AllocationGuard.h"
#include "tests/SignalMeasure.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using qorv::ElastiqueAudioSource;
using qorv::ElastiqueStretcher;

namespace
{
constexpr double rate = 44100.0;

// A phase-continuous stereo sine; counts the frames it was asked for.
class SineSource : public juce::AudioSource
{
public:
    explicit SineSource(double hz = 440.0, float level = 0.5f) : frequency(hz), amplitude(level) {}
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i)
        {
            const auto v = amplitude
                           * static_cast<float>(
                               std::sin(2.0 * juce::MathConstants<double>::pi * frequency * (position + i) / rate));
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                info.buffer->setSample(c, info.startSample + i, v);
        }
        position += info.numSamples;
    }
    long long position = 0;

private:
    double frequency;
    float amplitude;
};

double measureFrequency(const std::vector<float>& x, size_t from)
{
    return tarvelion::test::zeroCrossingFrequency(x, rate, from);
}

float peakOf(const juce::AudioBuffer<float>& b)
{
    return std::max(b.getMagnitude(0, 0, b.getNumSamples()), b.getMagnitude(1, 0, b.getNumSamples()));
}

class ElastiqueStretcherTest : public ::testing::Test
{
protected:
    void SetUp() override { qdp::initialise(); }
};
} // namespace

TEST_F(ElastiqueStretcherTest, FactorsStayInTheKitsRange)
{
    struct Case
    {
        float tempo, pitch, stretch, expectedPitch;
    };
    const Case cases[] { { 2.0f, 25.0f, 0.5f, 20.0f },
                         { 0.05f, 1.0f, 20.0f, 0.5f },
                         { 1.0f, 0.01f, 1.0f, 0.1f },
                         { 1.0f, 3.0f, 1.0f, 3.0f } };
    for (const auto& c : cases)
    {
        ElastiqueStretcher s(2);
        s.setTempo(c.tempo);
        s.setPitchFactor(c.pitch);
        EXPECT_FLOAT_EQ(s.getStretchFactor(), c.stretch) << c.tempo;
        EXPECT_FLOAT_EQ(s.getPitchFactor(), c.expectedPitch) << c.tempo;
    }
    ElastiqueStretcher s(2);
    s.setPitchSemitones(12);
    EXPECT_NEAR(s.getPitchFactor(), 2.0f, 1e-4f);
    s.setPitchSemitones(-12);
    EXPECT_NEAR(s.getPitchFactor(), 0.5f, 1e-4f);
    s.setPitchSemitones(0);
    EXPECT_FLOAT_EQ(s.getPitchFactor(), 1.0f);
}

TEST_F(ElastiqueStretcherTest, PrepareKeepsTheInstanceForTheSameSizes)
{
    ElastiqueStretcher s(2, 0);
    EXPECT_FALSE(s.hasInstance());
    EXPECT_EQ(s.inputFramesNeeded(256), 0);

    s.prepare(4096, rate);
    EXPECT_EQ(s.getKitBlockSize(), 256);
    const auto* first = s.getKit();
    ASSERT_NE(first, nullptr);
    s.prepare(4096, rate);
    EXPECT_EQ(s.getKit(), first);
    EXPECT_GT(s.getMaxInputFrames(), 0);

    s.prepare(512, rate);
    EXPECT_EQ(s.getKitBlockSize(), 128);
    EXPECT_NE(s.getKit(), nullptr);
    EXPECT_EQ(s.getMaxOutputFrames(), 512);
}

// Tempo 1.5 keeps the pitch and takes 1.5 input frames per output frame; every path after
// prepare (tempo changes, a reset, a source change) runs without allocating.
TEST_F(ElastiqueStretcherTest, ChangesTempoNotPitchWithoutAllocating)
{
    for (int mode : { 1, 0 })
    {
        SCOPED_TRACE(mode);
        auto* sine = new SineSource();
        ElastiqueAudioSource source(sine, true, mode);
        source.setTempo(1.5f);
        source.prepareToPlay(256, rate);

        juce::AudioBuffer<float> block(2, 256);
        std::vector<float> out;
        long long consumed = 0;
        const int blocks = static_cast<int>(2.0 * rate / 256);
        out.reserve(static_cast<size_t>(blocks) * 256);
        {
            tarvelion::test::ScopedAudioThreadCheck check("stretching");
            for (int b = 0; b < blocks; ++b)
            {
                source.beginBlock();
                source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
                source.endBlock();
                consumed += source.takeConsumedFrames();
                out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + 256);
            }
        }
        EXPECT_NEAR(measureFrequency(out, 8192), 440.0, 4.0);
        // 1/1.5 as long: the output covered 1.5 times its length of input.
        EXPECT_NEAR(static_cast<double>(consumed), 1.5 * out.size(), 0.01 * rate);
        EXPECT_GE(sine->position, consumed);
        EXPECT_EQ(source.getStretcher().getKit()->getUnderruns(), 0);

        {
            tarvelion::test::ScopedAudioThreadCheck check("tempo changes and reset");
            for (int b = 0; b < 200; ++b)
            {
                source.setTempo(b % 50 < 25 ? 0.7f : 1.9f);
                if (b == 100)
                    source.reset();
                source.beginBlock();
                source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
                source.endBlock();
                source.takeConsumedFrames();
            }
        }
        EXPECT_EQ(source.getStretcher().getKit()->getUnderruns(), 0);

        // Tempo 0.1 to 10 at pitch 1 (the faster engine stops at tempo 5, the finer one at about 7.7).
        tarvelion::test::ScopedAudioThreadCheck sweep("the whole tempo range");
        const float tempos[] { 10.0f, 4.0f, 0.1f, 1.0f, 7.0f, 0.3f, 2.0f, 0.5f };
        for (int b = 0; b < 240; ++b)
        {
            source.setTempo(tempos[(b / 30) % 8]);
            source.beginBlock();
            source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
            source.endBlock();
        }
    }
}

TEST_F(ElastiqueStretcherTest, ANewSourceLeavesNoStaleAudio)
{
    SineSource sine;
    SineSource silence(440.0, 0.0f);
    ElastiqueAudioSource source(&sine, false, 1);
    source.prepareToPlay(512, rate);
    juce::AudioBuffer<float> block(2, 512);
    const auto render = [&] {
        source.beginBlock();
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
        source.endBlock();
    };
    for (int b = 0; b < 40; ++b)
        render();
    EXPECT_GT(peakOf(block), 0.3f);
    source.setSource(&silence, false);
    render();
    EXPECT_LT(peakOf(block), 1e-4f);
}

TEST_F(ElastiqueStretcherTest, OutsideABlockOrUnpreparedItIsSilent)
{
    SineSource sine;
    ElastiqueAudioSource source(&sine, false, 0);
    juce::AudioBuffer<float> block(2, 256);
    block.applyGain(0.0f);
    block.setSample(0, 0, 1.0f);
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(block)); // not prepared
    EXPECT_EQ(peakOf(block), 0.0f);

    source.prepareToPlay(256, rate);
    block.setSample(0, 0, 1.0f);
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(block)); // no beginBlock
    EXPECT_EQ(peakOf(block), 0.0f);
    EXPECT_EQ(sine.position, 0);
}

// Another thread's prepare builds the new instance outside the lock: blocks keep sounding while
// it works, and one held only for the swap costs at most a block or two.
TEST_F(ElastiqueStretcherTest, PrepareOnAnotherThreadRarelySilencesABlock)
{
    SineSource sine;
    ElastiqueAudioSource source(&sine, false, 1);
    source.prepareToPlay(512, rate);
    juce::AudioBuffer<float> block(2, 512);
    const auto render = [&] {
        source.beginBlock();
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
        source.endBlock();
    };
    for (int b = 0; b < 20; ++b)
        render();

    std::atomic<int> prepares { 0 };
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Each prepare waits for five more blocks, so that blocks are rendered around every one of them
    // however the machine shares its cores between the two threads.
    std::thread other([&] {
        for (int i = 0; i < 4; ++i)
        {
            while (blocks.load() < 5 * (i + 1))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            source.prepareToPlay(i % 2 == 0 ? 1024 : 512, rate);
            ++prepares;
        }
        stop = true;
    });
    tarvelion::test::ThreadJoiner joinOther(other);
    int silent = 0;
    while (!stop)
    {
        render();
        ++blocks;
        if (peakOf(block) < 0.01f)
            ++silent;
        // Paced like a device callback, so a preempted prepare thread costs a block, not a burst.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    other.join();
    EXPECT_GE(blocks.load(), 20);
    // Each prepare swaps twice (instance, then input buffer) under the lock: a block or two at most.
    EXPECT_LE(silent, 2 * prepares.load() + 1) << blocks.load() << " blocks";

    // A block while the lock is held elsewhere is silent rather than late.
    std::atomic<bool> holding { false }, release { false };
    std::thread holder([&] {
        source.getStretcher().exchangeUnderLock([&] {
            holding = true;
            while (!release)
                std::this_thread::yield();
        });
    });
    tarvelion::test::ThreadJoiner joinHolder(holder, [&] { release.store(true); });
    while (!holding)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    render();
    const auto took = std::chrono::steady_clock::now() - start;
    release = true;
    holder.join();
    EXPECT_EQ(peakOf(block), 0.0f);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 50);
}

// Pitch without tempo: a fifth up keeps the length; the first block, a reset (a seek) and tempo
// changes with a pitch shift cost the blocks nothing, with either engine.
TEST_F(ElastiqueStretcherTest, ShiftsPitchNotTempo)
{
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE(mode);
        SineSource sine;
        ElastiqueAudioSource source(&sine, false, mode);
        source.setPitch(1.5f);
        source.prepareToPlay(512, rate);
        juce::AudioBuffer<float> block(2, 512);
        std::vector<float> out;
        out.reserve(200 * 512);
        long long consumed = 0;
        for (int b = 0; b < 220; ++b)
        {
            tarvelion::test::ScopedAudioThreadCheck check("pitch shifting");
            if (b >= 150 && b < 200)
                source.setTempo(b % 2 == 0 ? 1.2f : 0.8f);
            if (b == 200)
                source.reset();
            source.beginBlock();
            source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
            source.endBlock();
            const int taken = source.takeConsumedFrames();
            if (b >= 150)
                continue;
            consumed += taken;
            out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + 512);
        }
        EXPECT_NEAR(measureFrequency(out, 16384), 660.0, 6.0);
        EXPECT_NEAR(static_cast<double>(consumed), 150.0 * 512, 0.02 * rate);
    }
}

// The finer engine at its smallest ratio: tempo 10 plays at 1 / finerMinFactor, and a low pitch at
// a fast tempo is raised until stretch x pitch reaches that floor; either way without allocating.
TEST_F(ElastiqueStretcherTest, TheFinerEngineAtItsSmallestRatioPlaysWithoutAllocating)
{
    constexpr double floor = platform::stretch::TimeStretchKit::finerMinFactor;
    struct Case
    {
        float tempo, pitch;
        double expectedTempo, expectedHz;
    };
    const Case cases[] { { 10.0f, 1.0f, 1.0 / floor, 440.0 }, { 4.0f, 0.25f, 4.0, 440.0 * floor * 4.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tempo " << c.tempo << " pitch " << c.pitch);
        SineSource sine;
        ElastiqueAudioSource source(&sine, false, platform::stretch::TimeStretchKit::finer);
        source.setTempo(c.tempo);
        source.setPitch(c.pitch);
        source.prepareToPlay(256, rate);
        juce::AudioBuffer<float> block(2, 256);
        const int blocks = static_cast<int>(2.0 * rate / 256);
        std::vector<float> out;
        out.reserve(static_cast<size_t>(blocks) * 256);
        long long consumed = 0;
        for (int b = 0; b < blocks; ++b)
        {
            tarvelion::test::ScopedAudioThreadCheck check("the smallest ratio");
            source.beginBlock();
            source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
            source.endBlock();
            consumed += source.takeConsumedFrames();
            out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + 256);
        }
        EXPECT_EQ(source.getStretcher().getKit()->getUnderruns(), 0);
        EXPECT_NEAR(static_cast<double>(consumed), c.expectedTempo * static_cast<double>(out.size()),
                    0.03 * c.expectedTempo * static_cast<double>(out.size()));
        EXPECT_NEAR(measureFrequency(out, 8192), c.expectedHz, 0.02 * c.expectedHz);
    }
}
