/*
 * Runs two filters side by side on copies of each block and blends the active one into the buffer.
 * Setters just store values and flags; process picks them up at the start of the next block, turns
 * a changed selection into fade states, redesigns the filters where needed, filters, mixes, and
 * finally settles the fades. Both filters keep running while switched off, so their memory follows
 * the signal and a fade-in does not start from stale history. The scratch buffers come from
 * prepare, which must run before audio can be filtered.
 */
#include "dsp/units/BiFilterUnit.h"

#include "dsp/qdp/IIRFilterFactory.h"
#include "dsp/qdp/Library.h"
#include "dsp/qdp/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace audio
{
namespace
{
qdp::Library::IIRFilters& biFilterFactory() { return qdp::Library::getInstance()->getIIRFilters(); }
} // namespace

BiFilterUnit::BiFilterUnit(int32_t channels) : BusUnit(channels)
{
    lowPass.desc = qdp::IIRResoFilterDesc(qdp::iirLowPass, sampleRate, 2);
    highPass.desc = qdp::IIRResoFilterDesc(qdp::iirHighPass, sampleRate, 2);
    for (FilterSlot* slot : { &lowPass, &highPass })
    {
        slot->desc.frequency = slot->cutoff;
        slot->desc.q = slot->resonance;
        for (int c = 0; c < numChannels; ++c)
            slot->filters.push_back(qdp::IIRFilterFactory::create(biFilterFactory(), &slot->desc));
    }
    // The default rate has served to build the descriptors; from here the rate is zero until
    // prepare supplies the real one.
    sampleRate = 0.0;
}

BiFilterUnit::~BiFilterUnit()
{
    for (FilterSlot* slot : { &lowPass, &highPass })
        for (qdp::IIRFilter*& filter : slot->filters)
            qdp::IIRFilterFactory::destroy(biFilterFactory(), filter);
}

// Several changes before a block collapse into the last one, since process looks at the flag once
// and reads the latest value.
void BiFilterUnit::setActiveFilter(int32_t filter)
{
    if (filter == activeFilter)
        return;
    activeFilter = filter;
    activeFilterChanged = true;
}

void BiFilterUnit::setCutoff(FilterSlot& slot, double hertz)
{
    // Taken before the equality test, so repeating a value ends the glide: 50 then 1000 gives a
    // midpoint of 525, but a second 1000 before the next block makes both ends 1000.
    slot.previousCutoff = slot.cutoff;
    if (unchanged(hertz, slot.cutoff))
        return;
    slot.cutoff = hertz;
    slot.dirty = true;
}

// Needs no dirty flag: design compares the resonance with the one last used, so a new value takes
// effect at the next block without a midpoint step.
void BiFilterUnit::setResonance(FilterSlot& slot, double q)
{
    if (!unchanged(q, slot.resonance))
        slot.resonance = q;
}

void BiFilterUnit::resetFilters()
{
    for (FilterSlot* slot : { &lowPass, &highPass })
        for (qdp::IIRFilter* filter : slot->filters)
            if (filter != nullptr)
                filter->reset();
}

void BiFilterUnit::prepare(const ProcessSetup& setup)
{
    sampleRate = setup.sampleRate;
    lowBuffer = std::make_unique<juce::AudioBuffer<float>>(numChannels, setup.maximumBlockSize);
    highBuffer = std::make_unique<juce::AudioBuffer<float>>(numChannels, setup.maximumBlockSize);
    lowPass.dirty = highPass.dirty = true;
}

void BiFilterUnit::release()
{
    resetFilters();
    lowBuffer.reset();
    highBuffer.reset();
    sampleRate = 0.0;
}

// A slot that is off stays off, so it is not counted as a transition and adds nothing to the mix.
void BiFilterUnit::startFadeOut(FilterSlot& slot)
{
    if (slot.state == on || slot.state == fadingIn)
        slot.state = fadingOut;
}

void BiFilterUnit::design(FilterSlot& slot)
{
    // A changed cutoff is first designed at the midpoint, then at the new value a block later.
    const double c = slot.dirty ? (slot.cutoff + slot.previousCutoff) * 0.5 : slot.cutoff;
    // Keeps the corner below half the sample rate: at 44100 Hz the highest value used is 22049.
    const double frequency = std::min(std::floor(sampleRate * 0.5) - 1.0, c);
    // Cleared before the early return, so the following block aims at the cutoff itself. After a
    // 525 midpoint, that block sees 1000, finds it differs from the designed 525 and designs again
    // without the flag.
    slot.dirty = false;
    if (frequency == slot.designedFrequency && slot.resonance == slot.designedQ && sampleRate == slot.designedRate)
        return; // the taps would come out the same
    slot.desc.q = slot.designedQ = slot.resonance;
    slot.desc.sampleRate = slot.designedRate = sampleRate;
    slot.desc.frequency = slot.designedFrequency = frequency;
    qdp::IIRFilterFactory::design(biFilterFactory(), slot.desc);
    for (qdp::IIRFilter* filter : slot.filters)
        qdp::IIRFilterFactory::init(biFilterFactory(), filter, slot.desc);
}

void BiFilterUnit::applyFades(const FilterSlot& slot, float* input, float* filtered, int n, bool clear)
{
    if (slot.state == off)
    {
        qdp::zero<float>(filtered, static_cast<uint64_t>(n));
        return;
    }
    if (clear || n <= 0 || (slot.state != fadingIn && slot.state != fadingOut))
        return;
    // The ramp starts at zero and stops one step short of full: for n = 4, up runs 0, 0.25, 0.5,
    // 0.75 and down 1, 0.75, 0.5, 0.25. The next block, with the state settled, continues at full
    // level.
    const float step = 1.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
    {
        const float up = static_cast<float>(i) * step;
        const float down = 1.0f - up;
        // The dry signal moves opposite to the filtered one, so their gains sum to one. This
        // matters when a single filter fades to or from the unfiltered input.
        input[i] *= slot.state == fadingIn ? down : up;
        filtered[i] *= slot.state == fadingIn ? up : down;
    }
}

void BiFilterUnit::process(ProcessContext& context)
{
    juce::AudioBuffer<float>& buffer = *context.buffer;
    // Bounded by the scratch size so the copies below cannot overrun it; without scratch buffers n
    // is zero and the audio is left alone.
    const int n = std::min(buffer.getNumSamples(), lowBuffer != nullptr ? lowBuffer->getNumSamples() : 0);
    const int channels = channelsIn(buffer);

    if (activeFilterChanged)
    {
        lowPass.dirty = highPass.dirty = true;
        switch (activeFilter)
        {
            case highPassFilter:
                startFadeOut(lowPass);
                highPass.state = fadingIn;
                break;
            case lowPassFilter:
                lowPass.state = fadingIn;
                startFadeOut(highPass);
                break;
            case noFilter:
                startFadeOut(lowPass);
                startFadeOut(highPass);
                break;
            // An unknown selection leaves both states as they were, so a filter that was on stays
            // on.
            default: break;
        }
        activeFilterChanged = false;
    }

    design(lowPass);
    design(highPass);

    // Read once before the loop, because getWritePointer drops the buffer's cleared flag and later
    // channels would get a different answer.
    const bool clear = buffer.hasBeenCleared();
    const auto inTransition = [](const FilterSlot& s) { return s.state == fadingIn || s.state == fadingOut; };
    const int transitions = (inTransition(lowPass) ? 1 : 0) + (inTransition(highPass) ? 1 : 0);
    for (int c = 0; c < channels && n > 0; ++c)
    {
        // Both filters take the block as it came in, before either fade scales it.
        const float* in = buffer.getReadPointer(c);
        float* low = lowBuffer->getWritePointer(c);
        float* high = highBuffer->getWritePointer(c);
        qdp::copy<float>(low, in, static_cast<uint64_t>(n));
        qdp::copy<float>(high, in, static_cast<uint64_t>(n));
        auto* lowFilter = lowPass.filters[static_cast<size_t>(c)];
        auto* highFilter = highPass.filters[static_cast<size_t>(c)];
        if (lowFilter != nullptr && highFilter != nullptr)
            lowFilter->processBeside(*highFilter, low, high, n);
        else if (lowFilter != nullptr)
            lowFilter->process(low, n);
        else if (highFilter != nullptr)
            highFilter->process(high, n);

        if (transitions == 0 && lowPass.state == off && highPass.state == off)
            continue; // both off: the block passes unchanged

        // Requested after the bypass test, so a cleared buffer stays marked as cleared when both
        // filters are off.
        float* channel = buffer.getWritePointer(c);
        applyFades(lowPass, channel, low, n, clear);
        applyFades(highPass, channel, high, n, clear);

        // Two transitions mean one filter replaces the other: the sum overwrites the channel, so
        // the scaling applyFades gave the dry input is discarded. With one, the other slot is off
        // and the faded dry input is kept and added to.
        if (transitions == 2)
            qdp::add<float>(channel, low, high, static_cast<uint64_t>(n));
        else if (transitions == 1)
            qdp::addInPlace<float>(channel, inTransition(lowPass) ? low : high, static_cast<uint64_t>(n));
        else if (lowPass.state == on)
            qdp::copy<float>(channel, low, static_cast<uint64_t>(n));
        else if (highPass.state == on)
            qdp::copy<float>(channel, high, static_cast<uint64_t>(n));
    }

    // Settled after the channel loop so that every channel sees the same fade state.
    for (FilterSlot* slot : { &lowPass, &highPass })
    {
        if (slot->state == fadingIn)
            slot->state = on;
        else if (slot->state == fadingOut)
            slot->state = off;
    }
}
} // namespace audio
