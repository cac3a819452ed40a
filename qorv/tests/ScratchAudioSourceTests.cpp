/*
 * Feeds ramps and sines through the scratch source and checks pitch, level, input consumption and
 * chunking at various speeds. The test source counts what is read from it and logs the size of
 * each request, so the amount of input used can be compared with the speed. Gain curves and speed
 * transitions are also tested on their own, without audio input.
 */
#include "qorv/sources/ScratchAudioSource.h"

#include "dsp/qdp/Library.h"
#include "tests/AllocationGuard.h"
#include "tests/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using qorv::ScratchAudioSource;

namespace
{
constexpr double scratchRate = 44100.0;

// Stereo input: a sine, or a ramp (sample index x 1e-4) when hz is 0; records request sizes.
class TestSource : public juce::AudioSource
{
public:
    // Reserving up front, together with the capacity test before each push, keeps the log from
    // allocating during a render that runs under the allocation check.
    explicit TestSource(double hz = 440.0) : frequency(hz) { requests.reserve(100000); }
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        if (requests.size() < requests.capacity())
            requests.push_back(info.numSamples);
        for (int i = 0; i < info.numSamples; ++i)
        {
            const auto v = valueAt(position + i);
            info.buffer->setSample(0, info.startSample + i, v);
            // The right channel is the left one negated, so the two channels carry different data.
            info.buffer->setSample(1, info.startSample + i, -v);
        }
        position += info.numSamples;
    }
    float valueAt(long long i) const
    {
        return frequency == 0.0 ? static_cast<float>(i) * 1e-4f
                                : 0.5f
                                      * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * frequency
                                                                    * i / scratchRate));
    }
    // Counts the frames handed out so far, which tests read to see how much input was consumed.
    long long position = 0;
    std::vector<int> requests;

private:
    double frequency;
};

double measureScratchFrequency(const std::vector<float>& x, size_t from)
{
    return tarvelion::test::zeroCrossingFrequency(x, scratchRate, from);
}

class ScratchTest : public ::testing::Test
{
protected:
    // Runs before each test, so the library is set up before a source renders.
    void SetUp() override { qdp::initialise(); }

    // Renders blocks of the given size; returns the left channel.
    std::vector<float> render(ScratchAudioSource& s, int blocks, int blockSize = 512)
    {
        juce::AudioBuffer<float> b(2, blockSize);
        std::vector<float> out;
        out.reserve(static_cast<size_t>(blocks * blockSize));
        for (int i = 0; i < blocks; ++i)
        {
            s.getNextAudioBlock(juce::AudioSourceChannelInfo(b));
            out.insert(out.end(), b.getReadPointer(0), b.getReadPointer(0) + blockSize);
        }
        return out;
    }
};
} // namespace

TEST_F(ScratchTest, SpeedOneGivesTheInputBack)
{
    TestSource ramp(0.0);
    ScratchAudioSource s;
    s.setSource(&ramp, false);
    // Curve 4 leaves the level unchanged at speed 1, so the output can be compared with the input
    // directly.
    s.setGainFunction(4);
    s.prepareToPlay(512, scratchRate);
    const auto out = render(s, 4);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], ramp.valueAt(static_cast<long long>(i)), 1e-5f) << i;
    EXPECT_DOUBLE_EQ(s.getMethod().getReadPosition(), 101.0);
}

TEST_F(ScratchTest, PitchFollowsSpeedAndLevelFollowsTheGainCurve)
{
    struct Case
    {
        float speed;
        double hz;
        float level; // gain function 4
    };
    // The expected pitch is 440 Hz times the speed, for example 440 * 1.5 = 660. The level grows
    // with the speed too, but more slowly at 2.0, where it is 1.618.
    for (const Case c : { Case { 0.9f, 396.0, 0.9f }, Case { 1.5f, 660.0, 1.5f }, Case { 2.0f, 880.0, 1.618f } })
    {
        TestSource sine(440.0);
        ScratchAudioSource s;
        s.setSource(&sine, false);
        s.setGainFunction(4);
        s.prepareToPlay(512, scratchRate);
        s.setTargetSpeed(c.speed);
        std::vector<float> out;
        juce::AudioBuffer<float> b(2, 512);
        {
            tarvelion::test::ScopedAudioThreadCheck check("resampling");
            // These 80 blocks let speed and gain settle and are not measured; only the 40 that
            // follow are.
            for (int i = 0; i < 80; ++i)
                s.getNextAudioBlock(juce::AudioSourceChannelInfo(b));
        }
        out = render(s, 40);
        EXPECT_NEAR(measureScratchFrequency(out, 0), c.hz, c.hz * 0.003) << c.speed;
        float peak = 0.0f;
        for (float v : out)
            peak = std::max(peak, std::abs(v));
        EXPECT_NEAR(peak, 0.5f * c.level, 0.01f) << c.speed;
        // Input consumed follows the speed; the fractions are carried, not dropped.
        const double expected = 120.0 * 512 * c.speed;
        // The expected count covers both runs, 80 + 40 blocks: at speed 0.9 it is 120 * 512 * 0.9
        // = 55296. A tolerance of one frame would not hold if the fraction were lost in each
        // chunk.
        const int taken = s.getMethod().takeConsumedFrames();
        EXPECT_NEAR(taken, expected, 1.0) << c.speed;
    }
}

TEST_F(ScratchTest, SpeedZeroHoldsAndReadsNothingAndSpeedsAreCut)
{
    TestSource ramp(0.0);
    ScratchAudioSource s;
    s.setSource(&ramp, false);
    s.prepareToPlay(64, scratchRate);
    auto out = render(s, 2, 64);
    // Noted before the stop, because look-ahead means more has been read than was played.
    const auto readSoFar = ramp.position;
    s.setTargetSpeed(0.0f);
    s.setGainSpeed(1.0f); // keep the level so the held value shows
    out = render(s, 2, 64);
    EXPECT_EQ(ramp.position, readSoFar);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, out.front());

    s.setTargetSpeed(25.0f);
    render(s, 1, 64);
    // The requested 25 is limited to 20.
    EXPECT_FLOAT_EQ(s.getCurrentSpeed(), 20.0f);
}

TEST_F(ScratchTest, RendersInChunksOfEight)
{
    TestSource ramp(0.0);
    ScratchAudioSource s;
    s.setSource(&ramp, false);
    s.prepareToPlay(20, scratchRate);
    render(s, 1, 20);
    // The first chunk also fills the look-ahead of 5 frames.
    EXPECT_EQ(ramp.requests, (std::vector<int> { 13, 8, 4 }));
}

TEST_F(ScratchTest, GainCurves)
{
    using G = qorv::ScratchGain;
    struct Case
    {
        int function;
        double speed;
        float gain;
    };
    // Each entry is a curve number, a speed and the gain expected there.
    const Case cases[] { { 0, 0.5, 0.5f }, { 0, 2.0, 1.3238f }, { 1, 0.05, 0.5f },   { 1, 0.5, 1.0f },
                         { 2, 1.0, 1.0f }, { 2, 0.0, 0.0f },    { 3, 0.05, 0.125f }, { 4, 0.5, 0.5f },
                         { 4, 1.5, 1.5f }, { 4, 2.0, 1.618f },  { 4, 5.0, 2.013f },  { 4, 20.0, 2.591f } };
    for (const auto& c : cases)
        EXPECT_NEAR(G::getFunction(c.function)->getGain(c.speed), c.gain, 1e-3f) << c.function << " at " << c.speed;
    // Numbers outside the known curves give a null pointer, so a caller must check before using
    // the result.
    EXPECT_EQ(G::getFunction(5), nullptr);

    // A change of gain ramps over one chunk; a gain that ends below 1e-24 becomes 0.
    G gain;
    gain.setFunction(4);
    float frames[16];
    std::fill(std::begin(frames), std::end(frames), 1.0f);
    // The last argument is a speed, which curve 4 turns into the gain 0.5. Over eight stereo
    // frames the gain falls by 0.5 / 8 = 0.0625 per frame.
    gain.apply(frames, 8, 2, 0.5);
    EXPECT_FLOAT_EQ(frames[0], 1.0f);
    // Index 14 is the left sample of frame 7, the last one, with gain 0.5625; the target itself is
    // reached only after the chunk.
    EXPECT_NEAR(frames[14], 1.0f - 7 * 0.0625f, 1e-6f);
    EXPECT_NEAR(gain.getGain(), 0.5f, 1e-6f);
    gain.apply(frames, 8, 2, 1e-25);
    EXPECT_EQ(gain.getGain(), 0.0f);
}

TEST_F(ScratchTest, TransitionFollowsTheCurve)
{
    // Deriving gives the test access to the start speed, which has no public getter.
    struct Probe : qorv::Scratch
    {
        float start() const { return startSpeed; }
    } scratch;
    scratch.setSampleRate(1000);
    // At a rate of 1000 one millisecond is one frame, so advancing by 8 lands exactly halfway, at
    // half the target speed.
    scratch.setTargetSpeed(2.0f, 16.0f); // 16 frames
    scratch.advance(8);
    EXPECT_FLOAT_EQ(scratch.getCurrentSpeed(), 1.0f);
    scratch.advance(8);
    EXPECT_FLOAT_EQ(scratch.getCurrentSpeed(), 2.0f);
    scratch.advance(8);
    // Once the transition is over, the reached speed becomes the start of the next one.
    EXPECT_FLOAT_EQ(scratch.start(), 2.0f);
    scratch.setTargetSpeed(0.5f); // pending time 0: at once
    EXPECT_FLOAT_EQ(scratch.getCurrentSpeed(), 0.5f);
}

TEST_F(ScratchTest, DirectSourceAndMissingInput)
{
    TestSource main(0.0), direct(440.0);
    ScratchAudioSource s;
    juce::AudioBuffer<float> b(2, 64);
    s.prepareToPlay(64, scratchRate);
    // A leftover sample shows that the block is cleared when no source is set.
    b.setSample(0, 3, 1.0f);
    s.getNextAudioBlock(juce::AudioSourceChannelInfo(b));
    EXPECT_EQ(b.getMagnitude(0, 64), 0.0f);

    s.setSource(&main, false);
    s.setDirectSource(&direct, false);
    s.setUseDirectSource(true);
    s.getNextAudioBlock(juce::AudioSourceChannelInfo(b));
    EXPECT_GT(direct.position, 0);
    // The main source must not be read at all while the direct one is in use.
    EXPECT_EQ(main.position, 0);
}
