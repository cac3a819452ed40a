#pragma once

#include "dsp/jfx/Dsp.h"

namespace jfx
{
/** the resonant four-pole low-pass ("LowPass") as a Dsp, with its exposed parameter names and texts. */
class LowPassDsp : public Dsp
{
public:
    explicit LowPassDsp(Settings settings = {});

    void getParameterText(int index, char* text, int textSize, float value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LowPassDsp)
};
} // namespace jfx
