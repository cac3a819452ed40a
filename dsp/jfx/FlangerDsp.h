#pragma once

#include "dsp/jfx/Dsp.h"

namespace jfx
{
/** the flanger ("Flanger") as a Dsp, with its exposed parameter names and texts. */
class FlangerDsp : public Dsp
{
public:
    explicit FlangerDsp(Settings settings = {});

    void getParameterText(int index, char* text, int textSize, float value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FlangerDsp)
};
} // namespace jfx
