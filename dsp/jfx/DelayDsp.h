#pragma once

#include "dsp/jfx/Dsp.h"

namespace jfx
{
/** the 12.8 s feedback delay ("Delay") as a Dsp, with its exposed parameter names and texts. */
class DelayDsp : public Dsp
{
public:
    explicit DelayDsp(Settings settings = {});

    void getParameterText(int index, char* text, int textSize, float value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DelayDsp)
};
} // namespace jfx
