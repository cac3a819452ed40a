/*
 * Each block is cut into sub-blocks of at most 32 samples; for each, the clock advances, the
 * selected oscillator gives a value, and the gain ramps from the previous one towards it. The
 * clock and last gain live in the oscillator bank and carry over between blocks, which keeps the
 * gain continuous.
 */
#include "dsp/units/TremoloUnit.h"

#include "dsp/qdp/VectorOps.h"

#include <algorithm>

namespace audio
{
void TremoloUnit::OscillatorBank::setRate(int32_t which, double hertz)
{
    switch (which)
    {
        case 0: square.setRate(hertz, timeMs); break;
        case 1: sine.setRate(hertz, timeMs); break;
        case 2: triangle.setRate(hertz, timeMs); break;
        case 3: sawtooth.setRate(hertz, timeMs); break;
        default: break;
    }
}

// An unknown kind yields 0, so the gain rests at 1 - depth, or at 1 when inverted.
double TremoloUnit::OscillatorBank::valueOf(int32_t which)
{
    switch (which)
    {
        case 0: return square.getValue(timeMs);
        case 1: return sine.getValue(timeMs);
        case 2: return triangle.getValue(timeMs);
        case 3: return sawtooth.getValue(timeMs);
        default: return 0.0;
    }
}

TremoloUnit::TremoloUnit(int32_t channels) : BusUnit(channels), oscillators(std::make_unique<OscillatorBank>())
{
    // The selected oscillator runs at the stored rate from the start.
    oscillators->setRate(kind, rate);
}

// Only the selected oscillator receives rate changes, so a newly chosen one must be given the
// stored rate here.
void TremoloUnit::setKind(int32_t value)
{
    kind = value;
    oscillators->setRate(kind, rate);
}

void TremoloUnit::setRate(double hertz)
{
    rate = hertz;
    oscillators->setRate(kind, rate);
}

void TremoloUnit::prepare(const ProcessSetup& setup)
{
    oscillators->sampleRate = setup.sampleRate;
    oscillators->timeMs = 0.0;
    oscillators->lastGain = 1.0;
}

void TremoloUnit::release()
{
    oscillators->sampleRate = 0.0;
    oscillators->timeMs = 0.0;
    oscillators->lastGain = 1.0;
}

void TremoloUnit::process(ProcessContext& context)
{
    OscillatorBank& bank = *oscillators;
    // The rate is 0 before prepare and after release; returning here also avoids dividing by it.
    if (bank.sampleRate <= 0.0)
        return;
    juce::AudioBuffer<float>& buffer = *context.buffer;
    const int n = buffer.getNumSamples();
    const int channels = channelsIn(buffer);
    const bool clear = buffer.hasBeenCleared();

    for (int offset = 0; offset < n; offset += 32)
    {
        const int m = std::min(32, n - offset);
        // Time moves first, so the value read belongs to the end of the sub-block, where the ramp
        // is heading.
        bank.timeMs += m * 1000.0 / bank.sampleRate;
        const double v = bank.valueOf(kind);
        // With depth 0.5, a value of 0 gives gain 0.5 and 1 gives 1.0; invert swaps the two.
        const double g = 1.0 - depth + (invert ? 1.0 - v : v) * depth;
        const auto target = static_cast<float>(g);
        const auto from = static_cast<float>(bank.lastGain);
        // A cleared buffer is left untouched, but time and gain still advance, so the modulation
        // keeps its phase through silence.
        if (!clear)
        {
            for (int c = 0; c < channels; ++c)
            {
                float* data = buffer.getWritePointer(c) + offset;
                if (target != from)
                {
                    // From 1.0 to 0.5 over 32 samples the last factor is 0.515625; the next
                    // sub-block starts at exactly 0.5.
                    const float step = (target - from) / static_cast<float>(m);
                    for (int k = 0; k < m; ++k)
                        data[k] *= from + static_cast<float>(k) * step;
                }
                else if (from == 0.0f)
                {
                    qdp::zero<float>(data, static_cast<uint64_t>(m));
                }
                else if (from != 1.0f)
                {
                    qdp::multiplyConstant<float>(data, from, static_cast<uint64_t>(m));
                }
            }
        }
        bank.lastGain = g;
    }
}
} // namespace audio
