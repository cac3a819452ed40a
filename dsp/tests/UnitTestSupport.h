#pragma once

#include "dsp/qdp/RandomSource.h"
#include "dsp/tests/DspTestSupport.h"
#include "dsp/units/Unit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <vector>

// Offline rendering helpers for the unit and DSP tests: generated signals, block-wise rendering
// through a unit, and a single-frequency measurement.

namespace dsptest
{
using Channels = std::vector<std::vector<float>>;

inline constexpr double pi = 3.14159265358979323846;

inline std::vector<float> sine(int n, double hertz, double rate, double amplitude = 1.0, double phase = 0.0)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * pi * hertz * i / rate + phase));
    return v;
}

inline std::vector<float> constant(int n, float value) { return std::vector<float>(static_cast<size_t>(n), value); }

/** Uniform noise in [-amplitude, amplitude) from a fixed seed. */
inline std::vector<float> noise(int n, uint64_t seed, float amplitude = 1.0f)
{
    qdp::RandomSource random(seed);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = (random.nextFloat() * 2.0f - 1.0f) * amplitude;
    return v;
}

/** A deterministic test programme: two sines and a little seeded noise, different per channel. */
inline Channels programme(int channels, int n, double rate)
{
    Channels c;
    for (int ch = 0; ch < channels; ++ch)
    {
        auto a = sine(n, 220.0 * (ch + 1), rate, 0.4);
        const auto b = sine(n, 3150.0 + 400.0 * ch, rate, 0.2, 0.3);
        const auto r = noise(n, 77 + static_cast<uint64_t>(ch), 0.05f);
        for (size_t i = 0; i < a.size(); ++i)
            a[i] += b[i] + r[i];
        c.push_back(std::move(a));
    }
    return c;
}

/** Renders input through unit in blocks of blockSize (the last one shorter). beforeBlock runs
    before each block with the block index. The unit must be prepared. */
inline Channels render(audio::Unit& unit, const Channels& input, int blockSize,
                       const std::function<void(int)>& beforeBlock = {})
{
    const int channels = static_cast<int>(input.size());
    const int n = static_cast<int>(input[0].size());
    Channels output(input);
    juce::AudioBuffer<float> block(channels, blockSize);
    int index = 0;
    for (int start = 0; start < n; start += blockSize, ++index)
    {
        const int m = std::min(blockSize, n - start);
        block.setSize(channels, m, false, false, true);
        for (int c = 0; c < channels; ++c)
            std::copy_n(input[static_cast<size_t>(c)].data() + start, m, block.getWritePointer(c));
        if (beforeBlock)
            beforeBlock(index);
        audio::ProcessContext context { &block };
        unit.process(context);
        for (int c = 0; c < channels; ++c)
            std::copy_n(block.getReadPointer(c), m, output[static_cast<size_t>(c)].data() + start);
    }
    return output;
}

/** Amplitude of the component at hertz over [start, start + count), by correlation. */
inline double amplitudeAt(const std::vector<float>& x, double hertz, double rate, int start, int count)
{
    double re = 0.0, im = 0.0;
    for (int i = start; i < start + count; ++i)
    {
        const double w = 2.0 * pi * hertz * i / rate;
        re += x[static_cast<size_t>(i)] * std::cos(w);
        im += x[static_cast<size_t>(i)] * std::sin(w);
    }
    return 2.0 * std::sqrt(re * re + im * im) / count;
}

inline double decibels(double ratio) { return 20.0 * std::log10(ratio); }

inline double peak(const std::vector<float>& x, int start = 0, int end = -1)
{
    double p = 0.0;
    for (int i = start; i < (end < 0 ? static_cast<int>(x.size()) : end); ++i)
        p = std::max(p, std::abs(static_cast<double>(x[static_cast<size_t>(i)])));
    return p;
}

/** Test fixture base: the plain-code backend of the vector operations. */
class UnitTest : public ::testing::Test
{
protected:
    void SetUp() override { useGenericBackend(); }
};
} // namespace dsptest
