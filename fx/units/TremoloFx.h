#pragma once

#include "dsp/units/TremoloUnit.h"
#include "fx/units/UnitFx.h"

namespace fx
{
/** The tremolo's parameters; "Rate" is a tempo-syncable time (one period, 20..100000 ms). */
class TremoloParametersWrapper final : public UnitParametersWrapper
{
public:
    explicit TremoloParametersWrapper(audio::TremoloUnit& tremoloUnit) : unit(&tremoloUnit) {}

    bool hasTimeParameters() override { return true; }
    int getNumParameters() override { return 4; }
    void getTimeParameters(std::vector<TimeParameter>& parameters) override;
    bool getTimeParameterRange(int index, double& minMs, double& maxMs) override;
    /** Index 1: rate = 1000 / ms Hz, or the normalised rate mapping. */
    void setTimeParameter(int index, bool normalised, double value) override;

    audio::TremoloUnit* unit;
    const double rateMinimum = 0.01;
    const double rateWidth = 49.99;

private:
    JUCE_LEAK_DETECTOR(TremoloParametersWrapper)
};

/** A tremolo of four wave shapes. */
class TremoloFx final : public UnitFx
{
public:
    /** Takes the unit. */
    explicit TremoloFx(audio::TremoloUnit* unit);

    const TweakInfo& getOwnTweakInfo(int index) override;
    audio::TremoloUnit& getTremoloUnit() const { return *tremolo; }

protected:
    double toUnitValue(int index, double normalised) override;
    double toNormalised(int index, double unitValue) override;
    void applyToUnit(int index, double unitValue) override;
    juce::String formatUnitValue(int index, double unitValue) override;

private:
    audio::TremoloUnit* tremolo;
    TremoloParametersWrapper* wrapper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TremoloFx)
};
} // namespace fx
