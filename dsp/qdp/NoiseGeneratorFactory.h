#pragma once

#include "dsp/qdp/Library.h"
#include "dsp/qdp/NoiseGenerator.h"

namespace qdp
{
/** Creates, initialises and destroys noise generators for the selected backend. */
class NoiseGeneratorFactory
{
public:
    NoiseGeneratorFactory() = delete;

    /** A generator without implementation (getType -1); null when no backend is selected. */
    static NoiseGenerator* create(Library::NoiseGenerators& factory);
    /** Creates one when the pointer is null; returns the generator. */
    static NoiseGenerator* createIfNeeded(Library::NoiseGenerators& factory, NoiseGenerator*& generator);
    static void init(Library::NoiseGenerators& factory, NoiseGenerator* generator, const NoiseGeneratorDesc& desc);
    /** free, delete, and null the pointer; nothing for a null pointer. */
    static void destroy(Library::NoiseGenerators& factory, NoiseGenerator*& generator);
};
} // namespace qdp
