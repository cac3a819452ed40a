/*
 * Declares a noise effect and the parameters wrapper that holds its mapping constants. The effect
 * converts between tweak positions and unit values with the wrapper's ranges, and hands the
 * results to the noise unit.
 */
#pragma once

#include "dsp/qdp/MelRange.h"
#include "dsp/units/NoiseUnit.h"
#include "fx/units/DecibelRange.h"
#include "fx/units/UnitFx.h"

namespace fx
{
/** The noise unit's parameters: no times; the constants of its mappings. */
class NoiseParametersWrapper final : public UnitParametersWrapper
{
public:
    explicit NoiseParametersWrapper(audio::NoiseUnit& noiseUnit) : unit(&noiseUnit) {}

    bool hasTimeParameters() override { return false; }
    int getNumParameters() override { return 5; }
    void getTimeParameters(std::vector<TimeParameter>& parameters) override;
    // With no times to offer, the range query leaves its outputs untouched and a time write is
    // dropped.
    bool getTimeParameterRange(int, double&, double&) override { return false; }
    void setTimeParameter(int, bool, double) override {}

    // Points to the unit given at construction; the wrapper does not delete it.
    audio::NoiseUnit* unit;
    const qdp::MelRange frequencyRange { 100.0, 14000.0 };
    // The second number is a width: -96 + 99 puts the top at +3 dB.
    const DecibelRange dryRange { -96.0, 99.0, 20.0 };
    // Symmetric about unity gain, from -24 to +24 dB.
    const DecibelRange filterGainRange { -24.0, 48.0, 20.0 };
    const double resonanceMinimum = 0.1;
    // Also a width, so the resonance ends at 0.1 + 14.9 = 15.
    const double resonanceWidth = 14.9;

private:
    JUCE_LEAK_DETECTOR(NoiseParametersWrapper)
};

/** Band-passed white noise added to the signal. */
class NoiseFx final : public UnitFx
{
public:
    /** Takes the unit. */
    explicit NoiseFx(audio::NoiseUnit* unit);

    const TweakInfo& getOwnTweakInfo(int index) override;
    core::Ref<CombinableTweak::Combinator> createCombinator(int index) override;
    audio::NoiseUnit& getNoiseUnit() const { return *noise; }

protected:
    double toUnitValue(int index, double normalised) override;
    double toNormalised(int index, double unitValue) override;
    void applyToUnit(int index, double unitValue) override;
    juce::String formatUnitValue(int index, double unitValue) override;

private:
    audio::NoiseUnit* noise;
    // The same object the constructor passes to the base, kept with its concrete type to reach the
    // ranges without a cast.
    NoiseParametersWrapper* wrapper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NoiseFx)
};
} // namespace fx
