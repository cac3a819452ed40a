/*
 * Presents the low-pass module as a Dsp: the constructor names and hides parameters, and
 * getParameterText chooses each format by internal index.
 */
#include "dsp/jfx/LowPassDsp.h"

#include "dsp/jfx/DspKernelSupport.h"

namespace jfx
{
LowPassDsp::LowPassDsp(Settings settings) : Dsp(lowPassModule(), settings)
{
    setName("LowPass");
    setParameter(0, 0.5f);
    setParameterName(2, "Freq");
    setParameterName(3, "Rez");
    setParameterName(4, "Sat Color");
    hideParameter(1);
}

void LowPassDsp::getParameterText(int index, char* text, int textSize, float value)
{
    const auto v = static_cast<double>(value);
    switch (toInternalIndex(index))
    {
        case 2: kernel::print(text, textSize, "%0.5fHz", v); break;
        // A value of 0.3 reads 30.000 here, without a unit; the group below would print 30.00%.
        case 3: kernel::print(text, textSize, "%0.3f", v * 100.0); break;
        case 0:
        case 4:
        case 5: kernel::print(text, textSize, "%3.2f%%", v * 100.0); break;
        default: kernel::print(text, textSize, "%s", ""); break;
    }
}
} // namespace jfx
