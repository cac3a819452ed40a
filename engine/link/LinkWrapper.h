#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ableton_link_wrapper
{
/** Shares tempo and beat with other programs on the network through Ableton Link. Requests made on
    any thread are applied on the audio thread once per block (update), which also hands the block
    its tempo, phase and number of peers. */
class LinkWrapper
{
public:
    /** Told on Link's own threads: must not block. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void numPeersChanged(unsigned int count) = 0;
        virtual void tempoChanged(double bpm) = 0;
    };

    static std::unique_ptr<LinkWrapper> create();
    virtual ~LinkWrapper() = default;

    virtual void setSampleRate(double rate) = 0;
    /** Audio thread, once per block: applies the pending start beat and tempo, then takes the
        block's tempo, phase (0 up to the quantum, in beats) and peers. */
    virtual void update() = 0;
    /** Audio thread: what the last update took (all 0 before the first). */
    virtual void getState(double& tempo, double& phase, unsigned int& peers) const = 0;
    /** Any thread: asks for a tempo (clamped to 20..999 when applied). */
    virtual void requestTempo(double bpm) = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setQuantum(double beats) = 0;
    /** Puts the beat at now at the next update when no peer is connected (else it is dropped); a
        second request before that update is ignored. Any thread. */
    virtual void requestStartBeat(double beat) = 0;
    virtual void addListener(Listener* listener) = 0;
    virtual void removeListener(Listener* listener) = 0;
};
} // namespace ableton_link_wrapper
