#pragma once

namespace qorv
{
/** Multiplies n samples by a straight line from start towards end: sample i by
    start + i * (end - start) / n, each factor computed afresh so no error accumulates. The last
    sample gets one step short of end; the next block starts at end. */
inline void applyGainRamp(float* data, int n, float start, float end) noexcept
{
    if (n <= 0)
        return;
    const float step = (end - start) / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        data[i] *= start + static_cast<float>(i) * step;
}

/** dst[i] += src[i] * (start + i * (end - start) / n). */
inline void addWithGainRamp(float* dst, const float* src, int n, float start, float end) noexcept
{
    if (n <= 0)
        return;
    const float step = (end - start) / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        dst[i] += src[i] * (start + static_cast<float>(i) * step);
}
} // namespace qorv
