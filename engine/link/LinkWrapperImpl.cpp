/*
 * Carries tempo and beat requests from other threads into the Link session and keeps what the
 * session answers for the audio block. Requests wait in atomics until update takes them, edits one
 * captured session state and stores the outcome in plain members. getState reads those members
 * without a lock, so it belongs on the same thread as update. Listeners are told from Link's
 * callbacks, under the mutex that also guards adding and removing them.
 */
#include "engine/link/LinkWrapperImpl.h"

#include <algorithm>

namespace ableton_link_wrapper
{
std::unique_ptr<LinkWrapper> LinkWrapper::create() { return std::make_unique<LinkWrapperImpl>(); }

LinkWrapperImpl::LinkWrapperImpl()
{
    // Link's callbacks reach this wrapper through the lambdas; the destructor ends Link before
    // anything they use goes.
    link.setNumPeersCallback([this](std::size_t count) {
        // Held during the calls, so a listener must not add or remove listeners from inside one:
        // the mutex is not recursive.
        const std::lock_guard<std::mutex> lock(listenerLock);
        for (auto* l : listeners)
            l->numPeersChanged((unsigned int) count);
    });
    link.setTempoCallback([this](double bpm) {
        const std::lock_guard<std::mutex> lock(listenerLock);
        for (auto* l : listeners)
            l->tempoChanged(bpm);
    });
}

LinkWrapperImpl::~LinkWrapperImpl()
{
    const std::lock_guard<std::mutex> lock(listenerLock);
    listeners.clear();
}

void LinkWrapperImpl::update()
{
    auto state = link.captureAudioSessionState();
    const auto now = link.clock().micros();
    const double q = quantum.load();
    const double tempoBefore = state.tempo();
    const double beatBefore = state.beatAtTime(now, q);

    if (startBeatPending.exchange(false, std::memory_order_acquire))
    {
        const double beat = pendingStartBeat.load(std::memory_order_relaxed);
        if (link.numPeers() == 0)
            state.requestBeatAtTime(beat, now, q);
    }
    if (tempoPending.exchange(false, std::memory_order_acquire))
    {
        state.setTempo(std::clamp(pendingTempo.load(), 20.0, 999.0), now);
        pendingTempo.store(0.0); // the same tempo may be asked for again later
    }
    // A block whose requests changed nothing commits nothing, so it does not write to the shared
    // session.
    if (state.tempo() != tempoBefore || state.beatAtTime(now, q) != beatBefore)
        link.commitAudioSessionState(state);

    lastTempo = state.tempo();
    // With a quantum of 32, beat 37 gives phase 5.
    lastPhase = state.phaseAtTime(now, q);
    lastPeers = (unsigned int) link.numPeers();
}

void LinkWrapperImpl::getState(double& tempo, double& phase, unsigned int& peers) const
{
    tempo = lastTempo;
    phase = lastPhase;
    peers = lastPeers;
}

void LinkWrapperImpl::requestTempo(double bpm)
{
    if (pendingTempo.exchange(bpm) != bpm)
        tempoPending.store(true, std::memory_order_release);
}

void LinkWrapperImpl::setEnabled(bool on)
{
    if (enabled.exchange(on) != on)
        link.enable(on);
}

void LinkWrapperImpl::requestStartBeat(double beat)
{
    if (startBeatPending.load(std::memory_order_acquire))
        return;
    pendingStartBeat.store(beat, std::memory_order_relaxed);
    startBeatPending.store(true, std::memory_order_release);
}

void LinkWrapperImpl::addListener(Listener* listener)
{
    const std::lock_guard<std::mutex> lock(listenerLock);
    listeners.insert(listener);
}

void LinkWrapperImpl::removeListener(Listener* listener)
{
    // Waits for a callback that is walking the set; once this returns, the listener is no longer
    // called and may be destroyed.
    const std::lock_guard<std::mutex> lock(listenerLock);
    listeners.erase(listener);
}
} // namespace ableton_link_wrapper
