#include "dsp/qdp/NoiseGeneratorGeneric.h"

namespace qdp
{
NoiseGeneratorGeneric::NoiseGeneratorGeneric(const NoiseGenerator& other)
{
    if (other.getType() == noiseUniform)
    {
        UniformNoiseGeneratorDesc desc;
        other.getDesc(desc);
        init(desc);
    }
    else if (other.getType() == noiseGaussian)
    {
        GaussianNoiseGeneratorDesc desc;
        other.getDesc(desc);
        init(desc);
    }
}

// Releases the implementation too, so a generator deleted without free does not leak it.
NoiseGeneratorGeneric::~NoiseGeneratorGeneric() { free(); }

void NoiseGeneratorGeneric::generate(float* dst, uint32_t count)
{
    if (impl != nullptr && dst != nullptr)
        impl->generate(dst, count);
}

int32_t NoiseGeneratorGeneric::getType() const { return impl != nullptr ? impl->getType() : noiseNone; }

void NoiseGeneratorGeneric::getDesc(NoiseGeneratorDesc& desc) const
{
    if (impl != nullptr)
        impl->getDesc(desc);
    else
        desc.type = noiseNone;
}

void NoiseGeneratorGeneric::init(const NoiseGeneratorDesc& desc)
{
    if (impl != nullptr && impl->matches(&desc))
        return; // same parameters: keep the state and the place in the sequence
    free();
    std::unique_ptr<NoiseGeneratorImpl> created;
    if (desc.type == noiseGaussian)
        created = std::make_unique<GaussianImpl>(RandomSource::newSeed());
    else if (desc.type == noiseUniform)
        created = std::make_unique<UniformImpl>(RandomSource::newSeed());
    if (created != nullptr && created->init(desc))
        impl = std::move(created);
}

void NoiseGeneratorGeneric::free()
{
    if (impl != nullptr)
    {
        impl->free();
        impl.reset();
    }
}
} // namespace qdp
