#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qdp
{
/** The signal-processing library's singleton: the selected backend and the three facades that
    the factories take as their first argument. Written only on the start-up thread. */
class Library
{
public:
    /** Facade of the vector operations (no state; names the family in factory calls). */
    struct VectorOps
    {
    };
    /** Facade of the IIR filter factory. */
    struct IIRFilters
    {
    };
    /** Facade of the noise generator factory. */
    struct NoiseGenerators
    {
    };

    /** Backend indices. */
    enum : int32_t
    {
        noBackend = -1,
        genericBackend = 0,
        ippBackend = 1
    };

    /** Creates the singleton on first call, backend -1. */
    static Library* getInstance();
    static bool hasInstance();
    /** Deletes the singleton; the operation table keeps its entries. */
    static void releaseInstance();

    /** Installs the backend of that index; false (nothing changed) for an unknown index or a
        backend that cannot start here. */
    bool selectBackend(int index);
    int getBackend() const { return backend; }

    VectorOps& getVectorOps() { return vectorOps; }
    IIRFilters& getIIRFilters() { return iirFilters; }
    NoiseGenerators& getNoiseGenerators() { return noiseGenerators; }

private:
    Library() = default;
    ~Library() = default;

    int32_t backend = noBackend;
    VectorOps vectorOps;
    IIRFilters iirFilters;
    NoiseGenerators noiseGenerators;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Library)
};

/** Start-up: the singleton, then the fastest backend that can run (here the plain code), and
    flush-to-zero / denormals-are-zero for the calling thread. */
void initialise();
/** Shut-down: releases the singleton (creating it first when there was none). */
void shutdown();
/** The slot of an Intel IPP backend: the program links no IPP, so this reports failure and leaves
    the table as it is; initialise then falls back to the plain code. */
bool installIppBackend();
} // namespace qdp
