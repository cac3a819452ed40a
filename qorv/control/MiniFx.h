#pragma once

#include "foundation/realtime/ValueMailbox.h"
#include "fx/base/Fx.h"
#include "qorv/control/BeatClock.h"
#include "qorv/control/MiniFxFactory.h"
#include "qorv/control/MiniFxInputTap.h"
#include "qorv/control/MiniFxPlayer.h"
#include "qorv/control/MiniFxSelection.h"
#include "qorv/control/QuantizedActionTarget.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qorv
{
/** The effect of one engine effect slot: plays one built-in preset at a time (a macro effect
    from the factory), shows "Power", "Fx" (which preset) and "Value" (X and Y), switches and
    changes the beat division on the beat clock's boundaries, and never switches abruptly (every
    change is a one-block fade; an effect with a tail is pre-rolled from the input history).

    Its insides are three parts: the selection (message thread: lists, factory, the selected
    preset, the values), the player (audio thread: flags, fades, pre-roll, the quantised change)
    and the input tap (history, latest input, spectrum). This class holds them together.

    Threads: construction, selection, values, switching requests, the factory and every getter
    of the selection (getCurrentFx included) on the message thread; processOwn and
    updateFromClock on the audio thread. The audio thread takes no lock, allocates nothing and
    posts no message: a new effect reaches it through an object hand-off, switches and gate
    changes as pending values, and what must follow on the message thread (tweak writes on the
    effects, notifications, the state listener's messages) goes back as events the shared message
    relay delivers. */
class MiniFx : public fx::Fx,
               public QuantizedActionTarget,
               public fx::TweakableListener,
               public juce::MessageListener,
               public juce::Timer
{
public:
    /** Processing-flag bits (the player's). */
    using Flag = MiniFxPlayer::Flag;
    static constexpr Flag offFlag = MiniFxPlayer::offFlag, onFlag = MiniFxPlayer::onFlag,
                          switchingOnFlag = MiniFxPlayer::switchingOnFlag,
                          switchingOffFlag = MiniFxPlayer::switchingOffFlag,
                          swapWhileOnFlag = MiniFxPlayer::swapWhileOnFlag,
                          swapWhileOffFlag = MiniFxPlayer::swapWhileOffFlag,
                          gateClosedFlag = MiniFxPlayer::gateClosedFlag, gateOpenedFlag = MiniFxPlayer::gateOpenedFlag;

    /** Samples of each input channel the spectrum and latest-input readers can see. */
    static constexpr int snapshotLength = MiniFxInputTap::snapshotLength;
    static constexpr int spectrumBins = MiniFxInputTap::spectrumBins;
    static constexpr double historyMs = MiniFxInputTap::historyMs;

    /** Builds the lists from the factory's table of variant and the effect of the first entry. */
    MiniFx(MiniFxFactory* factory, int variant);
    ~MiniFx() override;

    /** Rebuilds the preset lists from the factory's table of variant and selects again. */
    void setFactory(MiniFxFactory* factory, int variant);
    void setBeatClock(clocks::BeatClock* clock) { beatClock.post(clock); }
    /** The note-division index switching waits for; 11 switches at once. */
    void setQuantizeDivision(int division) { quantizeDivision.store(division); }
    /** Told (kind-3 messages) whether a quantised change is pending; may be null. */
    void setStateListener(juce::MessageListener* listener);
    /** Locked: selections are refused and the values follow the playing effect. */
    void setLocked(bool shouldLock);

    /** Selects preset index; the effect now selected, or null when locked, deferred or out of
        range. */
    fx::Fx* selectFx(int index);
    fx::Fx* selectFxByName(const juce::String& name);

    void setX(double x);
    void setY(double y);
    double getX() const { return selection.getValue(0); }
    double getY() const { return selection.getValue(1); }
    int32_t getSelectedFx() const { return selection.getSelectedIndex(); }
    int getNumFx() const { return selection.getNumFx(); }
    /** The playing effect (may be null). */
    fx::Fx* getCurrentFx() const;
    void getFxNames(std::vector<std::pair<juce::String, bool>>& names) const;
    bool isOn() const { return powerOn.load(); }
    double getRequestedBeatDivision() const { return requestedDivision; }
    bool isSecondaryFlagSet() const { return secondaryFlagOfLatest; }

    /** Switches on or off, at once or at the next boundary of the quantize division. */
    void setOn(bool on, bool immediate);
    /** Asks for a beat division (in beats), at once or at the next boundary. */
    virtual void requestBeatDivision(double division, bool immediate, bool force);
    void reapplyBeatDivision();
    /** Audio thread (a boundary was reached): applies what is pending. */
    bool performQuantizedAction() override;
    void cancelPendingChanges();
    /** Audio thread, once per block after processOwn: follows the clock's tempo and arms the
        pending quantised change. */
    void updateFromClock();

    void setBeatDuration(bool secondClock, double ms) override;
    double getBeatDuration(int clock) override;
    double getBeatDivision() override;

    int getNumOwnTweaks() override { return 3; }
    const fx::TweakInfo& getOwnTweakInfo(int index) override;
    fx::Tweak& getOwnTweak(int index) override;
    void setOwnTweak(int index, const fx::Tweak& tweak) override;

    void tweakableChanged(fx::Tweakable* tweakable) override;
    void handleMessage(const juce::Message& message) override;
    void timerCallback() override;

    /** Message thread: creates the analyser. */
    void enableSpectrum() { inputTap.enableSpectrum(); }
    /** Message thread: the magnitudes of the latest input of channel 0; false without an
        analyser or before enough input was seen. */
    bool computeSpectrum() { return inputTap.computeSpectrum(); }
    /** Message thread: the spectrum (count at most 1024), exponentially smoothed by a. */
    void getSpectrum(float a, float* destination, int count) { inputTap.getSpectrum(a, destination, count); }
    /** Any thread but the audio thread: the latest min(count, seen, 2048) input samples of
        channel, zeros after them; returns how many were copied. */
    int getLatestInput(float* destination, int count, int channel)
    {
        return inputTap.getLatestInput(destination, count, channel);
    }

    /** Audio thread: off, with nothing asked of it, and its input history silence: processing a
        cleared block would change nothing. */
    bool isIdleInSilence() const noexcept
    {
        return isIdle() && !powerOn.load() && player.isIdle() && inputTap.holdsOnlySilence();
    }

    /** The processing flags the audio thread is following (for tests and meters). */
    uint32_t getProcessingFlags() const { return player.getVisibleFlags(); }

protected:
    void describeOwn(audio::UnitDescription& description) override;
    void prepareOwn(const audio::ProcessSetup& setup) override;
    void processOwn(audio::ProcessContext& context) override;
    void releaseOwn() override;

    virtual void processOff(juce::AudioBuffer<float>& block);
    virtual void processOn(juce::AudioBuffer<float>& block);
    virtual void processSwitchingOn(juce::AudioBuffer<float>& block);
    virtual void processSwitchingOff(juce::AudioBuffer<float>& block);

private:
    void applyOnOff(bool on, bool fromAudioThread);
    void switchOn(bool on, bool immediate, bool fromAudioThread);
    void cancelPending(bool fromAudioThread);
    void applyBeatDivision(double division);
    void postToSelf(int kind, int value, double payload);
    /** setX (axis 0) and setY (axis 1). */
    void setAxisValue(int axis, double value);
    void announce(int value, bool fromAudioThread);
    void handleAudioEvent(const MiniFxEvent& event);
    void handleByKind(int kind, int value, double payload);
    void setEffectPower(fx::Fx* effect, bool on);
    /** The playing slot as the calling thread sees it. */
    MiniFxSlot* slotFor(bool fromAudioThread) const;

    // The block's steps (audio thread).
    void countDownQuantisedChange(int numSamples);
    void followEngineSwitch();
    void renderMode(juce::AudioBuffer<float>& block);

    // What every block reads, and a column at rest too, first, near the effect's own state and
    // just before the player's (its first members), then the input tap's silence (its first): the
    // switch as both threads see it, whether the effect is prepared, the clock to follow, and the
    // audio thread's own clock and the beat duration it last reported. The player keeps a
    // reference to the tap, made after it.
    std::atomic<bool> powerOn { false };
    std::atomic<bool> prepared { false };
    realtime::PendingValue<clocks::BeatClock*> beatClock { nullptr };
    clocks::BeatClock* clockInUse = nullptr;
    double tempoReported = 0.0;
    MiniFxPlayer player;
    MiniFxInputTap inputTap;
    MiniFxSelection selection;

    std::vector<juce::Message::Ptr> deferredMessages;
    fx::MultiTweak<1> powerTweak;
    double appliedDivision = 0.5;
    juce::MessageListener* stateListener = nullptr;
    std::atomic<double> sampleRate { -1.0 };
    std::atomic<int32_t> quantizeDivision { 4 };
    std::atomic<bool> quantiseEnabled { true };
    bool locked = false;
    double requestedDivision = -1.0;
    juce::CriticalSection selectionLock; // message thread only
    juce::CriticalSection valueLock;     // message thread only
    audio::ProcessSetup processingSpec;
    double beatDurations[2] { 500.0, 500.0 }; // of the two clocks
    bool secondaryFlagOfLatest = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniFx)
};
} // namespace qorv
