#pragma once

#include "engine/audio/AudioBufferReader.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/tests/OfflineAudioDevice.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/MediaSource.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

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

/** Stereo media in memory, both channels the given samples; it must outlive the sources it makes. */
struct SampleMedia
{
    SampleMedia(const std::vector<float>& mono, double sampleRate) : samples(2, (int) mono.size()), rate(sampleRate)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy(samples.getWritePointer(ch), mono.data(), (int) mono.size());
    }

    qorv::MediaSource* makeSource() const
    {
        return new qorv::MediaSource(
            new qorv::ExtendedAudioFormatReader(new AudioBufferReader(samples, rate), true, true, false));
    }

    juce::AudioBuffer<float> samples;
    double rate;
};

/** True once the pad's media is read whole into memory. Reading runs on a background thread: an
    offline render that outran it would hear silence where the clip should sound (seen on a loaded
    machine), so renders that check frames wait for this first. */
inline bool heldWhole(Pad& pad)
{
    const auto* media = pad.getAudioProcessor()->getMediaSource();
    bool complete = false;
    return media != nullptr && !media->getBufferedRange(complete).isEmpty() && complete;
}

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
/** A session of the given features whose graph an offline device runs through the session's driver.
    A column pad is given constant media and asked to play through the processor's request table.
    withLink makes the session's Link connection (only inside a private network). */
struct GraphRig
{
    GraphRig(const ProductFeatures& productFeatures, double rate, int blockSize, bool withLink = false)
        : features(productFeatures), session(nullptr, withLink), device(rate, blockSize), media(0.25f, 8.0, rate)
    {
    }
    ~GraphRig()
    {
        device.stop();
        session.getDriver().setProcessor(nullptr);
    }

    SessionAudioProcessor& processor() { return session.getAudioProcessor(); }
    void start()
    {
        session.getDriver().setProcessor(&processor());
        device.start(&session.getDriver());
    }
    /** Column c's pad at row plays the constant media (8 beats at 120 BPM), requested now; through
        the time stretcher unless told otherwise. */
    PadAudioProcessor& playPad(int column, int row = 0, bool stretched = true)
    {
        auto& pad = *session.getGridPad(0, column, row)->getAudioProcessor();
        pad.setSource(media.makeSource(), stretched && pad.isTimeStretching(), 16, 120.0);
        processor().setPadPlayRequest(column, row, true, true);
        return pad;
    }
    void render(int blocks) { device.render(blocks); }
    const std::vector<float>& left() const { return device.rendered.at(0); }

    ScopedFeatures features;
    Session session;
    test::OfflineAudioDevice device;
    ConstantMedia media;
};
} // namespace tarvelion_engine::graph_test
