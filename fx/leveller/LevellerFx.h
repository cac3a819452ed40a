#pragma once

#include "dsp/units/GainUnit.h"
#include "fx/base/Fx.h"
#include "fx/base/ParameterMailbox.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace fx
{
/** Wraps an effect between an input gain and an output gain, each -9..+6 dB, so any effect can
    be driven harder or softer and brought back to level. Tweaks 0 "Input gain" and 1 "Output
    gain", normalised x = (dB + 9) / 15, so 0.6 is unity. Named after the inner effect followed
    by "Modulator". Gain and bypass writes come from any thread through a lock-free mailbox and
    reach the gain units at the start of the next block; the inner effect's own tweaks follow
    its own rules. */
class LevellerFx final : public Fx
{
public:
    static constexpr double gainMinDb = -9.0;
    static constexpr double gainMaxDb = 6.0;
    static constexpr double gainWidthDb = gainMaxDb - gainMinDb;
    static constexpr double dbFactor = 20.0;
    /** The normalised gain of 0 dB. */
    static constexpr double unity = -gainMinDb / gainWidthDb;

    enum GainTweak
    {
        inputGainTweak = 0,
        outputGainTweak = 1
    };

    /** Takes a reference on inner for the leveller's lifetime and sizes the gain units from its
        description. */
    explicit LevellerFx(Fx* inner);
    ~LevellerFx() override;

    Fx* getInnerFx() const { return inner.get(); }

    int getNumOwnTweaks() override { return 2; }
    const TweakInfo& getOwnTweakInfo(int index) override;
    /** The normalised form of the gain last set (the one the audio thread is moving to). */
    Tweak& getOwnTweak(int index) override;
    void setOwnTweak(int index, const Tweak& tweak) override;
    /** "%2.1fdB" of the gain (-9 for a gain of 0). */
    juce::String getOwnTweakText(int index, int valueIndex) override;
    /** RMS for both gains. */
    core::Ref<CombinableTweak::Combinator> createCombinator(int index) override;

    /** Bypasses the input gain, the inner effect and the output gain (taken at the next block). */
    void setBypassed(bool shouldBypass) override;
    /** The inner effect's bypass. */
    bool isBypassed() override;

    /** The linear gain of tweak index last set (any thread). */
    double getGain(int index) const { return mailbox.latest(index); }

    /** dB to and from the normalised tweak value. */
    static double toGain(double normalised);
    static double toNormalised(double gain);

protected:
    void describeOwn(audio::UnitDescription& description) override;
    void prepareOwn(const audio::ProcessSetup& setup) override;
    void processOwn(audio::ProcessContext& context) override;
    void releaseOwn() override;
    /** Starts and stops the inner effect with the leveller. */
    void stateRequested(int requested) override;

private:
    enum Slot
    {
        inputSlot = 0,
        outputSlot = 1,
        bypassSlot = 2,
        numSlots
    };

    void applyPending();
    void runChain(audio::ProcessContext& context);

    core::Ref<Fx> inner;
    MultiTweak<1> gainTweaks[2];
    std::unique_ptr<audio::GainUnit> inputGain;
    std::unique_ptr<audio::GainUnit> outputGain;
    ParameterMailbox mailbox;             // linear gains and the bypass flag, for the audio thread
    juce::AudioBuffer<float> scratchView; // refers to the scratch channels, never owns samples

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LevellerFx)
};
} // namespace fx
