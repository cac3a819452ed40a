#pragma once

#include <juce_core/juce_core.h>

namespace qorv
{
/** Maps a normalised control position (0..1) to a parameter value and back. Held by value, never
    deleted through the base. */
template <typename T>
class ParameterMapping
{
public:
    virtual T map(T normalised) const = 0;
    virtual T unmap(T value) const = 0;

protected:
    ParameterMapping() = default;
    ParameterMapping(const ParameterMapping&) = default;
    ParameterMapping& operator=(const ParameterMapping&) = default;
    ~ParameterMapping() = default;
};

/** Two straight lines that meet at the centre value at position 0.5. */
template <typename T>
class AsymmetricParameterMapping final : public ParameterMapping<T>
{
public:
    AsymmetricParameterMapping(T min, T centreValue, T max) : minimum(min), maximum(max), centre(centreValue) {}

    T map(T x) const override
    {
        if (x < T(0.5))
            return minimum + x * T(2) * (centre - minimum);
        return centre + (x - T(0.5)) * T(2) * (maximum - centre);
    }

    T unmap(T v) const override
    {
        if (v < centre)
            return (v - minimum) / (centre - minimum) * T(0.5);
        return (v - centre) / (maximum - centre) * T(0.5) + T(0.5);
    }

    T minimum, maximum, centre;

private:
    JUCE_LEAK_DETECTOR(AsymmetricParameterMapping)
};
} // namespace qorv
