#pragma once

#include "dsp/qdp/NoiseGeneratorDesc.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qdp
{
/** Fills float blocks with pseudo-random samples. init, free and generate of one generator must
    not overlap (no lock inside); generate allocates nothing. */
class NoiseGenerator
{
public:
    NoiseGenerator() = default;
    virtual ~NoiseGenerator() = default;

    /** count samples into dst; nothing without an implementation. */
    virtual void generate(float* dst, uint32_t count) = 0;
    /** 0 uniform, 1 Gaussian, -1 without an implementation. */
    virtual int32_t getType() const = 0;
    /** Writes the type and, into a descriptor of the generator's family, the parameters. */
    virtual void getDesc(NoiseGeneratorDesc& desc) const = 0;
    /** Takes a descriptor; an equal one keeps the generator's place in its sequence. */
    virtual void init(const NoiseGeneratorDesc& desc) = 0;
    /** Releases the implementation; getType is -1 afterwards. */
    virtual void free() = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NoiseGenerator)
};
} // namespace qdp
