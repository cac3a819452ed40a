#include "dsp/units/GainUnit.h"

#include "dsp/qdp/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace audio
{
void GainUnit::prepare(const ProcessSetup&) { rampFactor = 0.25; }

void GainUnit::process(ProcessContext& context)
{
    juce::AudioBuffer<float>& buffer = *context.buffer;
    const int n = buffer.getNumSamples();
    const int channels = channelsIn(buffer);
    const double target = bypassed ? 1.0 : gain;

    if (bypassed && currentGain == 1.0)
        return;
    if (currentGain == target)
    {
        if (currentGain == 1.0)
            return;
        for (int c = 0; c < channels; ++c)
            qdp::multiplyConstant<float>(buffer.getWritePointer(c), static_cast<float>(currentGain),
                                         static_cast<uint64_t>(n));
        return;
    }

    const double next = (target - currentGain) * rampFactor + currentGain;
    // A jump of more than four times unity would make the ramp longer than the block.
    const int r = std::min(n, static_cast<int>(rampFactor * std::abs(target - currentGain) * n));
    const float from = static_cast<float>(currentGain);
    const float to = static_cast<float>(next);
    const bool clear = buffer.hasBeenCleared();
    for (int c = 0; c < channels; ++c)
    {
        if (r > 0 && !clear)
        {
            float* data = buffer.getWritePointer(c);
            if (from != to)
            {
                const float step = (to - from) / static_cast<float>(r);
                for (int i = 0; i < r; ++i)
                    data[i] *= from + step * static_cast<float>(i);
            }
            else if (from == 0.0f)
            {
                qdp::zero<float>(data, static_cast<uint64_t>(r));
            }
            else if (from != 1.0f)
            {
                qdp::multiplyConstant<float>(data, from, static_cast<uint64_t>(r));
            }
        }
        if (n - r > 0 && next != 1.0)
            qdp::multiplyConstant<float>(buffer.getWritePointer(c) + r, to, static_cast<uint64_t>(n - r));
    }
    // Within single precision of the target the gain is the target: the quarter steps would
    // otherwise stop one double short of it for ever and never reach the no-work case.
    currentGain = to == static_cast<float>(target) ? target : next;
}
} // namespace audio
