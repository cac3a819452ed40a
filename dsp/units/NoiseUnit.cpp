/*
 * Generates noise per channel into a private buffer, filters it there and mixes it into the scaled
 * input. Setters only store values, and some of them mark the filters dirty; the next block that
 * has samples to process then redesigns all the filters before using them. prepare must come
 * first, since it sizes the noise buffer that limits how much a block can process.
 */
#include "dsp/units/NoiseUnit.h"

#include "dsp/qdp/IIRFilterFactory.h"
#include "dsp/qdp/Library.h"
#include "dsp/qdp/NoiseGeneratorFactory.h"
#include "dsp/qdp/NoiseGeneratorGeneric.h"
#include "dsp/qdp/VectorOps.h"
#include "dsp/units/BufferProcessor.h"

#include <algorithm>

namespace audio
{
namespace
{
qdp::Library::IIRFilters& noiseFilterFactory() { return qdp::Library::getInstance()->getIIRFilters(); }
qdp::Library::NoiseGenerators& noiseFactory() { return qdp::Library::getInstance()->getNoiseGenerators(); }
} // namespace

NoiseUnit::NoiseUnit(int32_t channels) : BusUnit(channels)
{
    for (int c = 0; c < numChannels; ++c)
    {
        // Every generator starts from a seed of its own.
        qdp::NoiseGenerator* generator = qdp::NoiseGeneratorFactory::create(noiseFactory());
        qdp::NoiseGeneratorFactory::init(noiseFactory(), generator, qdp::UniformNoiseGeneratorDesc(0.0f, 1.0f));
        generators.push_back(generator);
    }
    // Sized before the loop takes the address of each desc, so growth of the vector cannot move
    // them afterwards.
    bandPass.resize(static_cast<size_t>(numChannels));
    for (BandPass& b : bandPass)
    {
        // The 44100 Hz here serves creation only: dirty starts out true, so the first processed
        // block redesigns the filter for the prepared rate.
        b.desc = qdp::IIRBandPassDesc(qdp::iirBandPass, 44100.0, 2, false);
        b.desc.frequency = filterFrequency;
        b.desc.q = filterResonance;
        b.filter = qdp::IIRFilterFactory::create(noiseFilterFactory(), &b.desc);
    }
}

NoiseUnit::~NoiseUnit()
{
    // The containers hold raw pointers, so generators and filters must be handed back to their
    // factories here or they would leak.
    for (qdp::NoiseGenerator*& generator : generators)
        qdp::NoiseGeneratorFactory::destroy(noiseFactory(), generator);
    for (BandPass& b : bandPass)
        qdp::IIRFilterFactory::destroy(noiseFilterFactory(), b.filter);
}

void NoiseUnit::setFilterFrequency(double hertz)
{
    // A repeated value leaves dirty alone, which spares the next block a redesign of every filter.
    if (unchanged(hertz, filterFrequency))
        return;
    filterFrequency = hertz;
    dirty = true;
}

void NoiseUnit::setFilterResonance(double q)
{
    if (unchanged(q, filterResonance))
        return;
    filterResonance = q;
    dirty = true;
}

void NoiseUnit::setFilterGain(double gain)
{
    if (unchanged(gain, filterGain))
        return;
    filterGain = gain;
    dirty = true;
}

void NoiseUnit::setSeed(uint64_t seed)
{
    // A null generator or one of another kind fails the cast and is passed over, so it takes no
    // seed.
    for (size_t c = 0; c < generators.size(); ++c)
        if (auto* generic = dynamic_cast<qdp::NoiseGeneratorGeneric*>(generators[c]))
            generic->setSeed(seed + c);
}

void NoiseUnit::resetFilters()
{
    for (BandPass& b : bandPass)
        if (b.filter != nullptr)
            b.filter->reset();
}

void NoiseUnit::prepare(const ProcessSetup& setup)
{
    sampleRate = setup.sampleRate;
    noiseBuffer.setSize(numChannels, setup.maximumBlockSize);
    ClearBufferProcessor<ChannelsBuffer<float>, float>().process(noiseBuffer);
    // The filters are redesigned for this rate by the next block, also when the unit was
    // prepared before at another rate without a release in between.
    dirty = true;
}

void NoiseUnit::release()
{
    resetFilters();
    noiseBuffer.release();
    sampleRate = 0.0;
    dirty = true;
}

void NoiseUnit::process(ProcessContext& context)
{
    juce::AudioBuffer<float>& buffer = *context.buffer;
    // After release the noise buffer is empty, so n is 0: the input passes unchanged and no filter
    // is designed for a rate of 0.
    const int n = std::min(buffer.getNumSamples(), noiseBuffer.getNumSamples());
    const int channels = channelsIn(buffer);
    if (n <= 0)
        return;

    if (dirty)
    {
        for (BandPass& b : bandPass)
        {
            b.desc.sampleRate = sampleRate;
            b.desc.frequency = filterFrequency;
            b.desc.q = filterResonance;
            qdp::IIRFilterFactory::design(noiseFilterFactory(), b.desc);
            qdp::IIRFilterFactory::init(noiseFilterFactory(), b.filter, b.desc);
        }
        dirty = false;
    }

    // Both levels multiply, so 0.5 and 0.5 give 0.25. The product is taken once per block, and a
    // change therefore arrives as a step at a block's start.
    const auto noiseGain = static_cast<float>(filterGain * mixLevel);
    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer(c);
        // A level of zero or below silences the input; writing zeros also discards infinities and
        // NaNs, which a multiplication by 0 would turn into or keep as NaN.
        if (dryLevel > 0.0)
            qdp::multiplyConstant<float>(data, static_cast<float>(dryLevel), static_cast<uint64_t>(n));
        else
            qdp::zero<float>(data, static_cast<uint64_t>(n));
        float* noise = noiseBuffer.getChannel(c);
        if (generators[static_cast<size_t>(c)] != nullptr)
            generators[static_cast<size_t>(c)]->generate(noise, static_cast<uint32_t>(n));
        if (bandPass[static_cast<size_t>(c)].filter != nullptr)
            bandPass[static_cast<size_t>(c)].filter->process(noise, n);
        qdp::addProductConstant<float>(data, noise, noiseGain, static_cast<uint64_t>(n));
    }
}
} // namespace audio
