#pragma once

#include "dsp/jfx/Dsp.h"
#include "dsp/units/BusUnit.h"

#include <memory>

namespace audio
{
/** Hosts one jfx::Dsp (owned) and feeds it interleaved stereo blocks; always two channels. */
class DspUnit : public BusUnit
{
public:
    explicit DspUnit(std::unique_ptr<jfx::Dsp> hosted);
    ~DspUnit() override;

    /** The bus ports, and the Dsp's tail as the unit's tail. */
    void describe(UnitDescription& description) override;
    void prepare(const ProcessSetup& setup) override;
    void process(ProcessContext& context) override;
    void release() override;

    jfx::Dsp& getDsp() const { return *dsp; }

private:
    void freeScratch();

    std::unique_ptr<jfx::Dsp> dsp;
    int32_t scratchCapacity = 0; // floats
    float* scratch = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DspUnit)
};
} // namespace audio
