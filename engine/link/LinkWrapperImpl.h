#pragma once

#include "engine/link/LinkWrapper.h"

#include <ableton/Link.hpp>

#include <atomic>
#include <mutex>
#include <set>

namespace ableton_link_wrapper
{
/** The wrapper over one Link session (made at 120 BPM). */
class LinkWrapperImpl : public LinkWrapper
{
public:
    LinkWrapperImpl();
    /** Empties the listeners, then ends Link and its threads. */
    ~LinkWrapperImpl() override;

    void setSampleRate(double rate) override { sampleRate = rate; }
    void update() override;
    void getState(double& tempo, double& phase, unsigned int& peers) const override;
    void requestTempo(double bpm) override;
    void setEnabled(bool on) override;
    bool isEnabled() const override { return enabled.load(); }
    void setQuantum(double beats) override { quantum.store(beats); }
    void requestStartBeat(double beat) override;
    void addListener(Listener* listener) override;
    void removeListener(Listener* listener) override;

private:
    double sampleRate = 44100.0; // stored only
    std::atomic<double> quantum { 32.0 };
    std::atomic<bool> enabled { false };
    // Hand-overs to the audio thread: the value first, then the flag that publishes it.
    std::atomic<double> pendingStartBeat { 0.0 };
    std::atomic<bool> startBeatPending { false };
    std::atomic<double> pendingTempo { 0.0 };
    std::atomic<bool> tempoPending { false };
    // The last update's outputs (audio thread).
    double lastTempo = 0.0, lastPhase = 0.0;
    unsigned int lastPeers = 0;

    std::mutex listenerLock; // Link's callbacks hold it while they walk the set
    std::set<Listener*> listeners;
    ableton::Link link { 120.0 }; // last: it ends (with its threads) first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LinkWrapperImpl)
};
} // namespace ableton_link_wrapper
