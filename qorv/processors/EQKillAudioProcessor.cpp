/*
 * Splits the input into bands with fixed filters and sums back those the current preset does not
 * report killed. The constructor creates and designs one filter per band and channel;
 * prepareToPlay redesigns them when the rate differs and allocates the buffers that processBlock
 * needs. processBlock cuts the buffer into parts, which processPart filters, fades and mixes. The
 * preset's change flag is shared state: processPart reads it to start a fade and clears it
 * afterwards.
 */
#include "qorv/processors/EQKillAudioProcessor.h"

#include "dsp/qdp/IIRFilterFactory.h"
#include "qorv/processors/GainRamp.h"

namespace qorv
{
namespace
{
qdp::Library::IIRFilters& killFilterFactory() { return qdp::Library::getInstance()->getIIRFilters(); }
} // namespace

EQKillAudioProcessor::EQKillAudioProcessor(int numChannels, int bands, EQAudioProcessorPreset* initialPreset)
    : QorvAudioProcessor("Equalizer", numChannels, numChannels), preset(initialPreset), numBands(bands)
{
    filters.resize(static_cast<size_t>(numChannels) * static_cast<size_t>(bands), nullptr);
    for (auto& f : filters)
        f = qdp::IIRFilterFactory::create(killFilterFactory(), nullptr);
    // Needs the filters created above and the channel count set by the base constructor. It also
    // sets filterRate, so a later prepareToPlay at 44100 keeps this design.
    designFilters(44100.0);
}

EQKillAudioProcessor::~EQKillAudioProcessor()
{
    for (auto& f : filters)
        qdp::IIRFilterFactory::destroy(killFilterFactory(), f);
}

void EQKillAudioProcessor::designFilters(double sampleRate)
{
    // The isolator preset's bands, whatever preset drives the kills.
    DJM2000ISOPreset isolator;
    // design() below takes no rate, so the rate has to reach the descriptors through the preset
    // first.
    isolator.setSampleRate(sampleRate);
    for (int b = 0; b < juce::jmin(numBands, 3); ++b)
    {
        qdp::IIRPeakingDesc* desc = isolator.getBandDescriptor(b);
        qdp::IIRFilterFactory::design(killFilterFactory(), *desc);
        for (int c = 0; c < getTotalNumInputChannels(); ++c)
            qdp::IIRFilterFactory::init(killFilterFactory(), filterAt(b, c), *desc);
    }
    filterRate = sampleRate;
}

void EQKillAudioProcessor::suspendFilters()
{
    for (auto* f : filters)
        if (f != nullptr)
            f->setBypassed(true);
}

void EQKillAudioProcessor::prepareToPlay(double sampleRate, int blockSize)
{
    if (sampleRate > 0.0 && sampleRate != filterRate)
        designFilters(sampleRate);
    for (auto* f : filters)
        if (f != nullptr)
            f->reset();
    bandBuffers.allocate(numBands, getTotalNumInputChannels(), blockSize);
}

void EQKillAudioProcessor::releaseResources() { bandBuffers.release(); }

void EQKillAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    EQAudioProcessorPreset* p = preset.load(std::memory_order_acquire);
    if (p == nullptr || !bandBuffers.holds(numBands))
        return; // not prepared: the audio passes unchanged
    // A block longer than the prepared size is split; each part counts as one block.
    bandBuffers.forEachPart(buffer.getNumSamples(), [&](int start, int part) { processPart(*p, buffer, start, part); });
}

void EQKillAudioProcessor::processPart(EQAudioProcessorPreset& p, juce::AudioBuffer<float>& buffer, int start, int n)
{
    const int channels = juce::jmin(getTotalNumInputChannels(), buffer.getNumChannels());
    bandBuffers.spread(buffer, channels, start, n);

    for (int b = 0; b < numBands; ++b)
    {
        const bool changed = p.hasBandChanged(b);
        // A band whose kill has just engaged still runs once more to fade out; after that it is
        // skipped and its filters stand still.
        if (p.isBandKilled(b) && !changed)
            continue;
        auto& band = bandBuffers[b];
        for (int c = 0; c < channels; ++c)
        {
            float* data = band.getWritePointer(c);
            if (auto* f = filterAt(b, c))
                f->process(data, n);
            // With n = 4, engaging a kill scales the samples by 1, 0.75, 0.5, 0.25 and releasing
            // it by 0, 0.25, 0.5, 0.75.
            if (changed)
            {
                if (p.isBandKilled(b))
                    applyGainRamp(data, n, 1.0f, 0.0f);
                else
                    applyGainRamp(data, n, 0.0f, 1.0f);
            }
            if (n < 1 || band.hasBeenCleared())
                continue;
            if (buffer.hasBeenCleared())
                buffer.copyFrom(c, start, band, c, 0, n);
            else
                buffer.addFrom(c, start, band, c, 0, n);
        }
        // Ends the fade: a 1024-sample block prepared for 512 fades in its first part only.
        if (changed)
            p.clearBandChanged(b);
    }
}
} // namespace qorv
