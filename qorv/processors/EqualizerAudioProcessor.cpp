/*
 * Runs a preset's band filters over the audio in one of two ways, chosen in each block by the
 * preset's isIsolator. In series, the filters work in place on the buffer and need no band
 * buffers. In split mode, processSplit filters one copy of the input per band and mixes the copies
 * back with gains and fades, which requires an earlier prepareToPlay. Control code supplies
 * descriptors and gains per band; the gains wait behind a flag until a split block uses them, and
 * the descriptors are kept so that a requested rebuild can apply them again.
 */
#include "qorv/processors/EqualizerAudioProcessor.h"

#include "dsp/qdp/IIRFilterFactory.h"
#include "qorv/processors/GainRamp.h"

namespace qorv
{
namespace
{
qdp::Library::IIRFilters& equalizerFilterFactory() { return qdp::Library::getInstance()->getIIRFilters(); }

// out (+)= band * gain, skipping silent work; the output's clear flag picks copy or add.
void mixBand(juce::AudioBuffer<float>& out, int channel, int start, const juce::AudioBuffer<float>& band, int n,
             float gain)
{
    if (gain == 0.0f || band.hasBeenCleared() || n < 1)
        return;
    const float* src = band.getReadPointer(channel);
    // The flag is read before getWritePointer is called, because that call resets it. On a cleared
    // buffer the band is copied, otherwise it is added to what earlier bands left there.
    if (out.hasBeenCleared())
    {
        float* dst = out.getWritePointer(channel, start);
        if (gain == 1.0f)
            juce::FloatVectorOperations::copy(dst, src, n);
        else
            juce::FloatVectorOperations::copyWithMultiply(dst, src, gain, n);
    }
    else
    {
        float* dst = out.getWritePointer(channel, start);
        if (gain == 1.0f)
            juce::FloatVectorOperations::add(dst, src, n);
        else
            juce::FloatVectorOperations::addWithMultiply(dst, src, gain, n);
    }
}
} // namespace

EqualizerAudioProcessor::EqualizerAudioProcessor(int numChannels, int bands, EQAudioProcessorPreset* initialPreset)
    : QorvAudioProcessor("Equalizer", numChannels, numChannels), preset(initialPreset), numBands(bands),
      gains(static_cast<size_t>(bands), 1.0f / 3.0f), previousGains(static_cast<size_t>(bands), 1.0f / 3.0f),
      gainChanged(static_cast<size_t>(bands), 0), lastDescriptors(static_cast<size_t>(bands)),
      hasDescriptor(static_cast<size_t>(bands), 0)
{
    filters.resize(static_cast<size_t>(numChannels) * static_cast<size_t>(bands), nullptr);
    for (auto& f : filters)
        f = qdp::IIRFilterFactory::create(equalizerFilterFactory(), nullptr);
}

EqualizerAudioProcessor::~EqualizerAudioProcessor()
{
    for (auto& f : filters)
        qdp::IIRFilterFactory::destroy(equalizerFilterFactory(), f);
}

void EqualizerAudioProcessor::applyDescriptor(const qdp::IIRFilterDesc& descriptor, int band)
{
    if (band < 0 || band >= numBands)
        return;
    for (int c = 0; c < getTotalNumInputChannels(); ++c)
        qdp::IIRFilterFactory::init(equalizerFilterFactory(), filterAt(band, c), descriptor);
    // Kept by value so that freshenFilters can initialise the filters again without the caller;
    // hasDescriptor marks the entry as usable.
    lastDescriptors[static_cast<size_t>(band)] = descriptor;
    hasDescriptor[static_cast<size_t>(band)] = 1;
}

void EqualizerAudioProcessor::setBandGain(int band, float gain)
{
    if (band < 0 || band >= static_cast<int>(gains.size()))
        return;
    const auto b = static_cast<size_t>(band);
    // The old gain becomes the start of the ramp. Going from 0.2 to 0.6 with n = 4, processSplit
    // scales by 0.2, 0.3, 0.4, 0.5, and the next block plays at 0.6.
    previousGains[b] = gains[b];
    gains[b] = gain;
    gainChanged[b] = 1;
}

void EqualizerAudioProcessor::updateBand(const qdp::IIRFilterDesc& descriptor, int band, float gain)
{
    applyDescriptor(descriptor, band);
    setBandGain(band, gain);
}

void EqualizerAudioProcessor::suspendFilters()
{
    for (auto* f : filters)
        if (f != nullptr)
            f->setBypassed(true);
}

void EqualizerAudioProcessor::freshenFilters()
{
    for (int b = 0; b < numBands; ++b)
    {
        for (int c = 0; c < getTotalNumInputChannels(); ++c)
        {
            qdp::IIRFilter* f = filterAt(b, c);
            if (f == nullptr)
                continue;
            // init comes last, so the filter gets its descriptor back after being freed. A band
            // that was never given one is freed and taken out of bypass, but not initialised.
            f->free();
            f->setBypassed(false);
            if (hasDescriptor[static_cast<size_t>(b)])
                f->init(lastDescriptors[static_cast<size_t>(b)]);
        }
    }
}

// The rate is ignored because the descriptors arrive already designed, so a new rate needs new
// descriptors from the caller.
void EqualizerAudioProcessor::prepareToPlay(double, int blockSize)
{
    for (auto* f : filters)
        if (f != nullptr)
            f->reset();
    bandBuffers.allocate(numBands, getTotalNumInputChannels(), blockSize);
}

void EqualizerAudioProcessor::releaseResources() { bandBuffers.release(); }

void EqualizerAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The exchange takes the request and resets it in one step, so several requests before a block
    // cause one rebuild and one made during it waits for the next block. It runs before the preset
    // check, so a rebuild happens even without a preset.
    if (rebuildRequested.exchange(false, std::memory_order_acq_rel))
        freshenFilters();
    EQAudioProcessorPreset* p = preset.load(std::memory_order_acquire);
    if (p == nullptr)
        return;
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin(getTotalNumInputChannels(), buffer.getNumChannels());

    // The series path reads neither gains nor kill flags, so a gain change made meanwhile stays
    // pending until a split block handles it.
    if (!p->isIsolator())
    {
        // Each channel through the bands in order; a band's two channels side by side.
        int c = 0;
        // Five channels run as the pairs 0/1 and 2/3, and the loop below takes channel 4 alone.
        for (; c + 1 < channels; c += 2)
        {
            float* data = buffer.getWritePointer(c);
            float* next = buffer.getWritePointer(c + 1);
            for (int b = 0; b < numBands; ++b)
            {
                auto* f = filterAt(b, c);
                auto* g = filterAt(b, c + 1);
                if (f != nullptr && g != nullptr)
                    f->processBeside(*g, data, next, n);
                else if (f != nullptr)
                    f->process(data, n);
                else if (g != nullptr)
                    g->process(next, n);
            }
        }
        for (; c < channels; ++c)
        {
            float* data = buffer.getWritePointer(c);
            for (int b = 0; b < numBands; ++b)
                if (auto* f = filterAt(b, c))
                    f->process(data, n);
        }
        return;
    }

    if (!bandBuffers.holds(numBands))
        return; // not prepared: nothing to split into
    // A block longer than the prepared size is split; each part counts as one block.
    bandBuffers.forEachPart(n, [&](int start, int part) { processSplit(*p, buffer, start, part); });
}

void EqualizerAudioProcessor::processSplit(EQAudioProcessorPreset& p, juce::AudioBuffer<float>& buffer, int start,
                                           int n)
{
    const int channels = juce::jmin(getTotalNumInputChannels(), buffer.getNumChannels());
    // The input must be in the band buffers before the loop starts, since the loop writes the mix
    // into the same buffer.
    bandBuffers.spread(buffer, channels, start, n);

    for (int b = 0; b < numBands; ++b)
    {
        const auto bi = static_cast<size_t>(b);
        // Skipping leaves gainChanged set for a gain given while the band is killed. When the kill
        // is released, the fade runs from 0 up to that new gain and the flag is then dropped.
        if (p.isBandKilled(b) && !p.hasBandChanged(b))
            continue;
        auto& band = bandBuffers[b];
        for (int c = 0; c < channels; ++c)
        {
            float* data = band.getWritePointer(c);
            if (auto* f = filterAt(b, c))
                f->process(data, n);

            if (p.hasBandChanged(b))
            {
                // A kill engaged or released: fade the band out of or into the mix over the block.
                const bool nowKilled = p.isBandKilled(b);
                const float g = nowKilled ? previousGains[bi] : gains[bi];
                if (g == 0.0f)
                    juce::FloatVectorOperations::clear(data, n);
                else if (nowKilled)
                    applyGainRamp(data, n, g, 0.0f);
                else
                    applyGainRamp(data, n, 0.0f, g);
                // The ramp has already put the gain into the samples, so they are mixed at unity;
                // passing the band's gain here would apply it twice.
                mixBand(buffer, c, start, band, n, 1.0f);
            }
            else if (gainChanged[bi] && previousGains[bi] != gains[bi])
            {
                // Adding is also right on a cleared buffer, because clearing it has set its
                // samples to zero.
                if (n >= 1)
                    addWithGainRamp(buffer.getWritePointer(c, start), data, n, previousGains[bi], gains[bi]);
            }
            else
            {
                mixBand(buffer, c, start, band, n, gains[bi]);
            }
        }
        gainChanged[bi] = 0;
        // Cleared after the channel loop, which asks for the flag again on each channel; clearing
        // it earlier would leave the later channels without their fade.
        if (p.hasBandChanged(b))
            p.clearBandChanged(b);
    }
}
} // namespace qorv
