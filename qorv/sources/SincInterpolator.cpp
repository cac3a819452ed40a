/*
 * Resamples interleaved frames by weighting the input frames around each fractional position with
 * a windowed sinc. One half of the symmetric kernel is tabulated once and shared by every
 * instance, beside a table of differences for linear interpolation between entries. Depending on
 * speed and position, interpolate copies frames, holds the last output, sums five frames a side,
 * or sums more frames under a stretched kernel. The last frame produced is kept for the hold.
 */
#include "qorv/sources/SincInterpolator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qorv
{
namespace
{
// The zeros past tableLength let phase 3200, reached on the right side when the fraction is 0,
// read its entry and difference inside the arrays.
constexpr int paddedLength = 3204;

double besselI0(double x)
{
    // Power series; converges quickly for the arguments of a Kaiser window with beta 8.
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 60; ++k)
    {
        // Each term comes from the one before: for x = 8, q is 16 and the terms run 1, 16, 64,
        // 113.8 before they shrink.
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

struct Tables
{
    std::array<float, paddedLength> h {};
    std::array<float, paddedLength> dh {};

    Tables()
    {
        constexpr double beta = 8.0;
        const double i0Beta = besselI0(beta);
        for (int i = 0; i < SincInterpolator::tableLength; ++i)
        {
            const double x = i / static_cast<double>(SincInterpolator::pointsPerZero);
            const double sinc =
                i == 0 ? 1.0 : std::sin(juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
            const double t = i / static_cast<double>(SincInterpolator::tableLength - 1);
            const double kaiser = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - t * t))) / i0Beta;
            h[static_cast<size_t>(i)] = static_cast<float>(sinc * kaiser);
        }
        for (size_t i = 0; i + 1 < h.size(); ++i)
            dh[i] = h[i + 1] - h[i];
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}
} // namespace

// Touching the tables here builds them at construction, so interpolate never pays for it.
SincInterpolator::SincInterpolator(int numChannels) : channels(std::clamp(numChannels, 1, 2)) { tables(); }

float SincInterpolator::coefficient(double phase) noexcept
{
    const auto& t = tables();
    const auto i = static_cast<size_t>(phase);
    if (i >= t.h.size())
        return 0.0f;
    return t.h[i] + t.dh[i] * static_cast<float>(phase - static_cast<double>(i));
}

void SincInterpolator::interpolate(const float* history, double x, float* output, int frames) noexcept
{
    const auto& t = tables();
    constexpr double edge = pointsPerZero * zeros; // 3200
    // Unlike coefficient, this has no bounds check: the loops below must keep the phase within 0
    // to 3200.
    const auto tap = [&](double phase) -> double {
        const auto k = static_cast<size_t>(phase);
        return static_cast<double>(t.h[k] + t.dh[k] * static_cast<float>(phase - static_cast<double>(k)));
    };

    if (speed == 1.0 && x == std::floor(x) && frames > 0)
    {
        // At speed 1 on whole frames every tap but the middle one falls on a zero of the kernel:
        // the output is the history's frames as they are.
        const float* first = history + static_cast<int>(x) * channels;
        std::copy(first, first + frames * channels, output);
        lastLeft = output[(frames - 1) * channels];
        if (channels == 2)
            lastRight = output[(frames - 1) * channels + 1];
        return;
    }

    for (int n = 0; n < frames; ++n, x += speed)
    {
        float* out = output + n * channels;
        if (speed == 0.0)
        {
            out[0] = lastLeft;
            if (channels == 2)
                out[1] = lastRight;
            continue;
        }
        const auto i = static_cast<int>(std::floor(x));
        const double f = x - i;
        double left = 0.0, right = 0.0;
        const auto add = [&](int index, double c) {
            const float* frame = history + index * channels;
            left += frame[0] * c;
            if (channels == 2)
                right += frame[1] * c;
        };

        if (speed <= 1.0)
        {
            for (int k = 0; k < zeros; ++k)
                add(i - k, tap(pointsPerZero * f + pointsPerZero * k));
            // The right-hand frames lie 1 - f away, so f = 0.25 starts this side at phase 480 and
            // the left at 160.
            for (int k = 0; k < zeros; ++k)
                add(i + 1 + k, tap(pointsPerZero * (1.0 - f) + pointsPerZero * k));
        }
        else
        {
            // A smaller table step reaches more frames: at speed 2 and f = 0.5 the phases run 160,
            // 480 up to 3040, ten frames a side instead of five.
            const double step = pointsPerZero / speed;
            int index = i;
            for (double phase = pointsPerZero * f / speed; phase < edge; phase = std::floor(phase) + step)
                add(index--, tap(phase));
            index = i + 1;
            for (double phase = pointsPerZero * (1.0 - f) / speed; phase < edge; phase = std::floor(phase) + step)
                add(index++, tap(phase));
            // About speed times as many taps were summed, so dividing by speed keeps the level.
            const double scale = 1.0 / speed;
            left *= scale;
            right *= scale;
        }
        out[0] = static_cast<float>(left);
        lastLeft = out[0];
        if (channels == 2)
        {
            out[1] = static_cast<float>(right);
            lastRight = out[1];
        }
    }
}
} // namespace qorv
