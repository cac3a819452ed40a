// A player running backwards passes the start of its media: positions below zero go through every
// stage's conversions between rates and between time and samples, and must land on the nearest
// sample just as positions after the start do (halves away from zero). 5 ms at 44.1 kHz is exactly
// 220.5 samples, the half case of a time.

#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/MediaSource.h"
#include "qorv/sources/PositionableResamplingAudioSource.h"
#include "qorv/sources/ReversibleAudioTransportSource.h"
#include "qorv/sources/WarpingAudioSource.h"
#include "qorv/tests/QorvTestSupport.h"

#include "dsp/qdp/Library.h"

#include <gtest/gtest.h>

#include <utility>

namespace qorv
{
namespace
{
/** Keeps whatever position it is given and plays silence. */
class PositionRecorder : public ReversibleAudioSource
{
public:
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override { info.clearActiveBufferRegion(); }
    void setNextReadPosition(juce::int64 p) override { position = p; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return length; }
    bool isLooping() const override { return false; }
    bool isReversed() const override { return true; }
    void setReversed(bool) override {}

    juce::int64 position = 0;
    juce::int64 length = 0;
};

TEST(NegativePositions, TheResamplingStageRoundsThemAsItRoundsPositiveOnes)
{
    struct Case
    {
        double sourceRate; // the stage plays at 48 kHz
        juce::int64 outputPosition, sourcePosition;
    };
    // Each row is converted both ways: set at the output, read back from the source.
    const Case toSource[] = {
        { 24000.0, -3, -2 }, // -1.5 source samples
        { 24000.0, 3, 2 },
        { 24000.0, -12000, -6000 },
        { 44100.0, -48000, -44100 },
    };
    for (const auto& c : toSource)
    {
        PositionRecorder recorder;
        PositionableResamplingAudioSource stage(&recorder, false, c.sourceRate);
        stage.prepareToPlay(256, 48000.0);
        stage.setNextReadPosition(c.outputPosition);
        EXPECT_EQ(recorder.position, c.sourcePosition) << c.sourceRate << " Hz, output " << c.outputPosition;
    }
    const Case toOutput[] = {
        { 96000.0, -2, -3 }, // -1.5 output samples
        { 96000.0, 2, 3 },
        { 44100.0, -48000, -44100 },
        { 24000.0, -12000, -6000 },
    };
    for (const auto& c : toOutput)
    {
        PositionRecorder recorder;
        PositionableResamplingAudioSource stage(&recorder, false, c.sourceRate);
        stage.prepareToPlay(256, 48000.0);
        recorder.position = c.sourcePosition;
        recorder.length = c.sourcePosition < 0 ? -c.sourcePosition : c.sourcePosition;
        EXPECT_EQ(stage.getNextReadPosition(), c.outputPosition) << c.sourceRate << " Hz, source " << c.sourcePosition;
        EXPECT_EQ(stage.getTotalLength(), c.outputPosition < 0 ? -c.outputPosition : c.outputPosition);
    }

    PositionRecorder recorder;
    PositionableResamplingAudioSource stage(&recorder, false, 24000.0);
    stage.prepareToPlay(256, 48000.0);
    stage.setPositionSeconds(-0.25);
    EXPECT_EQ(recorder.position, -6000);
    EXPECT_DOUBLE_EQ(stage.getPositionSeconds(), -0.25);
}

TEST(NegativePositions, TheTransportConvertsTimesAndRatesOnBothSidesOfZero)
{
    PositionRecorder recorder;
    ReversibleAudioTransportSource transport(&recorder, 44100.0);
    transport.prepareToPlay(256, 48000.0);
    transport.setPosition(-500.0); // -24000 output samples
    EXPECT_EQ(recorder.position, -22050);
    EXPECT_EQ(transport.getNextReadPosition(), -24000);
    EXPECT_DOUBLE_EQ(transport.getCurrentPosition(), -500.0);
    transport.setNextReadPosition(-48000);
    EXPECT_EQ(recorder.position, -44100);

    PositionRecorder same;
    ReversibleAudioTransportSource atTheSourceRate(&same, 44100.0);
    atTheSourceRate.prepareToPlay(256, 44100.0);
    for (const double ms : { -5.0, 5.0 })
    {
        atTheSourceRate.setPosition(ms);
        EXPECT_EQ(same.position, ms < 0.0 ? -221 : 221) << ms << " ms";
    }

    PositionRecorder faster;
    ReversibleAudioTransportSource halfRate(&faster, 96000.0);
    halfRate.prepareToPlay(256, 48000.0);
    faster.position = -3; // -1.5 output samples
    EXPECT_EQ(halfRate.getNextReadPosition(), -2);
}

TEST(NegativePositions, WarpingAndMediaSourcesPlaceTimesOnTheNearestSample)
{
    qdp::initialise();
    WarpingAudioSource warping(false);
    warping.prepareToPlay(256, 44100.0);
    const std::pair<double, juce::int64> times[] = { { -5.0, -221 }, { 5.0, 221 }, { -1000.0, -44100 }, { -0.01, 0 } };
    for (const auto& [ms, samples] : times)
    {
        warping.setPositionMs(ms);
        EXPECT_EQ(warping.getNextReadPosition(), samples) << ms << " ms";
    }

    MediaSource media(new ExtendedAudioFormatReader(new test::RampReader(2, 441000, 44100.0), true, true, false));
    for (const auto& [ms, samples] : times)
        EXPECT_EQ(media.msToSamplePosition(ms), samples) << ms << " ms";
    EXPECT_EQ(media.msToSamplePositionClamped(5.0), 221);
}
} // namespace
} // namespace qorv
