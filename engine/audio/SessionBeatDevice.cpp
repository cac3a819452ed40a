/*
 * Passes the audio graph's and the session's calls on to the beat clock, mostly guarded by whether
 * it runs. Preparing sets its sample rate, blocks advance it, a host or Link can place it, and the
 * poll reports what changed.
 */
#include "engine/audio/SessionBeatDevice.h"

#include "engine/session/Session.h"

#include <cmath>

namespace tarvelion_engine
{
SessionBeatDevice::SessionBeatDevice() : qorv::QorvAudioProcessor("SessionBeatDevice", 0, 2) {}

SessionBeatDevice::~SessionBeatDevice() = default;

void SessionBeatDevice::prepareToPlay(double rate, int)
{
    sampleRate = rate;
    clock.setSampleRate(rate);
}

void SessionBeatDevice::releaseResources()
{
    if (clock.isRunning())
        clock.stop();
}

void SessionBeatDevice::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (clock.isRunning())
        clock.advance(buffer);
}

void SessionBeatDevice::resetIfRunning()
{
    if (clock.isRunning())
        clock.reset();
}

void SessionBeatDevice::startIfStopped()
{
    if (!clock.isRunning())
        clock.start(-1.0);
}

void SessionBeatDevice::stopClock(bool alsoReset)
{
    // A clock that is already stopped keeps its position, even when a reset is asked for.
    if (!clock.isRunning())
        return;
    clock.stop();
    if (alsoReset)
        clock.reset();
}

void SessionBeatDevice::followHost(const juce::AudioPlayHead::CurrentPositionInfo& info)
{
    clock.setBpm(info.bpm, false);
    // The host's seconds become milliseconds, so 2.5 gives 2500, and a time before zero is held at
    // 0.
    clock.setPositionMs(std::max(info.timeInSeconds * 1000.0, 0.0));
}

void SessionBeatDevice::followLink(double tempo, double beats)
{
    clock.setBpm(tempo, false);
    clock.setPositionBeats(beats);
}

void SessionBeatDevice::notifyChanges()
{
    clock.notifyTempoIfChanged();
    clock.notifyPositionIfChanged();
    clock.notifyRunningIfChanged();
    const double phase = clock.getDivisionPhase(6);
    // Compared with the last phase reported, so a clock standing still causes no session updates.
    if (std::abs(phase - lastBarPhase) > BeatClock::epsilon)
    {
        lastBarPhase = phase;
        if (auto* session = Session::getInstance())
            session->updateBeatPosition();
    }
}
} // namespace tarvelion_engine
