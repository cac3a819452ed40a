#pragma once

#include "dsp/units/ReverbUnit.h"
#include "fx/units/UnitFx.h"

#include <atomic>

namespace fx
{
/** The reverb's nine parameters (each 0..1, handed over unchanged); no times. */
class ReverbParametersWrapper final : public UnitParametersWrapper
{
public:
    explicit ReverbParametersWrapper(audio::ReverbUnit& reverbUnit) : unit(&reverbUnit) {}

    bool hasTimeParameters() override { return false; }
    int getNumParameters() override { return 9; }
    void getTimeParameters(std::vector<TimeParameter>& parameters) override;
    bool getTimeParameterRange(int, double&, double&) override { return false; }
    void setTimeParameter(int, bool, double) override {}

    audio::ReverbUnit* unit;

private:
    JUCE_LEAK_DETECTOR(ReverbParametersWrapper)
};

/** The reverb. A reverb that ran hidden (bypassed) is emptied before its first audible block,
    so it starts clean. Declares its unit's tail. */
class ReverbFx final : public UnitFx
{
public:
    /** Takes the unit. */
    explicit ReverbFx(audio::ReverbUnit* unit);

    /** Clearing the bypass of a bypassed reverb also asks the audio thread to empty the
        reverberation buffers before the first audible block (any thread). */
    void setBypassed(bool shouldBypass) override;
    const TweakInfo& getOwnTweakInfo(int index) override;
    audio::ReverbUnit& getReverbUnit() const { return *reverb; }

protected:
    double toUnitValue(int, double normalised) override { return normalised; }
    double toNormalised(int, double unitValue) override { return unitValue; }
    void applyToUnit(int index, double unitValue) override;
    juce::String formatUnitValue(int index, double unitValue) override;
    void blockStarting(int32_t effectState, bool bypassedThisBlock) override;

private:
    audio::ReverbUnit* reverb;
    std::atomic<bool> clearRequested { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReverbFx)
};
} // namespace fx
