#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qdp
{
/** Noise kinds (NoiseGeneratorDesc::type). */
enum NoiseType : int32_t
{
    noiseNone = -1,
    noiseUniform = 0,
    noiseGaussian = 1
};

/** Describes a noise generator; copied by value by its users. */
class NoiseGeneratorDesc
{
public:
    explicit NoiseGeneratorDesc(int32_t noiseType = noiseNone) : type(noiseType) {}
    virtual ~NoiseGeneratorDesc() = default;
    NoiseGeneratorDesc(const NoiseGeneratorDesc&) = default;
    NoiseGeneratorDesc& operator=(const NoiseGeneratorDesc&) = default;

    int32_t type = noiseNone;

private:
    JUCE_LEAK_DETECTOR(NoiseGeneratorDesc)
};

/** Uniform between low and high. */
class UniformNoiseGeneratorDesc : public NoiseGeneratorDesc
{
public:
    UniformNoiseGeneratorDesc(float lowBound = 0.0f, float highBound = 1.0f)
        : NoiseGeneratorDesc(noiseUniform), low(lowBound), high(highBound)
    {
    }

    float low = 0.0f;
    float high = 1.0f;

private:
    JUCE_LEAK_DETECTOR(UniformNoiseGeneratorDesc)
};

/** Gaussian with a mean and a standard deviation. */
class GaussianNoiseGeneratorDesc : public NoiseGeneratorDesc
{
public:
    GaussianNoiseGeneratorDesc(float meanValue = 0.0f, float deviation = 1.0f)
        : NoiseGeneratorDesc(noiseGaussian), mean(meanValue), stdDev(deviation)
    {
    }

    float mean = 0.0f;
    float stdDev = 1.0f;

private:
    JUCE_LEAK_DETECTOR(GaussianNoiseGeneratorDesc)
};
} // namespace qdp
