/*
 * Checks that the resampling source converts positions and lengths between the source's rate and
 * the output rate with a single ratio, and that seeking leaves no trace of earlier audio. The
 * sources play a generated ramp, so that expected values need no media file. The ratio depends on
 * prepareToPlay, which supplies the output rate; until then positions are passed through as they
 * are.
 */
#include "qorv/sources/PositionableResamplingAudioSource.h"
#include "qorv/tests/QorvTestSupport.h"

namespace qorv
{
namespace
{
TEST(PositionableResamplingAudioSource, ConvertsPositionsBothWaysWithOneRatio)
{
    // The inner source is told not to delete the reader, so the reader is declared first and
    // outlives it.
    test::RampReader reader(2, 44100);
    PositionableResamplingAudioSource source(new juce::AudioFormatReaderSource(&reader, false), true, 44100.0);
    EXPECT_EQ(source.getTotalLength(), 44100); // before prepareToPlay positions pass unchanged
    EXPECT_EQ(source.getPositionSeconds(), 0.0);

    source.prepareToPlay(512, 48000.0);
    // Source samples per output sample: 44100 / 48000 = 0.91875. One second is thus 44100 samples
    // inside and 44100 / 0.91875 = 48000 outside.
    EXPECT_DOUBLE_EQ(source.getRatio(), 0.91875);
    EXPECT_EQ(source.getTotalLength(), 48000);
    source.setNextReadPosition(48000);
    EXPECT_EQ(source.getNextReadPosition(), 48000);
    EXPECT_EQ(source.sourceToOutputSamples(44100), 48000);
    EXPECT_EQ(source.outputToSourceSamples(48000), 44100);
    // Half a second is 24000 output samples and 22050 source samples, both whole, so the round
    // trip has no rounding to hide.
    source.setPositionSeconds(0.5);
    EXPECT_DOUBLE_EQ(source.getPositionSeconds(), 0.5);

    juce::AudioBuffer<float> out(2, 512);
    source.setNextReadPosition(0);
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, 512));
    EXPECT_GT(out.getMagnitude(0, 0, 512), 0.0f);
}

// After a seek the output is what a source started at that position plays: nothing the resampler
// had read ahead from the old position comes out.
TEST(PositionableResamplingAudioSource, ASeekPlaysOnlyTheNewPosition)
{
    test::RampReader reader(2, 44100);
    PositionableResamplingAudioSource played(new juce::AudioFormatReaderSource(&reader, false), true, 44100.0);
    PositionableResamplingAudioSource fresh(new juce::AudioFormatReaderSource(&reader, false), true, 44100.0);
    played.prepareToPlay(512, 48000.0);
    fresh.prepareToPlay(512, 48000.0);

    juce::AudioBuffer<float> a(2, 512), b(2, 512);
    played.getNextAudioBlock(juce::AudioSourceChannelInfo(&a, 0, 512));
    // By now this source has played a block from the start, while the other has played nothing.
    // Position 20000 counts output samples and maps to 20000 * 0.91875 = 18375 in the reader.
    // Samples are compared exactly, since any leftover filter history or read-ahead would alter
    // the first ones.
    played.setNextReadPosition(20000);
    fresh.setNextReadPosition(20000);
    played.getNextAudioBlock(juce::AudioSourceChannelInfo(&a, 0, 512));
    fresh.getNextAudioBlock(juce::AudioSourceChannelInfo(&b, 0, 512));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(a.getSample(c, i), b.getSample(c, i)) << "channel " << c << " sample " << i;
}

// A rate of 0 stands for unknown. Dividing it by the output rate would give a ratio of 0, so the
// stage must stay at 1 and leave the length of 1000 unconverted.
TEST(PositionableResamplingAudioSource, AnUnknownInputRateKeepsTheRatioAtOne)
{
    test::RampReader reader(2, 1000);
    PositionableResamplingAudioSource source(new juce::AudioFormatReaderSource(&reader, false), true, 0.0);
    source.prepareToPlay(256, 48000.0);
    EXPECT_EQ(source.getRatio(), 1.0);
    EXPECT_EQ(source.getTotalLength(), 1000);
}
} // namespace
} // namespace qorv
