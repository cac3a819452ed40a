#pragma once

#include "engine/audio/BeatClock.h"
#include "foundation/realtime/SharedPoll.h"
#include "qorv/processors/QorvAudioProcessor.h"

namespace tarvelion_engine
{
/** The node of the audio graph that owns the session's beat clock: it advances the clock on the
    audio thread (leaving the samples alone) and delivers the clock's change notices on the message
    thread every 30 ms (realtime::SharedPoll). Made and deleted on the message thread. */
class SessionBeatDevice : public qorv::QorvAudioProcessor
{
public:
    static constexpr int notifyPeriodMs = realtime::SharedPoll::periodMs;

    SessionBeatDevice();
    ~SessionBeatDevice() override;

    void prepareToPlay(double rate, int maximumBlockSize) override;
    /** Stops the clock: the device has released the graph. */
    void releaseResources() override;
    /** Advances the clock by the block while it runs. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void countElapsed(const juce::AudioBuffer<float>& buffer) { clock.countElapsed(buffer); }
    void resetIfRunning();
    /** Starts a stopped clock where it stands. */
    void startIfStopped();
    void stopClock(bool alsoReset);
    /** Follows a host's play head: its tempo and its time. */
    void followHost(const juce::AudioPlayHead::CurrentPositionInfo& info);
    /** Follows Link: its tempo and its beat. */
    void followLink(double tempo, double beats);

    BeatClock& getClock() { return clock; }

private:
    void notifyChanges();

    BeatClock clock;
    double sampleRate = 44100.0;
    double lastBarPhase = 0.0;
    realtime::SharedPoll notifyPoll { [this] { notifyChanges(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SessionBeatDevice)
};
} // namespace tarvelion_engine
