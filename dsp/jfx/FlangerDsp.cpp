/*
 * Binds the flanger kernel to the Dsp base: construction sets the starting level, gives the
 * display names and removes internal parameter 1 from the exposed list. After that
 * getParameterText maps each exposed index back to the internal one before it chooses a format.
 */
#include "dsp/jfx/FlangerDsp.h"

#include "dsp/jfx/DspKernelSupport.h"

namespace jfx
{
FlangerDsp::FlangerDsp(Settings settings) : Dsp(flangerModule(), settings)
{
    setParameter(0, 0.5f);
    const char* names[] = { "Level", nullptr, "Time", "Sweep", "Feedback", "LFO", "Depth (%)", "Speed" };
    for (int i = 0; i < 8; ++i)
        if (names[i] != nullptr)
            setParameterName(i, names[i]);
    // From here exposed index 1 means internal 2, so callers must not use the kernel's own
    // numbering.
    hideParameter(1);
}

void FlangerDsp::getParameterText(int index, char* text, int textSize, float value)
{
    const auto v = static_cast<double>(value);
    switch (toInternalIndex(index))
    {
        case 0:
        case 6: kernel::print(text, textSize, "%3.2f%%", v * 100.0); break;
        case 2: kernel::print(text, textSize, "%5.2fms", v); break;
        case 3: kernel::print(text, textSize, "%5.2f", v * 100.0); break;
        case 4: kernel::print(text, textSize, "%3.2f%%", v); break;
        case 5:
        {
            static const char* const kinds[] = { "SINUS", "TRIANGLE", "SAWTOOTH", "SQUARE", "RANDOM" };
            const int kind = static_cast<int>(value);
            kernel::print(text, textSize, "%s", kind >= 1 && kind <= 5 ? kinds[kind - 1] : "UNKOWN");
            break;
        }
        case 7:
            // Speed is a cycle length in ms, so 5000 gives 0.20 Hz; zero has its own text to avoid
            // the division.
            if (value == 0.0f)
                kernel::print(text, textSize, "%s", "0.00Hz");
            else
                kernel::print(text, textSize, "%5.2fHz", 1000.0 / v);
            break;
        default: kernel::print(text, textSize, "%s", ""); break;
    }
}
} // namespace jfx
