#pragma once

#include "dsp/qdp/MelRange.h"
#include "dsp/units/BitCrusherUnit.h"
#include "fx/units/DecibelRange.h"
#include "fx/units/UnitFx.h"

namespace fx
{
/** The bit crusher: a shelf, a sample-and-hold and a quantiser mixed with the input. Has no
    wrapper (no time parameters); holds its mapping constants itself. */
class BitCrusherFx final : public UnitFx
{
public:
    /** The 17 bit resolutions the "Bit resolution" tweak steps through. */
    static constexpr int numResolutions = 17;
    static const int32_t resolutions[numResolutions];

    /** Takes the unit. */
    explicit BitCrusherFx(audio::BitCrusherUnit* unit);

    const TweakInfo& getOwnTweakInfo(int index) override;
    audio::BitCrusherUnit& getCrusherUnit() const { return *crusher; }

protected:
    double toUnitValue(int index, double normalised) override;
    double toNormalised(int index, double unitValue) override;
    void applyToUnit(int index, double unitValue) override;
    juce::String formatUnitValue(int index, double unitValue) override;

private:
    audio::BitCrusherUnit* crusher;
    const qdp::MelRange downsamplingRange { 200.0, 16000.0 };
    const DecibelRange gainRange { -12.0, 24.0, 20.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BitCrusherFx)
};
} // namespace fx
