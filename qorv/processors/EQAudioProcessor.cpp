#include "qorv/processors/EQAudioProcessor.h"

#include "dsp/qdp/IIRFilterFactory.h"

#include <cmath>

namespace qorv
{
namespace
{
constexpr double designTolerance = 2.220446049250313e-16; // 2^-52
} // namespace

EQAudioProcessor::EQAudioProcessor(int numChannels)
    : QorvAudioProcessor("EQGain", numChannels, numChannels), preset(new ClassicEQPreset()), latestPreset(preset),
      equalizer(std::make_unique<EqualizerAudioProcessor>(numChannels, 3, preset)),
      killProcessor(std::make_unique<EQKillAudioProcessor>(numChannels, 3, preset))
{
    learnPreset(*preset);
    applyChanges();
}

EQAudioProcessor::~EQAudioProcessor()
{
    // The hand-off deletes a waiting preset and a returned one; the current one is ours.
    delete preset;
}

std::unique_ptr<EQAudioProcessorPreset> EQAudioProcessor::createPreset(int index)
{
    switch (index)
    {
        case 1: return std::make_unique<DJM2000EQPreset>();
        case 2: return std::make_unique<DJM2000EQISOPreset>();
        case 3: return std::make_unique<DJM2000ISOPreset>();
        default: return std::make_unique<ClassicEQPreset>();
    }
}

juce::String EQAudioProcessor::getPresetName(int index)
{
    switch (index)
    {
        case 0: return "VA zududir";
        case 1: return "DJM";
        case 2: return "DJM EQ + ISO KILLS";
        case 3: return "ISOLATOR";
        default: return {};
    }
}

void EQAudioProcessor::learnPreset(EQAudioProcessorPreset& p)
{
    for (int b = 0; b < 3; ++b)
    {
        const qdp::IIRPeakingDesc* d = p.getBandDescriptor(b);
        bands[b].knownFrequency = d->frequency;
        bands[b].knownQ = d->q;
        bands[b].frequencyRequested.store(false, std::memory_order_relaxed);
        bands[b].qRequested.store(false, std::memory_order_relaxed);
    }
}

void EQAudioProcessor::setBandGain(int band, float gain)
{
    if (gain == bands[band].gain.load(std::memory_order_relaxed))
        return;
    bands[band].gain.store(gain, std::memory_order_relaxed);
    bands[band].dirty.store(true, std::memory_order_release);
    sendChangeMessage();
}

void EQAudioProcessor::setBandKill(int band, bool kill)
{
    if (kill == bands[band].kill.load(std::memory_order_relaxed))
        return;
    bands[band].kill.store(kill, std::memory_order_relaxed);
    bands[band].dirty.store(true, std::memory_order_release);
    sendChangeMessage();
}

void EQAudioProcessor::setBandFrequency(int band, double hz)
{
    Band& b = bands[band];
    if (std::abs(hz - b.knownFrequency) <= designTolerance)
        return;
    b.knownFrequency = hz;
    b.requestedFrequency.store(hz, std::memory_order_relaxed);
    b.frequencyRequested.store(true, std::memory_order_release);
    b.dirty.store(true, std::memory_order_release);
    sendChangeMessage();
}

void EQAudioProcessor::setBandQ(int band, double q)
{
    Band& b = bands[band];
    if (std::abs(q - b.knownQ) <= designTolerance)
        return;
    b.knownQ = q;
    b.requestedQ.store(q, std::memory_order_relaxed);
    b.qRequested.store(true, std::memory_order_release);
    b.dirty.store(true, std::memory_order_release);
    sendChangeMessage();
}

void EQAudioProcessor::setLowFrequencyNormalised(float x)
{
    setBandFrequency(0, x * static_cast<float>(designRate.load(std::memory_order_relaxed)));
}

void EQAudioProcessor::setMidFrequencyNormalised(float x)
{
    setBandFrequency(1, x * (static_cast<float>(designRate.load(std::memory_order_relaxed)) * 0.5f));
}

void EQAudioProcessor::setHighFrequencyNormalised(float x)
{
    setBandFrequency(2, x * static_cast<float>(designRate.load(std::memory_order_relaxed)));
}

void EQAudioProcessor::setPreset(int index)
{
    auto next = createPreset(index);
    next->setSampleRate(designRate.load(std::memory_order_relaxed));
    learnPreset(*next);
    for (auto& b : bands)
        b.dirty.store(true, std::memory_order_release);
    latestPreset = next.get();
    presetHandOff.publish(next.release());
    sendChangeMessage();
}

void EQAudioProcessor::adoptPendingPreset()
{
    EQAudioProcessorPreset* next = presetHandOff.exchange(preset);
    if (next == nullptr)
        return;
    // From here on the old preset is the message thread's to delete: nothing below touches it.
    preset = next;
    preset->setSampleRate(designRate.load(std::memory_order_relaxed));
    equalizer->setPreset(preset);
    equalizer->rebuildFilters();
    killProcessor->setPreset(preset);
    for (auto& b : bands)
        b.dirty.store(true, std::memory_order_release);
}

void EQAudioProcessor::applyBand(int band)
{
    Band& b = bands[band];
    qdp::IIRPeakingDesc* desc = preset->getBandDescriptor(band);
    if (b.frequencyRequested.exchange(false, std::memory_order_acq_rel))
        desc->frequency = b.requestedFrequency.load(std::memory_order_relaxed);
    if (b.qRequested.exchange(false, std::memory_order_acq_rel))
        desc->q = b.requestedQ.load(std::memory_order_relaxed);

    const bool kill = b.kill.load(std::memory_order_relaxed);
    const float gain = b.gain.load(std::memory_order_relaxed);
    switch (band)
    {
        case 0: preset->setLowGain(kill, gain); break;
        case 1: preset->setMidGain(kill, gain); break;
        default: preset->setHighGain(kill, gain); break;
    }
    if (desc->sampleRate != 0.0)
    {
        qdp::IIRFilterFactory::design(qdp::Library::getInstance()->getIIRFilters(), *desc);
        equalizer->updateBand(*desc, band, static_cast<float>(desc->gain));
    }
}

void EQAudioProcessor::applyChanges()
{
    // Each flag is taken before its band is read, so a setter racing with this block marks the
    // band again for the next one instead of being lost.
    for (int band = 0; band < 3; ++band)
        if (bands[band].dirty.exchange(false, std::memory_order_acq_rel))
            applyBand(band);
}

void EQAudioProcessor::prepareToPlay(double sampleRate, int blockSize)
{
    adoptPendingPreset();
    if (sampleRate > 0.0)
    {
        designRate.store(sampleRate, std::memory_order_relaxed);
        preset->setSampleRate(sampleRate);
    }
    for (auto& b : bands)
        b.dirty.store(true, std::memory_order_release);
    applyChanges();
    equalizer->prepareToPlay(sampleRate, blockSize);
    killProcessor->prepareToPlay(sampleRate, blockSize);
}

void EQAudioProcessor::releaseResources()
{
    equalizer->releaseResources();
    killProcessor->releaseResources();
}

void EQAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    adoptPendingPreset();
    applyChanges();
    equalizer->processBlock(buffer, midi);
    if (preset->hasIsoKills())
        killProcessor->processBlock(buffer, midi);
}
} // namespace qorv
