/*
 * Presents the high-pass kernel through the Dsp base: construction renames it, starts it fully wet
 * and hides internal parameter 1, and getParameterText picks its format by internal index.
 */
#include "dsp/jfx/HiPassDsp.h"

#include "dsp/jfx/DspKernelSupport.h"

namespace jfx
{
HiPassDsp::HiPassDsp(Settings settings) : Dsp(hiPassModule(), settings)
{
    setName("HighPass");
    setParameter(0, 1.0f);
    setParameterName(0, "WetDry");
    setParameterName(3, "Resonance");
    setParameterName(2, "Frequency");
    // Exposed indices 1 to 4 now stand for internal 2 to 5.
    hideParameter(1);
}

void HiPassDsp::getParameterText(int index, char* text, int textSize, float value)
{
    const auto v = static_cast<double>(value);
    switch (toInternalIndex(index))
    {
        case 0: kernel::print(text, textSize, "%3.2f%%", v * 100.0); break;
        case 2: kernel::print(text, textSize, "%5.2fHz", v); break;
        case 3:
        case 5: kernel::print(text, textSize, "%3.2f", v); break;
        case 4: kernel::print(text, textSize, "%d", static_cast<int>(value)); break;
        default: kernel::print(text, textSize, "%s", ""); break;
    }
}
} // namespace jfx
