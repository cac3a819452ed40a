#pragma once

#include "dsp/qdp/IIRFilterDesc.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qdp
{
/** One channel of recursive filtering, initialised from a designed descriptor. init, reset,
    free and process of one filter must not overlap (no lock inside). */
class IIRFilter
{
public:
    IIRFilter();
    virtual ~IIRFilter() = default;

    /** Clears the filter's memory. */
    virtual void reset() = 0;
    /** Filters in place while initialised and not bypassed; allocates nothing. */
    virtual void process(float* data, int32_t count) = 0;
    /** process(data, count) on this filter and process(otherData, count) on other (two channels,
        or two filters of one signal), with the same samples out; a filter of the plain code runs
        the two recursions interleaved where other is one too, each in its own order of operations,
        so that one's latency overlaps the other's. data and otherData must not overlap. */
    virtual void processBeside(IIRFilter& other, float* data, float* otherData, int32_t count);
    /** Takes the designed taps; keeps the memory when the structure is unchanged. */
    virtual void init(const IIRFilterDesc& desc) = 0;
    /** Releases the per-filter state; the filter is uninitialised afterwards. */
    virtual void free() = 0;
    virtual void clearTaps();

    bool isInitialised() const { return initialised; }
    /** A bypassed filter leaves its blocks untouched and keeps its memory. */
    void setBypassed(bool shouldBypass) { bypassed = shouldBypass; }
    bool isBypassed() const { return bypassed; }
    int32_t getOrder() const { return order; }
    int32_t getNumTaps() const { return numTaps; }
    const double* getTaps() const { return taps; }

protected:
    IIRFilter(const IIRFilter& other);

    bool initialised = false;
    bool bypassed = false;
    int32_t order = -1;
    int32_t numTaps = 0;
    double taps[IIRFilterDesc::maxTaps];

private:
    IIRFilter& operator=(const IIRFilter&) = delete;
    JUCE_LEAK_DETECTOR(IIRFilter)
};
} // namespace qdp
