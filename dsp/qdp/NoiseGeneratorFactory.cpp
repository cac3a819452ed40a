/*
 * Manages noise generators held through raw pointers: creation needs the generic backend selected,
 * init is passed on to the generator, and destroy also nulls the caller's pointer.
 */
#include "dsp/qdp/NoiseGeneratorFactory.h"

#include "dsp/qdp/NoiseGeneratorGeneric.h"

namespace qdp
{
NoiseGenerator* NoiseGeneratorFactory::create(Library::NoiseGenerators&)
{
    // hasInstance is asked first because getInstance would create the singleton.
    if (!Library::hasInstance() || Library::getInstance()->getBackend() != Library::genericBackend)
        return nullptr;
    return new NoiseGeneratorGeneric();
}

NoiseGenerator* NoiseGeneratorFactory::createIfNeeded(Library::NoiseGenerators& factory, NoiseGenerator*& generator)
{
    if (generator == nullptr)
        generator = create(factory);
    // Still null when create refused.
    return generator;
}

void NoiseGeneratorFactory::init(Library::NoiseGenerators&, NoiseGenerator* generator, const NoiseGeneratorDesc& desc)
{
    if (generator != nullptr)
        generator->init(desc);
}

void NoiseGeneratorFactory::destroy(Library::NoiseGenerators&, NoiseGenerator*& generator)
{
    if (generator == nullptr)
        return;
    generator->free();
    delete generator;
    generator = nullptr;
}
} // namespace qdp
