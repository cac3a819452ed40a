#pragma once

#include "dsp/jfx/Dsp.h"

namespace jfx
{
/** the steep high-pass cascade ("HighPass") as a Dsp, with its exposed parameter names and texts. */
class HiPassDsp : public Dsp
{
public:
    explicit HiPassDsp(Settings settings = {});

    void getParameterText(int index, char* text, int textSize, float value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HiPassDsp)
};
} // namespace jfx
