#include "qorv/processors/VuMeterAudioProcessor.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

#include <cmath>

namespace qorv
{
namespace
{
constexpr double meterRate = 44100.0;

// A fresh engine-style meter: 2 meters, 0.4 s release, 0.8 s peak hold, 2 s clip hold.
struct VuMeterAudioProcessorTest : ::testing::Test
{
    void SetUp() override { meter.prepareToPlay(meterRate, 4096); }

    // Runs n samples of value v on both channels (v at every sample).
    void run(int n, float v)
    {
        juce::AudioBuffer<float> buffer(2, n);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), v, n);
        tarvelion::test::ScopedAudioThreadCheck check("vu meter");
        meter.processBlock(buffer, midi);
    }

    VuMeterAudioProcessor meter { 2, 0.4f, 0.8f, 2.0f };
    juce::MidiBuffer midi;
};

TEST_F(VuMeterAudioProcessorTest, DerivesItsFiguresFromTheRate)
{
    EXPECT_EQ(meter.getName(), "VuMeter");
    EXPECT_EQ(meter.getTotalNumInputChannels(), 2);
    EXPECT_EQ(meter.getTotalNumOutputChannels(), 0);
    EXPECT_EQ(meter.getDecay(), static_cast<float>(std::pow(2.0, -1.0 / 17640.0)));
    EXPECT_EQ(meter.getPeakHoldSamples(), 35280);
    EXPECT_EQ(meter.getClipHoldSamples(), 88200);
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    EXPECT_FALSE(meter.isClipping(-1));
}

TEST_F(VuMeterAudioProcessorTest, AttacksAtOnceReleasesPerChunkAndSnapsToZero)
{
    run(256, -0.8f); // absolute values
    EXPECT_EQ(meter.getLevel(0), 0.8f);
    // The per-sample factor is stored as a float, so a chunk multiplies by that float to the 256th.
    const double perChunk = std::pow(static_cast<double>(meter.getDecay()), 256.0);
    EXPECT_NEAR(perChunk, std::pow(2.0, -256.0 / 17640.0), 2e-5);
    float expected = 0.8f;
    for (int i = 0; i < 5; ++i)
    {
        run(256, 0.0f);
        expected = static_cast<float>(expected * perChunk);
        EXPECT_NEAR(meter.getLevel(0), expected, 1e-6);
    }
    // A chunk below 0.00001 is silence: it neither raises a zero level nor stops the release.
    run(256, 0.000009f);
    EXPECT_LT(meter.getLevel(0), expected);

    float previous = meter.getLevel(0);
    int chunks = 0;
    while (meter.getLevel(0) > 0.0f && chunks < 10000)
    {
        previous = meter.getLevel(0);
        run(256, 0.0f);
        ++chunks;
    }
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    EXPECT_LT(previous * perChunk, 0.00001); // it snapped once below the threshold
    EXPECT_GE(previous, 0.00001f);

    VuMeterAudioProcessor quiet(2, 0.4f, 0.8f, 2.0f);
    quiet.prepareToPlay(meterRate, 256);
    juce::AudioBuffer<float> tiny(2, 256);
    juce::FloatVectorOperations::fill(tiny.getWritePointer(0), 0.000009f, 256);
    juce::FloatVectorOperations::fill(tiny.getWritePointer(1), 0.000009f, 256);
    quiet.processBlock(tiny, midi);
    EXPECT_EQ(quiet.getLevel(0), 0.0f);
}

TEST_F(VuMeterAudioProcessorTest, ReleaseNeverFallsBelowTheCurrentChunkPeak)
{
    run(256, 0.8f);
    // Between the decayed level (about 0.792) and the current one: the level is this chunk's peak.
    run(256, 0.795f);
    EXPECT_EQ(meter.getLevel(0), 0.795f);

    // A steady sine never reads below the peak of the chunk just measured.
    juce::AudioBuffer<float> buffer(2, 256);
    double phase = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        float chunkPeak = 0.0f;
        for (int i = 0; i < 256; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 441.0 / meterRate)
        {
            const float v = static_cast<float>(0.5 * std::sin(phase));
            buffer.setSample(0, i, v);
            buffer.setSample(1, i, v);
            chunkPeak = juce::jmax(chunkPeak, std::abs(v));
        }
        tarvelion::test::ScopedAudioThreadCheck check("vu meter");
        meter.processBlock(buffer, midi);
        ASSERT_GE(meter.getLevel(0), chunkPeak) << block;
    }
}

TEST_F(VuMeterAudioProcessorTest, ClipHoldsTwoSecondsFromTheStartOfTheLastClippingChunk)
{
    run(256, 0.999f);
    EXPECT_FALSE(meter.isClipping(0));

    juce::AudioBuffer<float> block(2, 512);
    block.clear();
    for (int i = 0; i < 256; ++i)
        block.setSample(1, i, i == 100 ? -1.0f : 0.5f);
    {
        tarvelion::test::ScopedAudioThreadCheck check("vu meter");
        meter.processBlock(block, midi);
    }
    EXPECT_FALSE(meter.isClipping(0));
    EXPECT_TRUE(meter.isClipping(1));
    EXPECT_TRUE(meter.isClipping(-1));

    int fed = 512; // since the start of the clipping chunk
    while (meter.isClipping(1) && fed < 200000)
    {
        run(256, 0.0f);
        fed += 256;
    }
    EXPECT_GE(fed, 88200);
    EXPECT_LT(fed - 256, 88200);
}

TEST_F(VuMeterAudioProcessorTest, PeakHoldsThenFallsBackToTheLevelAndKeepsItsTimeAcrossRates)
{
    run(256, 0.9f);
    int fed = 256;
    while (meter.getPeak(0) == 0.9f && fed < 100000)
    {
        run(256, 0.1f);
        fed += 256;
    }
    EXPECT_GE(fed, 35280);
    EXPECT_LT(fed - 256, 35280);
    EXPECT_EQ(meter.getPeak(0), meter.getLevel(0));

    // A peak set at 44.1 kHz keeps holding for the same time after preparing at 88.2 kHz.
    VuMeterAudioProcessor m(2, 0.4f, 0.8f, 2.0f);
    m.prepareToPlay(meterRate, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 0.9f, 256);
    m.processBlock(buffer, midi);        // 35280 - 256 = 35024 left
    m.prepareToPlay(2 * meterRate, 256); // 70048 left
    buffer.clear();
    for (int i = 0; i < 273; ++i)
        m.processBlock(buffer, midi);
    EXPECT_EQ(m.getPeak(0), 0.9f);
    m.processBlock(buffer, midi);
    EXPECT_LT(m.getPeak(0), 0.9f);
}

TEST_F(VuMeterAudioProcessorTest, MeanLevelAndRelease)
{
    juce::AudioBuffer<float> buffer(2, 256);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 0.2f, 256);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(1), 0.4f, 256);
    {
        tarvelion::test::ScopedAudioThreadCheck check("vu meter");
        meter.processBlock(buffer, midi);
    }
    EXPECT_FLOAT_EQ(meter.getLevel(-1), 0.3f);
    float mean = 0, first = 0, second = 0;
    meter.getLevels(mean, first, second);
    EXPECT_FLOAT_EQ(mean, 0.3f);
    EXPECT_EQ(first, 0.2f);
    EXPECT_EQ(second, 0.4f);
    EXPECT_EQ(buffer.getSample(1, 10), 0.4f); // audio untouched

    meter.releaseResources();
    EXPECT_EQ(meter.getLevel(-1), 0.0f);
    EXPECT_EQ(meter.getPeak(1), 0.0f);
}

TEST_F(VuMeterAudioProcessorTest, SilenceWithoutSamplesLeavesEveryFigureAsABlockOfZerosDoes)
{
    // A clip on one meter, a held peak and a release on the other, then blocks of silence of odd
    // sizes, measured as zeros on one meter and as silence on the other.
    VuMeterAudioProcessor silent(2, 0.4f, 0.8f, 2.0f);
    silent.prepareToPlay(meterRate, 4096);
    juce::AudioBuffer<float> sound(2, 300);
    for (int i = 0; i < 300; ++i)
    {
        sound.setSample(0, i, i == 7 ? 1.0f : 0.3f);
        sound.setSample(1, i, 0.6f * std::sin(0.01f * (float) i));
    }
    meter.processBlock(sound, midi);
    silent.processBlock(sound, midi);
    juce::AudioBuffer<float> zeros(2, 4096);
    zeros.clear();
    int fed = 0;
    for (int b = 0; fed < 400000; ++b)
    {
        const int n = 100 + (b * 737) % 3000;
        fed += n;
        juce::AudioBuffer<float> part(zeros.getArrayOfWritePointers(), 2, n);
        {
            tarvelion::test::ScopedAudioThreadCheck check("vu meter");
            meter.processBlock(part, midi);
            silent.processSilence(2, n);
        }
        for (int k = 0; k < 2; ++k)
        {
            ASSERT_EQ(silent.getLevel(k), meter.getLevel(k)) << fed << " samples, meter " << k;
            ASSERT_EQ(silent.getPeak(k), meter.getPeak(k)) << fed << " samples, meter " << k;
            ASSERT_EQ(silent.isClipping(k), meter.isClipping(k)) << fed << " samples, meter " << k;
        }
    }
    EXPECT_EQ(silent.getLevel(-1), 0.0f);
    EXPECT_FALSE(silent.isClipping(-1));
}
} // namespace
} // namespace qorv
