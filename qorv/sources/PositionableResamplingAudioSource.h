#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace qorv
{
/** Plays a positionable input at the output rate through JUCE's resampler; positions and lengths
    are in output samples, converted both ways with the same ratio (input samples per output sample). */
class PositionableResamplingAudioSource : public juce::PositionableAudioSource
{
public:
    PositionableResamplingAudioSource(juce::PositionableAudioSource* source, bool deleteSourceWhenDeleted,
                                      double sourceSampleRate);
    ~PositionableResamplingAudioSource() override;

    /** Replaces the input; the ratio goes back to 1 until the next prepareToPlay. */
    void setSource(juce::PositionableAudioSource* newSource, double newSourceSampleRate);

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition(juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping(bool) override {}

    void setPositionSeconds(double seconds);
    double getPositionSeconds() const;

    double getResamplingRatio() const;
    /** Changes the resampler's ratio only; position reports keep the stored ratio. */
    void setResamplingRatio(double newRatio);

    int sourceToOutputSamples(int n) const;
    int outputToSourceSamples(int n) const;

    double getRatio() const noexcept { return ratio; }

private:
    void deleteOwnedSource();

    juce::PositionableAudioSource* source = nullptr;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    double sourceSampleRate = 0.0;
    double outputSampleRate = 0.0;
    bool deleteSourceWhenDeleted = false;
    double ratio = 1.0;
    double resamplerRatio = 1.0; // JUCE's resampler does not report its ratio

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PositionableResamplingAudioSource)
};
} // namespace qorv
