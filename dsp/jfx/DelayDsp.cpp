/*
 * Sets the delay's starting mix, parameter names and display texts on top of the generic wrapper.
 * Names and types are set by internal index, while values and texts are asked for by exposed
 * index.
 */
#include "dsp/jfx/DelayDsp.h"

#include "dsp/jfx/DspKernelSupport.h"

namespace jfx
{
DelayDsp::DelayDsp(Settings settings) : Dsp(delayModule(), settings)
{
    setName("Delay");
    setParameter(0, 0.5f);
    const char* names[] = { "WetDry", nullptr,       "Time",           "Feedback",          "LowPassFrequency",
                            "Q",      "TimeEnvelop", "BandPassWetDry", "BandPassFrequency", "BandPassQ" };
    for (int i = 0; i < 10; ++i)
        if (names[i] != nullptr)
            setParameterName(i, names[i]);
    setParameterType(2, timeType);
    // From here on exposed 1 is internal 2, the time, and later parameters move down likewise.
    hideParameter(1);
}

void DelayDsp::getParameterText(int index, char* text, int textSize, float value)
{
    const auto v = static_cast<double>(value);
    // Translated first, so exposed 1 with 1020 prints as a time in ms; an index out of range
    // becomes -1 and reaches default.
    switch (toInternalIndex(index))
    {
        case 0:
        case 3:
        case 7: kernel::print(text, textSize, "%3.2f%%", v * 100.0); break;
        case 2:
        case 6: kernel::print(text, textSize, "%5.0fms", v); break;
        case 4:
        case 8: kernel::print(text, textSize, "%5.2fHz", v); break;
        case 5:
        case 9: kernel::print(text, textSize, "%1.2f", v); break;
        default: kernel::print(text, textSize, "%s", ""); break;
    }
}
} // namespace jfx
