/*
 * Sends each channel through six first-order all-pass stages whose shared coefficient is swept by
 * a sine, then mixes the result with the input. Setters store a value and raise a flag; process
 * has applyChanges turn flagged values into per-channel state before each run of at most 32
 * samples. Phase, stage memories and last output live in that state and carry the sweep and the
 * feedback across blocks.
 */
#include "dsp/units/PhaserUnit.h"

#include <algorithm>
#include <cmath>

namespace audio
{
namespace
{
constexpr float twoPi = 6.2831855f;
} // namespace

// At least one state is allocated, even for a channel count of zero or less.
PhaserUnit::PhaserUnit(int32_t channels)
    : BusUnit(channels), channelStates(std::make_unique<ChannelState[]>(static_cast<size_t>(std::max(channels, 1))))
{
}

void PhaserUnit::setFeedback(double value)
{
    if (!unchanged(value, feedback))
    {
        feedback = value;
        feedbackDirty = true;
    }
}

void PhaserUnit::setDepth(double value)
{
    if (!unchanged(value, depth))
    {
        depth = value;
        depthDirty = true;
    }
}

void PhaserUnit::setMinFrequency(double hertz)
{
    if (!unchanged(hertz, minFrequency))
    {
        minFrequency = hertz;
        rangeDirty = true;
    }
}

void PhaserUnit::setMaxFrequency(double hertz)
{
    if (!unchanged(hertz, maxFrequency))
    {
        maxFrequency = hertz;
        rangeDirty = true;
    }
}

void PhaserUnit::setRate(double hertz)
{
    if (!unchanged(hertz, rate))
    {
        rate = hertz;
        rateDirty = true;
    }
}

void PhaserUnit::prepare(const ProcessSetup& setup)
{
    sampleRate = setup.sampleRate;
    depthDirty = feedbackDirty = rangeDirty = rateDirty = true;
}

void PhaserUnit::applyChanges()
{
    if (feedbackDirty)
    {
        feedbackDirty = false;
        for (int c = 0; c < numChannels; ++c)
            channelStates[static_cast<size_t>(c)].feedback = static_cast<float>(feedback);
    }
    if (depthDirty)
    {
        depthDirty = false;
        for (int c = 0; c < numChannels; ++c)
            channelStates[static_cast<size_t>(c)].depth = static_cast<float>(depth);
    }
    if (rangeDirty)
    {
        rangeDirty = false;
        // Frequencies become fractions of half the sample rate: at 48000 Hz, 480 Hz is stored as
        // 0.02.
        const auto half = static_cast<float>(sampleRate * 0.5);
        for (int c = 0; c < numChannels; ++c)
        {
            ChannelState& s = channelStates[static_cast<size_t>(c)];
            s.minimum = static_cast<float>(minFrequency) / half;
            s.maximum = static_cast<float>(maxFrequency) / half;
            s.range = s.maximum - s.minimum;
        }
    }
    if (rateDirty)
    {
        rateDirty = false;
        // Radians per sample: 0.5 Hz at 48000 Hz takes 96000 samples for one full sweep.
        const auto increment = static_cast<float>(rate / sampleRate) * twoPi;
        for (int c = 0; c < numChannels; ++c)
            channelStates[static_cast<size_t>(c)].phaseIncrement = increment;
    }
}

void PhaserUnit::process(ProcessContext& context)
{
    if (state != 1 && enabled != 0)
    {
        state = 1;
        for (int c = 0; c < numChannels; ++c)
        {
            ChannelState& s = channelStates[static_cast<size_t>(c)];
            s.range = s.lastOutput = s.phaseIncrement = s.phase = 0.0f;
        }
        // Without these flags the range and increment zeroed above would stay zero and the sweep
        // would stand still.
        depthDirty = feedbackDirty = rangeDirty = rateDirty = true;
    }
    else if (state == 1 && enabled == 0)
    {
        state = 0;
    }
    // applyChanges divides by the sample rate, so it must not be reached before a positive one is
    // set.
    if (state != 1 || sampleRate <= 0.0)
        return;

    juce::AudioBuffer<float>& buffer = *context.buffer;
    const int n = buffer.getNumSamples();
    const int channels = channelsIn(buffer);
    float* const* data = buffer.getArrayOfWritePointers();
    for (int offset = 0; offset < n; offset += 32)
    {
        // A block of 100 samples runs as 32, 32, 32 and 4, so a changed parameter need not wait
        // for the next block.
        const int m = std::min(32, n - offset);
        applyChanges();
        for (int c = 0; c < channels; ++c)
        {
            ChannelState& s = channelStates[static_cast<size_t>(c)];
            float* x = data[c] + offset;
            for (int i = 0; i < m; ++i)
            {
                const float sine = std::sin(s.phase);
                s.phase += s.phaseIncrement;
                // One subtraction is enough as long as the increment stays below a full turn, that
                // is, the rate below the sample rate.
                if (s.phase > twoPi)
                    s.phase -= twoPi;
                // A sine of -1 gives the minimum, 0 the midpoint and 1 the maximum.
                const float w = (sine + 1.0f) * s.range * 0.5f + s.minimum;
                const float a = (1.0f - w) / (1.0f + w);
                float u = s.lastOutput * s.feedback + x[i];
                for (int k = 5; k >= 0; --k) // stage 1 is the last in memory
                {
                    // With a = 0.5, an empty state and u = 1, out is -0.5 and the state becomes
                    // 0.75, which the next sample receives. The state update needs the new out, so
                    // the order matters.
                    const float out = s.stageState[k] - a * u;
                    s.stageState[k] = u + a * out;
                    u = out;
                }
                // Feedback takes the wet signal before the depth mix, so depth does not alter the
                // loop.
                s.lastOutput = u;
                x[i] = u * s.depth + (1.0f - s.depth) * x[i];
            }
        }
    }
}
} // namespace audio
