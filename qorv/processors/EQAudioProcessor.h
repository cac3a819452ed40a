#pragma once

#include "foundation/realtime/ObjectHandOff.h"
#include "foundation/realtime/ValueMailbox.h"
#include "qorv/processors/EQAudioProcessorPreset.h"
#include "qorv/processors/EQKillAudioProcessor.h"
#include "qorv/processors/EqualizerAudioProcessor.h"
#include "qorv/processors/QorvAudioProcessor.h"

#include <memory>

namespace qorv
{
/** "EQGain": the three-band equaliser of a mixer channel (0 low, 1 mid, 2 high) with a selectable
    preset. Setters run on the message thread and only post to the bands' mailboxes; the filters
    are redesigned on the audio thread at the start of the next block, for the prepared sample
    rate. A new preset reaches the audio thread through an object hand-off and the old one is
    deleted on the message thread. */
class EQAudioProcessor : public QorvAudioProcessor
{
public:
    explicit EQAudioProcessor(int numChannels);
    ~EQAudioProcessor() override;

    /** Knob positions 0..1 mapped by the preset (0.5 is unity); what the engine's knobs call. */
    void setLowGainNormalised(float value) { setBandGain(0, latestPreset->mapLowGain(value)); }
    void setMidGainNormalised(float value) { setBandGain(1, latestPreset->mapMidGain(value)); }
    void setHighGainNormalised(float value) { setBandGain(2, latestPreset->mapHighGain(value)); }
    /** Linear gains, unmapped. */
    void setLowGain(float gain) { setBandGain(0, gain); }
    void setMidGain(float gain) { setBandGain(1, gain); }
    void setHighGain(float gain) { setBandGain(2, gain); }
    void setLowKill(bool kill) { setBandKill(0, kill); }
    void setMidKill(bool kill) { setBandKill(1, kill); }
    void setHighKill(bool kill) { setBandKill(2, kill); }
    /** Band frequencies in Hz and Q values; changes within 2^-52 are ignored. */
    void setLowFrequency(double hz) { setBandFrequency(0, hz); }
    void setMidFrequency(double hz) { setBandFrequency(1, hz); }
    void setHighFrequency(double hz) { setBandFrequency(2, hz); }
    void setLowQ(double q) { setBandQ(0, q); }
    void setMidQ(double q) { setBandQ(1, q); }
    void setHighQ(double q) { setBandQ(2, q); }
    /** Low and high: x times the sample rate; mid: x times half of it. */
    void setLowFrequencyNormalised(float x);
    void setMidFrequencyNormalised(float x);
    void setHighFrequencyNormalised(float x);
    /** q = x * 2.8 + 0.2. */
    void setLowQNormalised(float x) { setBandQ(0, x * 2.8f + 0.2f); }
    void setMidQNormalised(float x) { setBandQ(1, x * 2.8f + 0.2f); }
    void setHighQNormalised(float x) { setBandQ(2, x * 2.8f + 0.2f); }

    /** Message thread: selects preset 0..3 (any other index gives the classic one); the audio
        thread picks it up at its next block with every band redesigned. */
    void setPreset(int index);
    /** The newest selected preset (message thread's view). */
    const EQAudioProcessorPreset& getSelectedPreset() const noexcept { return *latestPreset; }
    static juce::String getPresetName(int index);
    static int getNumPresets() { return 4; }
    /** A new preset of that index (0 and unknown indices: classic). */
    static std::unique_ptr<EQAudioProcessorPreset> createPreset(int index);

    float getBandGain(int band) const { return gains.latest(band); }
    bool getBandKill(int band) const { return kills.latest(band); }
    /** The rate the bands are designed for: 44100 until prepared. */
    double getDesignSampleRate() const noexcept { return designRate.load(std::memory_order_relaxed); }

    /** Audio thread: redesigns the dirty bands (low, mid, high) and hands them to the equaliser. */
    void applyChanges();
    void applyLowBand() { applyBand(0); }
    void applyMidBand() { applyBand(1); }
    void applyHighBand() { applyBand(2); }

    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** For tests: the preset the audio thread uses now. */
    EQAudioProcessorPreset* getActivePresetForTesting() const noexcept { return preset; }

private:
    static constexpr int numBands = 3;

    void setBandGain(int band, float gain);
    void setBandKill(int band, bool kill);
    void setBandFrequency(int band, double hz);
    void setBandQ(int band, double q);
    void applyBand(int band);
    bool takeBandChange(int band, bool presetWaiting);
    void adoptPendingPreset();
    void learnPreset(EQAudioProcessorPreset& p);

    EQAudioProcessorPreset* preset;       // owned; the audio thread's current preset
    EQAudioProcessorPreset* latestPreset; // message thread: newest selected (current or waiting)
    // Per band: the latest gain and kill, and frequency and Q requests that wait until the audio
    // thread writes them into the preset's descriptor. Pending values make the band redesign.
    realtime::ValueMailbox<float> gains;
    realtime::ValueMailbox<bool> kills;
    realtime::ValueMailbox<double> frequencyRequests, qRequests;
    double knownFrequency[numBands] {}, knownQ[numBands] {}; // message thread's view of the descriptors
    bool redesign[numBands] { true, true, true };            // audio thread: every band, after a preset or prepare
    std::unique_ptr<EqualizerAudioProcessor> equalizer;
    std::unique_ptr<EQKillAudioProcessor> killProcessor;
    realtime::ObjectHandOff<EQAudioProcessorPreset> presetHandOff;
    std::atomic<double> designRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EQAudioProcessor)
};
} // namespace qorv
