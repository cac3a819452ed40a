/*
 * Presents a hosted Dsp as an effect whose tweaks and parameters share one index. The wrapper
 * holds the linear mapping between 0..1 and a parameter's range, and DspFx delegates to it, so
 * tweak writes and time writes use the same arithmetic. Names, ranges, defaults and texts are read
 * from the Dsp.
 */
#include "fx/units/DspFx.h"

#include "foundation/core/Assert.h"

namespace fx
{
namespace
{
bool isTime(const jfx::Dsp::ParameterInfo& p) { return p.type == jfx::Dsp::timeType; }
} // namespace

bool DspParametersWrapper::hasTimeParameters()
{
    for (int i = 0; i < dsp->getNumParameters(); ++i)
        if (isTime(dsp->getParameterInfo(i)))
            return true;
    return false;
}

int DspParametersWrapper::getNumParameters() { return dsp->getNumParameters(); }

// Lists every parameter, not just the durations, so that list positions stay equal to Dsp indices;
// the 1 or 0 in the middle marks the durations.
void DspParametersWrapper::getTimeParameters(std::vector<TimeParameter>& parameters)
{
    const int n = dsp->getNumParameters();
    parameters.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const auto& p = dsp->getParameterInfo(i);
        parameters[static_cast<size_t>(i)] = { p.name, isTime(p) ? 1 : 0, toNormalised(i, p.defaultValue) };
    }
}

bool DspParametersWrapper::getTimeParameterRange(int index, double& minMs, double& maxMs)
{
    // The bounds are tested before the parameter is looked up; on false the two outputs are left
    // untouched.
    if (index < 0 || index >= dsp->getNumParameters() || !isTime(dsp->getParameterInfo(index)))
        return false;
    minMs = dsp->getParameterInfo(index).minValue;
    maxMs = dsp->getParameterInfo(index).maxValue;
    return true;
}

void DspParametersWrapper::setTimeParameter(int index, bool normalised, double value)
{
    if (index >= 0 && index < dsp->getNumParameters())
        post(index, normalised ? toValue(index, value) : value);
}

// x is not clamped: a position outside 0..1 gives a value outside the parameter's range.
double DspParametersWrapper::toValue(int index, double x) const
{
    const auto& p = dsp->getParameterInfo(index);
    return static_cast<double>(p.minValue + static_cast<float>(x) * (p.maxValue - p.minValue));
}

double DspParametersWrapper::toNormalised(int index, double value) const
{
    const auto& p = dsp->getParameterInfo(index);
    const double width = static_cast<double>(p.maxValue) - p.minValue;
    // A parameter whose minimum equals its maximum would divide by zero here. Otherwise, 150 in
    // 100..300 gives 50 / 200 = 0.25.
    return width == 0.0 ? 0.0 : (value - p.minValue) / width;
}

DspFx::DspFx(std::unique_ptr<jfx::Dsp> dsp) : DspFx(new audio::DspUnit(std::move(dsp))) {}

// The cast relies on the base having been given exactly this wrapper type in the line before it.
DspFx::DspFx(audio::DspUnit* hostingUnit)
    : UnitFx(hostingUnit->getDsp().getInfo().name, hostingUnit, new DspParametersWrapper(hostingUnit->getDsp())),
      unit(hostingUnit), wrapper(static_cast<DspParametersWrapper*>(getParametersWrapper()))
{
    jfx::Dsp& dsp = unit->getDsp();
    for (int i = 0; i < dsp.getNumParameters(); ++i)
    {
        const auto& p = dsp.getParameterInfo(i);
        // flag 1 marks the parameters that are not durations
        infos.emplace_back(p.name, TweakInfo::normalKind, isTime(p) ? 0 : 1, 3,
                           wrapper->toNormalised(i, p.defaultValue), 1);
        // Seeds the Dsp's present value, which may differ from the default stored in the tweak
        // information above.
        seedUnitValue(i, dsp.getParameter(i));
    }
}

const TweakInfo& DspFx::getOwnTweakInfo(int index)
{
    VERIFY_OR_DEBUG_ASSERT(index >= 0 && index < static_cast<int>(infos.size())) { return getInvalidTweakInfo(); }
    return infos[static_cast<size_t>(index)];
}

void DspFx::setTail(int32_t milliseconds) { unit->getDsp().setTail(milliseconds); }

double DspFx::toUnitValue(int index, double x) { return wrapper->toValue(index, x); }

double DspFx::toNormalised(int index, double v) { return wrapper->toNormalised(index, v); }

void DspFx::applyToUnit(int index, double v) { unit->getDsp().setParameter(index, static_cast<float>(v)); }

juce::String DspFx::formatUnitValue(int index, double v)
{
    // Zero-filled, so the text is an empty string if the Dsp writes nothing.
    char text[64] = {};
    unit->getDsp().getParameterText(index, text, static_cast<int>(sizeof(text)), static_cast<float>(v));
    return text;
}
} // namespace fx
