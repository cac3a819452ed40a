#pragma once

// Conversions between sample positions and time. A position may lie before the start (a player
// running backwards, a loop moved back past zero): rounding goes half away from zero, so -2.5
// samples is -3 as 2.5 is 3, and -0.4 is 0 rather than truncated upwards.

#include <cmath>
#include <cstdint>
#include <limits>

namespace audio
{
/** The whole sample nearest to a fractional position, halves away from zero. NaN gives 0 and
    positions beyond the 64-bit range its nearest end. */
inline int64_t roundToSample(double samples) noexcept
{
    constexpr double limit = static_cast<double>(std::numeric_limits<int64_t>::max()); // 2^63 exactly
    if (std::isnan(samples))
        return 0;
    if (samples >= limit)
        return std::numeric_limits<int64_t>::max();
    if (samples <= -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::llround(samples));
}

/** The sample position of a time in milliseconds at the rate (ms × rate / 1000, rounded). */
inline int64_t msToSamples(double ms, double sampleRate) noexcept { return roundToSample(ms * sampleRate / 1000.0); }

/** The sample position of a time in seconds at the rate. */
inline int64_t secondsToSamples(double seconds, double sampleRate) noexcept
{
    return roundToSample(seconds * sampleRate);
}

/** A position at one rate as the nearest position at another: factor is the new rate over the old. */
inline int64_t rescaleSamples(int64_t samples, double factor) noexcept
{
    return roundToSample(static_cast<double>(samples) * factor);
}

/** The time in milliseconds of a sample position at the rate; 0 without a rate. */
inline double samplesToMs(int64_t samples, double sampleRate) noexcept
{
    return sampleRate > 0.0 ? static_cast<double>(samples) * 1000.0 / sampleRate : 0.0;
}

/** The time in seconds of a sample position at the rate; 0 without a rate. */
inline double samplesToSeconds(int64_t samples, double sampleRate) noexcept
{
    return sampleRate > 0.0 ? static_cast<double>(samples) / sampleRate : 0.0;
}
} // namespace audio
