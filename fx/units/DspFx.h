#pragma once

#include "dsp/jfx/Dsp.h"
#include "dsp/units/DspUnit.h"
#include "fx/units/UnitFx.h"

#include <memory>
#include <vector>

namespace fx
{
/** A hosted Dsp's parameters, read from the Dsp: its duration parameters (type 6) are
    tempo-syncable times within the parameter's own range. */
class DspParametersWrapper final : public UnitParametersWrapper
{
public:
    explicit DspParametersWrapper(jfx::Dsp& hostedDsp) : dsp(&hostedDsp) {}

    bool hasTimeParameters() override;
    int getNumParameters() override;
    void getTimeParameters(std::vector<TimeParameter>& parameters) override;
    bool getTimeParameterRange(int index, double& minMs, double& maxMs) override;
    /** The milliseconds, or minimum + x (maximum - minimum) when normalised. */
    void setTimeParameter(int index, bool normalised, double value) override;

    /** Parameter index's value for a normalised x, in single precision as the Dsp holds it. */
    double toValue(int index, double x) const;
    /** The normalised form of a parameter value (0 for an empty range). */
    double toNormalised(int index, double value) const;

    jfx::Dsp* dsp;

private:
    JUCE_LEAK_DETECTOR(DspParametersWrapper)
};

/** An effect over a hosted jfx::Dsp: one tweak per Dsp parameter, in the Dsp's order. */
class DspFx final : public UnitFx
{
public:
    /** Hosts dsp in a unit of its own. */
    explicit DspFx(std::unique_ptr<jfx::Dsp> dsp);

    const TweakInfo& getOwnTweakInfo(int index) override;
    /** The tail the unit declares, in ms. */
    void setTail(int32_t milliseconds);
    jfx::Dsp& getDsp() const { return unit->getDsp(); }

protected:
    double toUnitValue(int index, double normalised) override;
    double toNormalised(int index, double unitValue) override;
    void applyToUnit(int index, double unitValue) override;
    juce::String formatUnitValue(int index, double unitValue) override;
    /** The effect base's setTweak notifies; a Dsp tweak write does not notify twice. */
    bool notifiesOwnWrites() const override { return false; }

private:
    explicit DspFx(audio::DspUnit* hostingUnit);

    audio::DspUnit* unit;
    DspParametersWrapper* wrapper;
    std::vector<TweakInfo> infos;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DspFx)
};
} // namespace fx
