#pragma once

#include "dsp/qdp/MelRange.h"
#include "dsp/units/PhaserUnit.h"
#include "fx/units/UnitFx.h"

namespace fx
{
/** The phaser's parameters; "Rate" is a tempo-syncable time (one sweep period, 40..100000 ms). */
class PhaserParametersWrapper final : public UnitParametersWrapper
{
public:
    explicit PhaserParametersWrapper(audio::PhaserUnit& phaserUnit) : unit(&phaserUnit) {}

    bool hasTimeParameters() override { return true; }
    int getNumParameters() override { return 5; }
    void getTimeParameters(std::vector<TimeParameter>& parameters) override;
    bool getTimeParameterRange(int index, double& minMs, double& maxMs) override;
    /** Index 4: rate = 1000 / ms Hz, or the normalised rate mapping. */
    void setTimeParameter(int index, bool normalised, double value) override;

    audio::PhaserUnit* unit;
    const qdp::MelRange sweepRange { 80.0, 12000.0 };
    const double rateMinimum = static_cast<double>(0.01f);
    const double rateWidth = static_cast<double>(29.99f);

private:
    JUCE_LEAK_DETECTOR(PhaserParametersWrapper)
};

/** A six-stage phaser; restarts its sweep on the effect's starting block and stops on its
    stopping block. */
class PhaserFx final : public UnitFx
{
public:
    /** Takes the unit. */
    explicit PhaserFx(audio::PhaserUnit* unit);

    const TweakInfo& getOwnTweakInfo(int index) override;
    audio::PhaserUnit& getPhaserUnit() const { return *phaser; }

protected:
    double toUnitValue(int index, double normalised) override;
    double toNormalised(int index, double unitValue) override;
    void applyToUnit(int index, double unitValue) override;
    juce::String formatUnitValue(int index, double unitValue) override;
    void blockStarting(int32_t effectState, bool bypassedThisBlock) override;

private:
    audio::PhaserUnit* phaser;
    PhaserParametersWrapper* wrapper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PhaserFx)
};
} // namespace fx
