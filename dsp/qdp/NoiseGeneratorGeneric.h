#pragma once

#include "dsp/qdp/NoiseGenerator.h"
#include "dsp/qdp/NoiseGeneratorImpl.h"

#include <memory>

namespace qdp
{
/** The plain-code noise generator: uniform or Gaussian, each implementation with a seed of its
    own (two generators made at the same moment still produce different noise). */
class NoiseGeneratorGeneric : public NoiseGenerator
{
public:
    NoiseGeneratorGeneric() = default;
    /** Takes other's type and parameters and starts from a seed of its own. */
    explicit NoiseGeneratorGeneric(const NoiseGenerator& other);
    NoiseGeneratorGeneric(const NoiseGeneratorGeneric& other)
        : NoiseGeneratorGeneric(static_cast<const NoiseGenerator&>(other))
    {
    }
    NoiseGeneratorGeneric& operator=(const NoiseGeneratorGeneric&) = delete;
    ~NoiseGeneratorGeneric() override;

    void generate(float* dst, uint32_t count) override;
    int32_t getType() const override;
    void getDesc(NoiseGeneratorDesc& desc) const override;
    void init(const NoiseGeneratorDesc& desc) override;
    void free() override;

    /** Restarts the current implementation's sequence from seed (same type and parameters);
        for reproducible output. Nothing without an implementation. */
    void setSeed(uint64_t seed);

    /** The current implementation's seed (0 without one). */
    uint64_t getSeed() const { return impl != nullptr ? impl->getSeed() : 0; }

private:
    static std::unique_ptr<NoiseGeneratorImpl> makeImpl(int32_t type, uint64_t seed);

    std::unique_ptr<NoiseGeneratorImpl> impl;

    JUCE_LEAK_DETECTOR(NoiseGeneratorGeneric)
};
} // namespace qdp
