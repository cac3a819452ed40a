#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace tarvelion::test
{
/** The frequency of a tone in x[from, to) from its rising zero crossings, each placed between its
    two samples by linear interpolation; 0 when fewer than two crossings are found. */
inline double zeroCrossingFrequency(const std::vector<float>& x, double sampleRate, size_t from = 0,
                                    size_t to = static_cast<size_t>(-1))
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to && i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

/** One cycle of 2^order samples whose spectrum is flat (every bin below Nyquist the same magnitude,
    phases drawn from seed), scaled to the given peak. Repeated, every window of one cycle's length
    has exactly that spectrum wherever it starts, so a filter's response reads without the scatter
    of random noise. */
inline std::vector<float> flatSpectrumCycle(int order, float peak, unsigned seed = 7)
{
    const size_t n = size_t { 1 } << order;
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> phase(0.0f, 2.0f * juce::MathConstants<float>::pi);
    std::vector<float> data(2 * n, 0.0f); // interleaved complex bins, as the inverse transform takes them
    for (size_t k = 1; k < n / 2; ++k)
    {
        const float p = phase(generator);
        data[2 * k] = std::cos(p);
        data[2 * k + 1] = std::sin(p);
    }
    juce::dsp::FFT(order).performRealOnlyInverseTransform(data.data());
    data.resize(n);
    float largest = 0.0f;
    for (const float v : data)
        largest = std::max(largest, std::abs(v));
    for (float& v : data)
        v *= peak / largest;
    return data;
}

/** The energy in dB of each octave band from 20 Hz (band b holds 20 x 2^b .. 20 x 2^(b+1) Hz) of
    x[from, to), summed over the whole windows of 2^order samples that fit there (rectangular
    windows: meant for a signal that repeats every 2^order samples, such as flatSpectrumCycle). */
inline std::vector<double> octaveBandLevels(const std::vector<float>& x, size_t from, size_t to, double sampleRate,
                                            int order, int bands = 10)
{
    const size_t n = size_t { 1 } << order;
    juce::dsp::FFT fft(order);
    std::vector<double> energy(static_cast<size_t>(bands), 0.0);
    std::vector<float> frame(2 * n);
    for (size_t start = from; start + n <= std::min(to, x.size()); start += n)
    {
        std::fill(frame.begin(), frame.end(), 0.0f);
        std::copy(x.begin() + static_cast<std::ptrdiff_t>(start), x.begin() + static_cast<std::ptrdiff_t>(start + n),
                  frame.begin());
        fft.performFrequencyOnlyForwardTransform(frame.data());
        for (size_t k = 1; k < n / 2; ++k)
        {
            const double band =
                std::floor(std::log2(static_cast<double>(k) * sampleRate / static_cast<double>(n) / 20.0));
            if (band >= 0.0 && band < bands)
                energy[static_cast<size_t>(band)] += static_cast<double>(frame[k]) * frame[k];
        }
    }
    for (double& e : energy)
        e = 10.0 * std::log10(e + 1e-30);
    return energy;
}

/** The period in seconds with which x[from, from + 2^order) repeats: the shortest lag, between
    minimumSeconds and half the window, whose autocorrelation (per overlapping sample) comes within
    10 % of the largest there, moved onto the top of its peak. 0 when the window does not fit. */
inline double repeatPeriod(const std::vector<float>& x, size_t from, double sampleRate, int order,
                           double minimumSeconds = 0.005)
{
    const size_t n = size_t { 1 } << order;
    if (from + n > x.size())
        return 0.0;
    juce::dsp::FFT fft(order + 1);
    std::vector<float> data(4 * n, 0.0f);
    std::copy(x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(from + n),
              data.begin());
    fft.performRealOnlyForwardTransform(data.data());
    for (size_t k = 0; k <= n; ++k)
    {
        data[2 * k] = data[2 * k] * data[2 * k] + data[2 * k + 1] * data[2 * k + 1];
        data[2 * k + 1] = 0.0f;
    }
    fft.performRealOnlyInverseTransform(data.data());
    const auto lagMin = static_cast<size_t>(minimumSeconds * sampleRate);
    std::vector<double> r(n / 2, 0.0);
    double largest = 0.0;
    for (size_t lag = lagMin; lag < n / 2; ++lag)
    {
        r[lag] = data[lag] / static_cast<double>(n - lag);
        largest = std::max(largest, r[lag]);
    }
    for (size_t lag = lagMin; lag < n / 2; ++lag)
        if (r[lag] >= 0.9 * largest)
        {
            while (lag + 1 < n / 2 && r[lag + 1] > r[lag])
                ++lag;
            return static_cast<double>(lag) / sampleRate;
        }
    return 0.0;
}
} // namespace tarvelion::test
