#pragma once

#include "dsp/units/LoopRollUnit.h"
#include "fx/units/UnitFx.h"

namespace fx
{
/** The roll's one parameter, "Length", a tempo-syncable time of 10..6000 ms. */
class LoopRollParametersWrapper final : public UnitParametersWrapper
{
public:
    explicit LoopRollParametersWrapper(audio::LoopRollUnit& rollUnit) : unit(&rollUnit) {}

    bool hasTimeParameters() override { return true; }
    int getNumParameters() override { return 1; }
    void getTimeParameters(std::vector<TimeParameter>& parameters) override;
    bool getTimeParameterRange(int index, double& minMs, double& maxMs) override;
    void setTimeParameter(int index, bool normalised, double value) override;

    static constexpr double minimumMs = 10.0;
    static constexpr double widthMs = 5990.0;

    audio::LoopRollUnit* unit;

private:
    JUCE_LEAK_DETECTOR(LoopRollParametersWrapper)
};

/** A loop roll ("LoopRoll", or "SlipRoll" in slip mode): starts rolling on the effect's starting
    block and stops on its stopping block; processes in place even while bypassed. */
class LoopRollFx final : public UnitFx
{
public:
    /** Takes the unit. */
    explicit LoopRollFx(audio::LoopRollUnit* unit);

    /** The own "Length" tweak's value of a roll length in ms (10..6000 ms onto 0..1). */
    static double normaliseLength(double ms)
    {
        return juce::jlimit(0.0, 1.0, (ms - LoopRollParametersWrapper::minimumMs) / LoopRollParametersWrapper::widthMs);
    }

    const TweakInfo& getOwnTweakInfo(int index) override;
    audio::LoopRollUnit& getRollUnit() const { return *roll; }

protected:
    double toUnitValue(int index, double normalised) override;
    double toNormalised(int index, double unitValue) override;
    void applyToUnit(int index, double unitValue) override;
    juce::String formatUnitValue(int index, double unitValue) override;
    void blockStarting(int32_t effectState, bool bypassedThisBlock) override;

private:
    audio::LoopRollUnit* roll;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoopRollFx)
};
} // namespace fx
