#include "dsp/units/BitCrusher.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace audio
{
void BitCrusher::prepare(int32_t channels, double rate)
{
    numChannels = channels;
    sampleRate = rate;
    held = std::make_unique<float[]>(static_cast<size_t>(std::max(channels, 1)));
    phase = 0.0f;
}

void BitCrusher::reset()
{
    phase = 0.0f;
    if (held != nullptr)
        std::fill(held.get(), held.get() + numChannels, 0.0f);
}

void BitCrusher::release()
{
    held.reset();
    numChannels = 0;
    sampleRate = 0.0;
}

float BitCrusher::quantise(float x, float step)
{
    // Silence stays silence: zero (and denormal residue, which reads as zero on the audio
    // thread) holds 0 instead of being raised to one step.
    if (std::abs(x) < std::numeric_limits<float>::min())
        return 0.0f;
    // Positive values round up to a whole number of steps, negative ones to the nearest step.
    const double y = static_cast<double>(x / step) + 0.5;
    const double q = std::nearbyint(y >= 0.0 ? y + 0.499999985 : y - 0.499999985);
    return static_cast<float>(q * static_cast<double>(step));
}

void BitCrusher::process(ProcessBuffer<float>& view)
{
    const int32_t total = view.getNumSamples();
    if (total <= 0 || held == nullptr || sampleRate <= 0.0)
        return;
    const float step = std::ldexp(1.0f, -bits);
    const auto ratio = static_cast<float>(downsamplingFrequency / sampleRate);
    const int channels = std::min(view.getNumChannels(), numChannels);

    for (int32_t offset = 0; offset < total; offset += 32)
    {
        const int32_t m = std::min<int32_t>(32, total - offset);
        float p = phase;
        for (int c = 0; c < channels; ++c)
        {
            float* data = view.getChannel(c) + offset;
            float& value = held[static_cast<size_t>(c)];
            p = phase;
            for (int32_t i = 0; i < m; ++i)
            {
                p += ratio;
                if (p > 1.0f)
                {
                    value = quantise(data[i], step);
                    p -= 1.0f;
                }
                data[i] = value;
            }
        }
        phase = p;
    }
}
} // namespace audio
