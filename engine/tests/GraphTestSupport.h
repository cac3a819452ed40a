#pragma once

#include "engine/audio/AudioBufferReader.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/MediaSource.h"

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
} // namespace tarvelion_engine::graph_test
