#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace tarvelion_engine
{
namespace
{
constexpr double shapingSemitone = 1.0594630943592953; // 2^(1/12)
constexpr int shapingRegionCommitMs = 50;
constexpr double shapingMinimumRegion = 0.01;

const char* const shapingRepeatNames[10] = { "-", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16" };

/** Up to six significant digits, no trailing zeros ("-6", "2.5"). */
juce::String shapingNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

bool shapingVideoEdition() { return TarvelionSettingsProvider::getProductFeatures().sorrelcast; }
} // namespace

float Pad::getParameter(int localId) const
{
    auto* processor = getAudioProcessor();
    return processor != nullptr ? processor->getParameterValue(localId) : 0.0f;
}

void Pad::setParameter(int localId, float value)
{
    if (auto* processor = getAudioProcessor())
        processor->setParameterValue(localId, value, false);
}

void Pad::notifyPadChangedToSession()
{
    if (!isGridCell())
        return;
    if (auto* session = Session::getInstance())
        session->notifyPadChanged(this, getColumnInGrid() + 1, row.load() + 1);
}

// ---------------------------------------------------------------------------------------------------------------------
// Level, pan, reverse, repeat, transposition

void Pad::setMuteAudio(bool on)
{
    if (on == muteAudio)
        return;
    muteAudio = on;
    setParameter(PadAudioProcessor::muteParameter, on ? 1.0f : 0.0f);
    if (samplePad != nullptr)
        samplePad->setMuteAudio(on ? 1 : 0, autoSave);
    publishLogic(muteAudioId, on);
}

double Pad::getGain() const { return getParameter(PadAudioProcessor::gainParameter); }

void Pad::setGain(double value)
{
    setParameter(PadAudioProcessor::gainParameter, (float) value);
    const double p = getAudioProcessor() != nullptr ? (double) getParameter(PadAudioProcessor::gainParameter) : value;
    const double db = 2.0 * p <= 0.0 ? -std::numeric_limits<double>::infinity() : 20.0 * std::log10(2.0 * p);
    publishGainString(value);
    if (samplePad != nullptr)
        samplePad->setGain(std::isfinite(db) ? std::pow(10.0, db / 20.0) : 0.0, autoSave);
}

void Pad::publishGainString(double value)
{
    const double p = getAudioProcessor() != nullptr ? (double) getParameter(PadAudioProcessor::gainParameter) : value;
    const double db = 2.0 * p <= 0.0 ? -std::numeric_limits<double>::infinity() : 20.0 * std::log10(2.0 * p);
    const int tenths = std::isfinite(db) ? (int) std::lround(db * 10.0) : INT_MIN;
    const bool zero = value == 0.0;
    if (tenths == gainTenthDb && zero == gainWasZero)
        return;
    gainTenthDb = tenths;
    gainWasZero = zero;
    setStringOutput(gainStringValueId, zero || tenths == INT_MIN ? juce::String(juce::CharPointer_UTF8("-\xe2\x88\x9e"))
                                                                 : shapingNumber(tenths / 10.0) + "dB");
}

double Pad::getPanning() const { return getParameter(PadAudioProcessor::panParameter); }

void Pad::setPanning(double x)
{
    setParameter(PadAudioProcessor::panParameter, (float) x);
    juce::String text = "Center";
    if (x > 0.5)
        text = juce::String(100.0 * x, 1) + "% R";
    else if (x < 0.5)
        text = juce::String(100.0 * (1.0 - x), 1) + "% L";
    setStringOutput(panningStringId, text);
    const double shown = getAudioProcessor() != nullptr ? (double) getPanning() : x;
    publishControl(panningId, control::ControlValue::normal(shown));
    if (samplePad != nullptr)
        samplePad->setPan(shown, autoSave);
}

bool Pad::isReversed() const { return getParameter(PadAudioProcessor::reverseParameter) >= 0.5f; }

void Pad::setReversed(bool on)
{
    if (on == isReversed())
        return;
    setParameter(PadAudioProcessor::reverseParameter, on ? 1.0f : 0.0f);
    publishLogic(reverseId, isReversed());
    if (samplePad != nullptr)
        samplePad->setReverse(on ? 1 : 0, autoSave);
    notifyPadChangedToSession();
}

int Pad::getRepeatFrequency() const
{
    const float v = getParameter(PadAudioProcessor::repeatFreqParameter) * 10.0f;
    return (int) v;
}

void Pad::setRepeatFrequency(int index)
{
    if (index < 0 || index > 9)
        return;
    const float normal = (float) index / 10.0f;
    setParameter(PadAudioProcessor::repeatFreqParameter, normal);
    if (samplePad != nullptr)
        samplePad->setRepeat(normal, autoSave);
    setStringOutput(repeatFrequencyStringId, shapingRepeatNames[index]);
    publishControl(repeatFrequencyId,
                   control::ControlValue::integer(getAudioProcessor() != nullptr ? getRepeatFrequency() : index));
}

int Pad::getTranspose() const
{
    auto* processor = getAudioProcessor();
    if (processor == nullptr)
        return 0;
    const double r = processor->getTransposeRatio();
    if (r > 1.0)
        return (int) std::lround(std::log(r) / std::log(shapingSemitone));
    if (r < 1.0)
        return -(int) std::lround(std::log(1.0 / r) / std::log(shapingSemitone));
    return 0;
}

void Pad::setTranspose(int semitones)
{
    const int s = juce::jlimit(-12, 12, semitones);
    const double ratio = s == 0 ? 1.0 : s > 0 ? std::pow(shapingSemitone, s) : 1.0 / std::pow(shapingSemitone, -s);
    if (auto* processor = getAudioProcessor())
        processor->setTransposeRatio((float) ratio);
    if (samplePad != nullptr)
        samplePad->setPitch((double) s, autoSave);
    publishControl(transposeId, control::ControlValue::integer(getTranspose()));
}

// ---------------------------------------------------------------------------------------------------------------------
// Speed, tempo following, time-stretching

double Pad::getSpeedFactorNormal() const { return PadAudioProcessor::speedFactorToNormal(speedFactor); }

void Pad::setSpeedFactorNormal(double normal)
{
    double x = normal;
    if (tempoFollow)
        x = std::round(4.0 * x) / 4.0;
    setSpeedFactor(PadAudioProcessor::normalToSpeedFactor(x));
    publishControl(speedFactorId, control::ControlValue::normal(getSpeedFactorNormal()));
}

void Pad::setSpeedFactor(double factor)
{
    speedFactor = juce::jlimit(0.25, 4.0, factor);
    if (auto* processor = getAudioProcessor())
        processor->setSpeedFactor(speedFactor);
    if (samplePad != nullptr)
        samplePad->setSpeedFactor(speedFactor, autoSave);
    setStringOutput(speedFactorValueId, shapingNumber(std::round(100.0 * speedFactor) / 100.0));
}

void Pad::setTempoFollow(bool on)
{
    const bool changed = on != tempoFollow;
    tempoFollow = on;
    setParameter(PadAudioProcessor::tempoFollowParameter, tempoFollow ? 1.0f : 0.0f);
    if (samplePad != nullptr)
        samplePad->setTempoFollow(tempoFollow ? 1 : 0, autoSave);
    publishLogic(tempoFollowId, tempoFollow);

    auto* session = Session::getInstance();
    if (!changed || mediaBpm <= 0.0 || !TarvelionSettingsProvider::getProductFeatures().speedFactor
        || session == nullptr)
        return;
    const double t = session->getBeatClock().getBpm(0), m = mediaBpm;
    if (on)
    {
        // The octave of the session tempo closest to the speed the media sounded at; the first of
        // equal candidates wins.
        double best = 1.0, bestDistance = std::numeric_limits<double>::max();
        for (const double k : { 0.25, 0.5, 1.0, 2.0, 4.0 })
            if (const double d = std::abs(k * t - speedFactor * m); d < bestDistance)
            {
                best = k;
                bestDistance = d;
            }
        setSpeedFactor(best);
    }
    else
        setSpeedFactor(t / m * speedFactor);
    publishControl(speedFactorId, control::ControlValue::normal(getSpeedFactorNormal()));
}

bool Pad::getTimeStretch() const
{
    auto* processor = getAudioProcessor();
    return processor != nullptr && processor->isTimeStretching();
}

void Pad::setTimeStretch(bool on)
{
    // Switching rebuilds the processor's source: only a change does it.
    if (auto* processor = getAudioProcessor(); processor != nullptr && processor->isTimeStretching() != on)
        processor->setTimeStretching(on);
    if (samplePad != nullptr)
        samplePad->setTimeStretch(on ? 1 : 0, autoSave);
    publishLogic(timeStretchId, getTimeStretch());
}

// ---------------------------------------------------------------------------------------------------------------------
// Mixer channel and colour

int Pad::getMixerChannel() const
{
    auto* session = Session::getInstance();
    return session != nullptr ? session->getPadColumn(this) : mixerChannel.load();
}

int Pad::getColumnColorId() const
{
    auto* session = Session::getInstance();
    auto* channel = session != nullptr ? session->getMixerChannel(getMixerChannel()) : nullptr;
    return channel != nullptr ? channel->getColorId() : -1;
}

void Pad::setColumnColorId(int colorId)
{
    if (auto* session = Session::getInstance())
        if (auto* channel = session->getMixerChannel(getMixerChannel()))
            channel->setColorIdInput(colorId);
    publishColorOutputs();
}

void Pad::setMixerChannel(int channel)
{
    if (!isDrummingPad())
        return;
    const auto& features = TarvelionSettingsProvider::getProductFeatures();
    const int last = !features.drumming ? 0 : features.sorrelcast ? 7 : 9;
    setDrumMixerChannel(juce::jlimit(0, last, channel));
}

void Pad::setDrumMixerChannel(int channel)
{
    // The route is a pack setting: it is saved whatever the pad's auto-save says.
    if (samplePad != nullptr)
        samplePad->setMixerChannel(channel, true);
    if (channel == drumMixerChannel)
        return;
    drumMixerChannel = channel;
    if (isDrummingPad())
        if (auto* session = Session::getInstance())
            session->setPadMixerChannel(this, channel);
    publishControl(colorIdId, control::ControlValue::integer(getColumnColorId()));
    publishControl(mixerChannelId, control::ControlValue::integer(getMixerChannel()));
    publishColorOutputs();
}

// ---------------------------------------------------------------------------------------------------------------------
// Envelope and play region

double Pad::getStartPosition() const { return editLoopMode ? regionStart : envelope.getADSR().start; }
double Pad::getEndPosition() const { return editLoopMode ? regionStart + regionLength : envelope.getADSR().end; }
double Pad::getDecayControl() const { return getParameter(PadAudioProcessor::decayParameter); }

void Pad::reapplyEnvelope(bool withRelease)
{
    // The envelope's own values are always taken; the guard keeps a refusal from recursing.
    if (reapplyingEnvelope)
        return;
    reapplyingEnvelope = true;
    const auto a = envelope.getADSR();
    applyEnvelopeStart(false, a.start);
    applyEnvelopeEnd(false, a.end);
    applyEnvelopeAttack(false, a.attack);
    applyEnvelopeDecay(false, a.decay);
    applyEnvelopeSustain(false, a.sustain);
    if (withRelease)
        applyEnvelopeRelease(false, a.release);
    reapplyingEnvelope = false;
}

void Pad::restartRegionTimer()
{
    auto* processor = getAudioProcessor();
    if (processor != nullptr && processor->getLengthMs() > 0.0)
        startTimer(regionTimer, shapingRegionCommitMs);
}

void Pad::commitRegion()
{
    stopTimer(regionTimer);
    const auto a = envelope.getADSR();
    setParameter(PadAudioProcessor::startOffsetParameter, a.start);
    setParameter(PadAudioProcessor::endOffsetParameter, a.end);
    setParameter(PadAudioProcessor::attackParameter, a.attack);
    setParameter(PadAudioProcessor::decayParameter, a.decay);
    setParameter(PadAudioProcessor::sustainParameter, a.sustain);
    setParameter(PadAudioProcessor::releaseParameter, a.release);
}

void Pad::applyEnvelopeStart(bool saveToTrack, double value)
{
    if (!envelope.setStart((float) value))
    {
        reapplyEnvelope();
        return;
    }
    publishControl(startPositionId, control::ControlValue::normal(getStartPosition()));
    if (storeStart(saveToTrack, value))
        notifyPadChangedToSession();
    restartRegionTimer();
}

void Pad::applyEnvelopeEnd(bool saveToTrack, double value)
{
    if (!envelope.setEnd((float) value))
    {
        reapplyEnvelope();
        return;
    }
    publishControl(endPositionId, control::ControlValue::normal(getEndPosition()));
    if (storeEnd(saveToTrack, value))
    {
        regionChanged = true;
        notifyPadChangedToSession();
    }
    restartRegionTimer();
}

bool Pad::applyEnvelopeLength(bool (ADSREnvelope::*set)(float), int parameter, bool saveToTrack, double value,
                              bool (Pad::*store)(bool, double))
{
    if (!(envelope.*set)((float) value))
    {
        reapplyEnvelope();
        return false;
    }
    setParameter(parameter, (float) value);
    if ((this->*store)(saveToTrack, value))
        notifyPadChangedToSession();
    return true;
}

void Pad::applyEnvelopeAttack(bool saveToTrack, double value)
{
    if (applyEnvelopeLength(&ADSREnvelope::setAttack, PadAudioProcessor::attackParameter, saveToTrack, value,
                            &Pad::storeAttack))
        publishControl(attackControlId, control::ControlValue::normal(envelope.getADSR().attack));
}

void Pad::applyEnvelopeDecay(bool saveToTrack, double value)
{
    if (applyEnvelopeLength(&ADSREnvelope::setDecay, PadAudioProcessor::decayParameter, saveToTrack, value,
                            &Pad::storeDecay))
        publishControl(decayControlId,
                       control::ControlValue::normal(getAudioProcessor() != nullptr ? getDecayControl() : value));
}

void Pad::applyEnvelopeSustain(bool saveToTrack, double value)
{
    if (applyEnvelopeLength(&ADSREnvelope::setSustain, PadAudioProcessor::sustainParameter, saveToTrack, value,
                            &Pad::storeSustain))
        publishControl(sustainControlId, control::ControlValue::normal(envelope.getADSR().sustain));
}

void Pad::applyEnvelopeRelease(bool saveToTrack, double value)
{
    double v = value;
    bool save = saveToTrack;
    if (!envelope.setRelease((float) value))
    {
        // The other five are applied again and the release goes on with the envelope's own value.
        reapplyEnvelope(false);
        v = envelope.getADSR().release;
        save = false;
    }
    setParameter(PadAudioProcessor::releaseParameter, (float) v);
    publishControl(releaseControlId, control::ControlValue::normal(envelope.getADSR().release));
    if (storeRelease(save, v))
        notifyPadChangedToSession();
}

double Pad::steppedValue(double current, double requested) const
{
    const double s = regionSnapStep > 0.0 ? regionSnapStep : shapingMinimumRegion;
    double n = std::nearbyint(current / s); // ties to even
    if (requested < current)
        n -= 1.0;
    else if (requested > current)
        n += 1.0;
    return juce::jlimit(0.0, 1.0, n * s);
}

void Pad::setStartPosition(double value)
{
    if (editLoopMode)
        setRegionStart(value);
    else
        applyEnvelopeStart(false, steppedValue(envelope.getADSR().start, value));
}

void Pad::setEndPosition(double value)
{
    if (editLoopMode)
    {
        setRegionEnd(value);
        return;
    }
    const auto a = envelope.getADSR();
    if (mediaBpm > 0.0 && mediaBeats > 0)
    {
        // Halving or doubling the region, never below one beat of the media.
        const double length = a.end - a.start;
        double end = a.end;
        if (value < a.end)
            end = a.start + length / 2.0;
        else if (value > a.end)
            end = a.start + 2.0 * length;
        const double beat = durationMs > 0.0 ? 60000.0 / mediaBpm / durationMs : 0.0;
        if (beat > end - a.start)
            end = a.end;
        applyEnvelopeEnd(false, end);
        return;
    }
    applyEnvelopeEnd(false, steppedValue(a.end, value));
}

void Pad::setAttackControl(double value) { applyEnvelopeAttack(false, steppedValue(envelope.getADSR().attack, value)); }

void Pad::setDecayControl(double value) { applyEnvelopeDecay(false, steppedValue(envelope.getADSR().decay, value)); }

void Pad::setSustainControl(double value) { applyEnvelopeSustain(false, value); }

void Pad::setReleaseControl(double value)
{
    applyEnvelopeRelease(false, steppedValue(envelope.getADSR().release, value));
}

void Pad::resetAdsr()
{
    if (editLoopMode)
    {
        setRegionStart(0.0);
        setRegionEnd(1.0);
        return;
    }
    applyEnvelopeStart(false, 0.0);
    applyEnvelopeEnd(false, 1.0);
    applyEnvelopeAttack(false, 0.0);
    applyEnvelopeDecay(false, 0.5);
    applyEnvelopeSustain(false, 1.0);
    applyEnvelopeRelease(false, 0.0);
}

void Pad::applyAdsr(const ADSR& values)
{
    envelope = ADSREnvelope(values);
    const auto a = envelope.getADSR();
    applyEnvelopeStart(false, a.start);
    applyEnvelopeEnd(false, a.end);
    applyEnvelopeAttack(false, a.attack);
    applyEnvelopeDecay(false, a.decay);
    applyEnvelopeSustain(false, a.sustain);
    applyEnvelopeRelease(false, a.release);
}

void Pad::setRange(double start, double end)
{
    if (start >= 0.0 && end <= 1.0 && end - start >= shapingMinimumRegion)
    {
        setRegionStart(start);
        setRegionEnd(end);
    }
}

void Pad::setRegionStart(double x)
{
    const double oldEnd = regionStart + regionLength;
    regionStart = juce::jmin(x, 0.99);
    setRegionEnd(oldEnd);
    if (auto* track = getTrackInUse())
        track->setPartialStart(regionStart, autoSave);
    if (editLoopMode)
        publishControl(startPositionId, control::ControlValue::normal(regionStart));
}

void Pad::setRegionEnd(double x)
{
    regionLength = juce::jmax(x - regionStart, shapingMinimumRegion);
    startTimer(regionTimer, shapingRegionCommitMs);
    notifyPadChangedToSession();
    if (auto* track = getTrackInUse())
        track->setPartialLength(regionLength, autoSave);
    if (editLoopMode)
        publishControl(endPositionId, control::ControlValue::normal(regionStart + regionLength));
}

double Pad::getRegionStart() const
{
    return regionStart >= 0.0 && regionLength > 0.0 && durationMs > 0.0 ? regionStart : 0.0;
}

double Pad::getRegionLength() const
{
    return regionStart >= 0.0 && regionLength > 0.0 && durationMs > 0.0 ? regionLength : 1.0;
}

bool Pad::isEnvelopeEditable() const { return !sequenceMedia && !shapingVideoEdition(); }

void Pad::updateRegionSnapStep()
{
    regionSnapStep = shapingMinimumRegion;
    auto* settings = tarvelion_program::getProgramServices().getSettings();
    const auto* track = getTrackInUse();
    if (settings == nullptr || track == nullptr || track->getBpm() <= 0.0 || durationMs <= 0.0)
        return;
    const int snap = juce::jlimit(0, 4, settings->getValue(settingIds::adsrEditSnap).getIntValue());
    const int beats = (int) std::lround(durationMs / (60000.0 / track->getBpm()));
    static constexpr double steps[5] = { 0.01, 0.0625, 0.125, 0.25, 0.5 };
    if (snap > 0 && beats > 0 && steps[snap] < beats)
        regionSnapStep = steps[snap] / beats;
}
} // namespace tarvelion_engine
