/*
 * Runs a processor of interleaved stereo on planar buffers. prepare sizes one scratch block,
 * process interleaves into it, lets the Dsp rewrite it in place and spreads the result back over
 * the two channels. Without a scratch block, before prepare or after release, process leaves the
 * audio as it is.
 */
#include "dsp/units/DspUnit.h"

#include "dsp/qdp/VectorOps.h"
#include "dsp/units/UnitDescription.h"

#include <cmath>

namespace audio
{
DspUnit::DspUnit(std::unique_ptr<jfx::Dsp> hosted) : BusUnit(2), dsp(std::move(hosted)) {}

DspUnit::~DspUnit() { freeScratch(); }

void DspUnit::freeScratch()
{
    if (scratch != nullptr)
        qdp::free(scratch);
    scratch = nullptr;
    scratchCapacity = 0;
}

void DspUnit::describe(UnitDescription& description)
{
    // The base sets a tail of 0, so the Dsp's own tail has to be set after it.
    BusUnit::describe(description);
    description.setTail(dsp->getTail());
}

void DspUnit::prepare(const ProcessSetup& setup)
{
    // A maximum block of 512 gives 2048 floats; process needs two per frame, so it then accepts up
    // to 1024 frames.
    const int64_t needed = 4 * static_cast<int64_t>(setup.maximumBlockSize);
    if (needed > scratchCapacity)
    {
        freeScratch();
        scratch = qdp::allocate<float>(static_cast<uint64_t>(needed));
        if (scratch != nullptr)
            scratchCapacity = static_cast<int32_t>(needed);
    }
    if (setup.sampleRate > 0.0)
        dsp->setSampleRate(static_cast<int32_t>(std::lround(setup.sampleRate)));
}

void DspUnit::process(ProcessContext& context)
{
    juce::AudioBuffer<float>& buffer = *context.buffer;
    const int n = buffer.getNumSamples();
    // The Dsp takes two interleaved channels; a block beyond the prepared size is left alone.
    if (buffer.getNumChannels() < 2 || n <= 0 || 2 * static_cast<int64_t>(n) > scratchCapacity)
        return;
    float* const channels[2] = { buffer.getWritePointer(0), buffer.getWritePointer(1) };
    qdp::interleave<float>(scratch, channels, 2, static_cast<uint64_t>(n));
    dsp->process(scratch, n);
    qdp::deinterleave<float>(channels, scratch, 2, static_cast<uint64_t>(n));
}

void DspUnit::release() { freeScratch(); }
} // namespace audio
