#pragma once

#include "dsp/qdp/MelRange.h"
#include "dsp/units/BiFilterUnit.h"
#include "fx/units/UnitFx.h"

namespace fx
{
/** The bi-filter's parameters: no times; the constants of its mappings. */
class BiFilterParametersWrapper final : public UnitParametersWrapper
{
public:
    explicit BiFilterParametersWrapper(audio::BiFilterUnit& filterUnit) : unit(&filterUnit) {}

    bool hasTimeParameters() override { return false; }
    int getNumParameters() override { return 6; }
    void getTimeParameters(std::vector<TimeParameter>& parameters) override;
    bool getTimeParameterRange(int, double&, double&) override { return false; }
    void setTimeParameter(int, bool, double) override {}

    audio::BiFilterUnit* unit;
    const qdp::MelRange lowCutoffRange { 50.0, 20000.0 };
    const qdp::MelRange highCutoffRange { 50.0, 5250.0 };
    const double resonanceMinimum = static_cast<double>(0.707f);
    const double resonanceWidth = 5.0 - static_cast<double>(0.707f);

private:
    JUCE_LEAK_DETECTOR(BiFilterParametersWrapper)
};

/** A low-pass and a high-pass of which one may be active. Processes in place even while
    bypassed (inside a macro effect its leveller bypasses it). */
class BiFilterFx final : public UnitFx
{
public:
    /** Takes the unit. */
    explicit BiFilterFx(audio::BiFilterUnit* unit);

    const TweakInfo& getOwnTweakInfo(int index) override;
    core::Ref<CombinableTweak::Combinator> createCombinator(int index) override;
    audio::BiFilterUnit& getFilterUnit() const { return *filter; }
    /** Stored for the owner; the filter does not depend on it. */
    void setModeFlag(int flag) override { modeFlag = flag; }
    int getModeFlag() const override { return modeFlag; }

protected:
    double toUnitValue(int index, double normalised) override;
    double toNormalised(int index, double unitValue) override;
    void applyToUnit(int index, double unitValue) override;
    juce::String formatUnitValue(int index, double unitValue) override;

private:
    audio::BiFilterUnit* filter;
    BiFilterParametersWrapper* wrapper;
    int modeFlag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BiFilterFx)
};
} // namespace fx
