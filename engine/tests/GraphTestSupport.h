#pragma once

#include "engine/audio/AudioBufferReader.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/MediaSource.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvelion_engine::graph_test
{
/** Stereo media in memory whose every sample is one value; it must outlive the sources it makes. */
struct ConstantMedia
{
    ConstantMedia(float value, double seconds, double sampleRate)
        : samples(2, (int) (seconds * sampleRate)), rate(sampleRate)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(samples.getWritePointer(ch), value, samples.getNumSamples());
    }

    qorv::MediaSource* makeSource() const
    {
        return new qorv::MediaSource(
            new qorv::ExtendedAudioFormatReader(new AudioBufferReader(samples, rate), true, true, false));
    }

    juce::AudioBuffer<float> samples;
    double rate;
};

/** The product features of one test, the previous ones back at the end. */
class ScopedFeatures
{
public:
    explicit ScopedFeatures(const ProductFeatures& features) : previous(TarvelionSettingsProvider::getProductFeatures())
    {
        TarvelionSettingsProvider::setProductFeatures(features);
    }
    ~ScopedFeatures() { TarvelionSettingsProvider::setProductFeatures(previous); }
    ScopedFeatures(const ScopedFeatures&) = delete;
    ScopedFeatures& operator=(const ScopedFeatures&) = delete;

private:
    const ProductFeatures previous;
};

/** The features with the session's effects and drumming grid switched as given. */
inline ProductFeatures graphFeatures(bool audioFx, bool drumming, bool videoEdition = false)
{
    auto features = TarvelionSettingsProvider::getProductFeatures();
    features.tarvelionAudioFx = audioFx;
    features.drumming = drumming;
    features.sorrelcast = videoEdition;
    return features;
}
} // namespace tarvelion_engine::graph_test
