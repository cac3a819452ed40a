/*
 * Shelves each channel, crushes all channels in place, then mixes the result with a copy of the
 * untouched input. Setters that affect the shelf raise a dirty flag, and process redesigns once at
 * the start of the next block, however many values changed. The wet/dry amount and the bit
 * resolution are read directly by each block and need no redesign. prepare sizes the dry copy and
 * must come before process.
 */
#include "dsp/units/BitCrusherUnit.h"

#include "dsp/qdp/IIRFilterFactory.h"
#include "dsp/qdp/Library.h"
#include "dsp/qdp/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace audio
{
namespace
{
qdp::Library::IIRFilters& crusherFilterFactory() { return qdp::Library::getInstance()->getIIRFilters(); }
} // namespace

// These shelf values serve to create the filters; dirty starts out true, so the first block
// processed designs them from the current settings and rate.
BitCrusherUnit::BitCrusherUnit(int32_t channels) : BusUnit(channels), shelf(qdp::iirHighShelf, 44100.0, 2)
{
    shelf.frequency = 22050.0;
    shelf.q = filterResonance;
    shelf.gain = filterGain;
    for (int c = 0; c < numChannels; ++c)
        filters.push_back(qdp::IIRFilterFactory::create(crusherFilterFactory(), &shelf));
}

BitCrusherUnit::~BitCrusherUnit()
{
    for (qdp::IIRFilter*& filter : filters)
        qdp::IIRFilterFactory::destroy(crusherFilterFactory(), filter);
}

void BitCrusherUnit::setFilterResonance(double q)
{
    if (unchanged(q, filterResonance))
        return;
    filterResonance = q;
    dirty = true;
}

void BitCrusherUnit::setFilterGain(double gain)
{
    if (unchanged(gain, filterGain))
        return;
    filterGain = gain;
    dirty = true;
}

void BitCrusherUnit::setDownsamplingFrequency(double hertz)
{
    if (unchanged(hertz, crusher.downsamplingFrequency))
        return;
    crusher.downsamplingFrequency = hertz;
    dirty = true; // the shelf's corner moves with it
}

// Clears the filters' memory but leaves the crusher's held values and phase as they are.
void BitCrusherUnit::resetFilters()
{
    for (qdp::IIRFilter* filter : filters)
        if (filter != nullptr)
            filter->reset();
}

void BitCrusherUnit::prepare(const ProcessSetup& setup)
{
    sampleRate = setup.sampleRate;
    dryBuffer.setSize(numChannels, setup.maximumBlockSize);
    crushView.allocate(numChannels);
    crusher.prepare(numChannels, sampleRate);
    // The sample rate enters the shelf design, so a new one calls for a redesign even when no
    // setting changed.
    dirty = true;
}

void BitCrusherUnit::release()
{
    resetFilters();
    crusher.release();
    crushView.free();
    dryBuffer.release();
    sampleRate = 0.0;
}

void BitCrusherUnit::process(ProcessContext& context)
{
    juce::AudioBuffer<float>& buffer = *context.buffer;
    const int n = std::min(buffer.getNumSamples(), dryBuffer.getNumSamples());
    const int channels = channelsIn(buffer);
    if (n <= 0)
        return;

    if (dirty)
    {
        // Kept clear of the Nyquist frequency, where the shelf's poles approach the unit circle
        // (a 16 kHz setting at a 32 kHz rate would make it ring for seconds).
        shelf.frequency = std::min(crusher.downsamplingFrequency, sampleRate * 0.45);
        shelf.q = filterResonance;
        shelf.gain = filterGain;
        shelf.sampleRate = sampleRate;
        qdp::IIRFilterFactory::design(crusherFilterFactory(), shelf);
        for (qdp::IIRFilter* filter : filters)
            qdp::IIRFilterFactory::init(crusherFilterFactory(), filter, shelf);
        dirty = false;
    }

    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer(c);
        // Saved first, because the filter and the crusher both overwrite the channel.
        qdp::copy<float>(dryBuffer.getChannel(c), data, static_cast<uint64_t>(n));
        if (filters[static_cast<size_t>(c)] != nullptr)
            filters[static_cast<size_t>(c)]->process(data, n);
    }

    crushView.set(buffer.getArrayOfWritePointers(), channels, n);
    // Called once for all channels, not inside a channel loop, since they share one phase that
    // must advance once per block. At 4000 Hz and a 44100 Hz rate the phase grows by about 0.0907
    // per sample, so after prepare the first eleven outputs hold zero and the twelfth takes a new
    // value.
    crusher.process(crushView);

    const auto wet = static_cast<float>(wetDry);
    const auto dry = static_cast<float>(1.0 - wetDry);
    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer(c);
        // Scaling comes before the dry signal is added, or the dry part would be scaled too. A wet
        // amount of 0.25 gives a quarter crushed plus three quarters dry.
        qdp::multiplyConstant<float>(data, wet, static_cast<uint64_t>(n));
        qdp::addProductConstant<float>(data, dryBuffer.getChannel(c), dry, static_cast<uint64_t>(n));
    }
}
} // namespace audio
