/*
 * Runs one owned implementation, uniform or Gaussian, and treats having none as a valid state:
 * generate then writes nothing and the type reads noiseNone. Parameters travel only through
 * descriptors, so copying and reseeding read them out with getDesc and feed them to a newly built
 * implementation. A failed init leaves the generator empty, while a failed reseed keeps the old
 * implementation.
 */
#include "dsp/qdp/NoiseGeneratorGeneric.h"

namespace qdp
{
NoiseGeneratorGeneric::NoiseGeneratorGeneric(const NoiseGenerator& other)
{
    if (other.getType() == noiseUniform)
    {
        // The descriptor's class must fit the type, since getDesc writes parameters only into its
        // own family.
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
    std::unique_ptr<NoiseGeneratorImpl> created = makeImpl(desc.type, RandomSource::newSeed());
    // init fails when desc.type names one family but the object belongs to another; impl then
    // stays null.
    if (created != nullptr && created->init(desc))
        impl = std::move(created);
}

std::unique_ptr<NoiseGeneratorImpl> NoiseGeneratorGeneric::makeImpl(int32_t type, uint64_t seed)
{
    if (type == noiseGaussian)
        return std::make_unique<GaussianImpl>(seed);
    if (type == noiseUniform)
        return std::make_unique<UniformImpl>(seed);
    return nullptr;
}

void NoiseGeneratorGeneric::setSeed(uint64_t seed)
{
    if (impl == nullptr)
        return;
    // init would return early on equal parameters, so the implementation is rebuilt here with the
    // given seed.
    UniformNoiseGeneratorDesc uniform;
    GaussianNoiseGeneratorDesc gaussian;
    NoiseGeneratorDesc& desc = impl->getType() == noiseGaussian ? static_cast<NoiseGeneratorDesc&>(gaussian) : uniform;
    impl->getDesc(desc);
    std::unique_ptr<NoiseGeneratorImpl> created = makeImpl(impl->getType(), seed);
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
