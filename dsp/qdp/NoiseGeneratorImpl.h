#pragma once

#include "dsp/qdp/NoiseGeneratorDesc.h"
#include "dsp/qdp/RandomSource.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qdp
{
/** One noise algorithm with its parameters and its own generator state. */
class NoiseGeneratorImpl
{
public:
    NoiseGeneratorImpl(int32_t noiseType, uint64_t seedValue) : type(noiseType), seed(seedValue) {}
    virtual ~NoiseGeneratorImpl() = default;

    /** Copies the parameters and seeds the state; false for a descriptor of another family. */
    virtual bool init(const NoiseGeneratorDesc& desc) = 0;
    virtual void free() {}
    virtual void getDesc(NoiseGeneratorDesc& desc) const = 0;
    /** True for a non-null descriptor of this family with equal parameters. */
    virtual bool matches(const NoiseGeneratorDesc* desc) const = 0;
    virtual void generate(float* dst, uint32_t count) = 0;

    int32_t getType() const { return type; }
    uint64_t getSeed() const { return seed; }

protected:
    int32_t type;
    uint64_t seed;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NoiseGeneratorImpl)
};

/** Uniform between low and high. */
class UniformImpl : public NoiseGeneratorImpl
{
public:
    explicit UniformImpl(uint64_t seedValue) : NoiseGeneratorImpl(noiseUniform, seedValue) {}

    bool init(const NoiseGeneratorDesc& desc) override;
    void getDesc(NoiseGeneratorDesc& desc) const override;
    bool matches(const NoiseGeneratorDesc* desc) const override;
    void generate(float* dst, uint32_t count) override;

private:
    float low = 0.0f, high = 1.0f;
    RandomSource state;

    JUCE_LEAK_DETECTOR(UniformImpl)
};

/** Gaussian with mean and standard deviation (polar Box-Muller, the second value kept). */
class GaussianImpl : public NoiseGeneratorImpl
{
public:
    explicit GaussianImpl(uint64_t seedValue) : NoiseGeneratorImpl(noiseGaussian, seedValue) {}

    bool init(const NoiseGeneratorDesc& desc) override;
    void getDesc(NoiseGeneratorDesc& desc) const override;
    bool matches(const NoiseGeneratorDesc* desc) const override;
    void generate(float* dst, uint32_t count) override;

private:
    float mean = 0.0f, stdDev = 1.0f;
    RandomSource state;
    double spare = 0.0;
    bool hasSpare = false;

    JUCE_LEAK_DETECTOR(GaussianImpl)
};
} // namespace qdp
