/*
 * Shared base behaviour for the filters: taps start at zero, a copy takes flags, sizes and taps,
 * and processBeside falls back to one whole block after the other.
 */
#include "dsp/qdp/IIRFilter.h"

#include <algorithm>

namespace qdp
{
IIRFilter::IIRFilter() { clearTaps(); }

IIRFilter::IIRFilter(const IIRFilter& other)
    : initialised(other.initialised), bypassed(other.bypassed), order(other.order), numTaps(other.numTaps)
{
    std::copy(std::begin(other.taps), std::end(other.taps), taps);
}

void IIRFilter::processBeside(IIRFilter& other, float* data, float* otherData, int32_t count)
{
    process(data, count);
    other.process(otherData, count);
}

void IIRFilter::clearTaps() { std::fill(std::begin(taps), std::end(taps), 0.0); }
} // namespace qdp
