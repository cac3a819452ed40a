/*
 * Runs a three-band equaliser whose settings arrive from one thread and take effect on another.
 * Setters compare a value with the last one known, post it to a per-band mailbox and send a change
 * message. At the start of a block the waiting preset is adopted first, then each changed band has
 * its requests and gain written into the preset's descriptor, its filter designed and passed to
 * the equaliser. Adoption must come first, because it marks every band for redesign and the
 * requests were made for the newest preset.
 */
#include "qorv/processors/EQAudioProcessor.h"

#include "dsp/qdp/IIRFilterFactory.h"

#include <cmath>

namespace qorv
{
namespace
{
// Doubles of 2 and above lie further apart than this, so band frequencies in Hz count as unchanged
// only when equal.
constexpr double designTolerance = 2.220446049250313e-16; // 2^-52
} // namespace

EQAudioProcessor::EQAudioProcessor(int numChannels)
    : QorvAudioProcessor("EQGain", numChannels, numChannels), preset(new ClassicEQPreset()), latestPreset(preset),
      equalizer(std::make_unique<EqualizerAudioProcessor>(numChannels, 3, preset)),
      killProcessor(std::make_unique<EQKillAudioProcessor>(numChannels, 3, preset))
{
    gains.allocate(numBands, 1.0f);
    kills.allocate(numBands, false);
    frequencyRequests.allocate(numBands);
    qRequests.allocate(numBands);
    // Needs the mailboxes allocated above, since it asks them for pending requests. applyChanges
    // then designs all three bands, as redesign starts out true.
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
    // Requests made for the previous preset are overwritten by the new one's own values, so
    // none of them reaches the new preset.
    for (int b = 0; b < numBands; ++b)
    {
        const qdp::IIRPeakingDesc* d = p.getBandDescriptor(b);
        // Later setters compare against these values. After a switch from the classic preset (low
        // band 200 Hz) to DJM (70 Hz), a request for 200 Hz counts as a change again.
        knownFrequency[b] = d->frequency;
        knownQ[b] = d->q;
        if (frequencyRequests.isPending(b))
            frequencyRequests.post(b, d->frequency);
        if (qRequests.isPending(b))
            qRequests.post(b, d->q);
    }
}

void EQAudioProcessor::setBandGain(int band, float gain)
{
    if (gain == gains.latest(band))
        return;
    gains.post(band, gain);
    sendChangeMessage();
}

void EQAudioProcessor::setBandKill(int band, bool kill)
{
    if (kill == kills.latest(band))
        return;
    kills.post(band, kill);
    sendChangeMessage();
}

void EQAudioProcessor::setBandFrequency(int band, double hz)
{
    if (std::abs(hz - knownFrequency[band]) <= designTolerance)
        return;
    knownFrequency[band] = hz;
    frequencyRequests.post(band, hz);
    sendChangeMessage();
}

void EQAudioProcessor::setBandQ(int band, double q)
{
    if (std::abs(q - knownQ[band]) <= designTolerance)
        return;
    knownQ[band] = q;
    qRequests.post(band, q);
    sendChangeMessage();
}

void EQAudioProcessor::setLowFrequencyNormalised(float x)
{
    // The rate is read at the time of the call: x = 0.01 at 44100 gives about 441 Hz. A later
    // prepare at another rate does not rescale the request.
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
    // Reads the descriptors while this thread still owns the preset; once published, the audio
    // thread may take it and write to it.
    learnPreset(*next);
    latestPreset = next.get();
    presetHandOff.publish(next.release());
    sendChangeMessage();
}

void EQAudioProcessor::adoptPendingPreset()
{
    // Gives up the current preset only if another one is waiting; on null the current one stays in
    // use and owned here.
    EQAudioProcessorPreset* next = presetHandOff.exchange(preset);
    if (next == nullptr)
        return;
    // From here on the old preset is the message thread's to delete: nothing below touches it.
    preset = next;
    // The rate may have changed since setPreset stored it in the waiting preset, so it is set
    // again before any band is designed.
    preset->setSampleRate(designRate.load(std::memory_order_relaxed));
    equalizer->setPreset(preset);
    equalizer->rebuildFilters();
    killProcessor->setPreset(preset);
    for (auto& r : redesign)
        r = true;
}

void EQAudioProcessor::applyBand(int band)
{
    qdp::IIRPeakingDesc* desc = preset->getBandDescriptor(band);
    // While a new preset waits, requests stay for it: they were made for that one.
    if (!presetHandOff.hasPending())
    {
        double value = 0.0;
        if (frequencyRequests.take(band, value))
            desc->frequency = value;
        if (qRequests.take(band, value))
            desc->q = value;
    }

    // Gain and kill are applied together even if one of them changed, since the preset derives the
    // band's gain from both. This runs after the requests are written, so a preset whose gain law
    // sets q itself has the last word on q.
    const bool kill = kills.latest(band);
    const float gain = gains.latest(band);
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

bool EQAudioProcessor::takeBandChange(int band, bool presetWaiting)
{
    // Each pending flag is taken before the band is read, so a setter racing with this block
    // marks the band again for the next one instead of being lost.
    bool changed = redesign[band];
    redesign[band] = false;
    float gain = 0.0f;
    bool kill = false;
    // The take stands left of the || so that it runs even when changed is already true; the other
    // way round the flag would stay raised and redesign the band again. The values taken are not
    // used, as applyBand reads the latest ones.
    changed = gains.take(band, gain) || changed;
    changed = kills.take(band, kill) || changed;
    return changed || (!presetWaiting && (frequencyRequests.isPending(band) || qRequests.isPending(band)));
}

void EQAudioProcessor::applyChanges()
{
    // With a preset waiting, a frequency or Q request alone does not trigger a redesign; it stays
    // pending until that preset is adopted.
    const bool presetWaiting = presetHandOff.hasPending();
    for (int band = 0; band < numBands; ++band)
        if (takeBandChange(band, presetWaiting))
            applyBand(band);
}

void EQAudioProcessor::prepareToPlay(double sampleRate, int blockSize)
{
    adoptPendingPreset();
    // A rate of zero or less keeps the earlier design rate, 44100 at first, while the two inner
    // processors still receive the value as passed.
    if (sampleRate > 0.0)
    {
        designRate.store(sampleRate, std::memory_order_relaxed);
        preset->setSampleRate(sampleRate);
    }
    for (auto& r : redesign)
        r = true;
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
