#pragma once

#include <cstddef>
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
} // namespace tarvelion::test
