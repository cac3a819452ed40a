#pragma once

#include "dsp/analysis/SpectrumAnalyzer.h"
#include "dsp/units/PingPongBuffer.h"
#include "fx/base/Fx.h"
#include "fx/presets/PresetDescriptor.h"
#include "fx/presets/PresetTable.h"
#include "qorv/control/BeatClock.h"
#include "qorv/control/MiniFxFactory.h"
#include "qorv/control/QuantizedAction.h"
#include "qorv/control/QuantizedActionDelay.h"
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

    Threads: construction, selection, values, switching requests and the factory on the message
    thread; processOwn and updateFromClock on the audio thread. The audio thread takes no lock,
    allocates nothing and posts no message: what it changes is handed over in atomics, and what
    must follow on the message thread (tweak writes on the effects, notifications, the state
    listener's messages) is raised as a flag that a timer on the message thread picks up. */
class MiniFx : public fx::Fx,
               public QuantizedActionTarget,
               public fx::TweakableListener,
               public juce::MessageListener,
               public juce::Timer
{
public:
    /** Processing-flag bits. */
    enum Flag : uint32_t
    {
        offFlag = 1,
        onFlag = 2,
        switchingOnFlag = 4,
        switchingOffFlag = 8,
        swapWhileOnFlag = 16,
        swapWhileOffFlag = 32,
        gateClosedFlag = 256,
        gateOpenedFlag = 512
    };

    /** Samples of each input channel the spectrum and latest-input readers can see. */
    static constexpr int snapshotLength = 2048;
    static constexpr int spectrumBins = 1024;
    static constexpr double historyMs = 12800.0;

    /** Builds the lists from the factory's table of variant and the effect of the first entry. */
    MiniFx(MiniFxFactory* factory, int variant);
    ~MiniFx() override;

    /** Rebuilds the preset lists from the factory's table of variant and selects again. */
    void setFactory(MiniFxFactory* factory, int variant);
    void setBeatClock(clocks::BeatClock* clock) { beatClock.store(clock); }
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
    double getX() const { return valueTweak.value[0]; }
    double getY() const { return valueTweak.value[1]; }
    int32_t getSelectedFx() const { return selectedIndex; }
    int getNumFx() const { return static_cast<int>(presetEntries.size()); }
    /** The playing effect (may be null). */
    fx::Fx* getCurrentFx() const;
    void getFxNames(std::vector<std::pair<juce::String, bool>>& names) const;
    bool isOn() const { return powerOn.load(); }
    double getRequestedBeatDivision() const { return requestedDivision.load(); }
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
    void enableSpectrum();
    /** Message thread: the magnitudes of the latest input of channel 0; false without an
        analyser or before enough input was seen. */
    bool computeSpectrum();
    /** Message thread: the spectrum (count at most 1024), exponentially smoothed by a. */
    void getSpectrum(float a, float* destination, int count);
    /** Any thread but the audio thread: the latest min(count, seen, 2048) input samples of
        channel, zeros after them; returns how many were copied. */
    int getLatestInput(float* destination, int count, int channel);

    /** The processing flags the audio thread is following (for tests and meters). */
    uint32_t getProcessingFlags() const { return visibleFlags.load(); }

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
    struct Slot
    {
        core::Ref<fx::Fx> effect;
        bool amountGate = false;
        bool secondaryFlag = false;
        int32_t axes = 0;
        int32_t tail = 0; // the inner effect's declared tail, ms
    };

    struct FadeJob
    {
        fx::Fx* fx = nullptr;
        int32_t mode = -1;
    };

    struct Snapshot
    {
        float samples[2][snapshotLength] {};
        int count = 0;
    };

    // Message-thread follow-ups the audio thread asks for.
    enum Event : uint32_t
    {
        notifyEvent = 1,
        valueEvent = 2,     // hand the values to the playing effect
        powerEvent = 4,     // store the switch in the playing effect's "Power"
        divisionEvent = 8,  // apply divisionFromAudio
        announceEvent = 16, // tell the state listener announceValue
        tempoEvent = 32     // follow tempoFromAudio
    };

    class AudioEventPoller final : public juce::Timer
    {
    public:
        explicit AudioEventPoller(MiniFx& owner) : miniFx(owner) {}
        void timerCallback() override { miniFx.handleAudioEvents(); }

    private:
        MiniFx& miniFx;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioEventPoller)
    };

    void buildLists(const fx::PresetTable& table, bool withTypes);
    void buildFx(int slot, int index);
    void dropSlot(int slot);
    int nearestIndex() const;
    uint32_t gateBits(const Slot& slot, double x, double y) const;
    void applyOnOff(bool on, bool fromAudioThread);
    void switchOn(bool on, bool immediate, bool fromAudioThread);
    void cancelPending(bool fromAudioThread);
    void applyBeatDivision(double division);
    void postToSelf(int kind, int value, double payload);
    /** setX (axis 0) and setY (axis 1). */
    void setAxisValue(int axis, double value);
    void announce(int value, bool fromAudioThread);
    void raise(uint32_t events) { audioEvents.fetch_or(events, std::memory_order_acq_rel); }
    void handleAudioEvents();
    void handleByKind(int kind, int value, double payload);
    void setEffectPower(fx::Fx* effect, bool on);

    void renderFades(juce::AudioBuffer<float>& block);
    void preRollTail(fx::Fx* effect, int blockSize);
    void processWith(fx::Fx* effect, juce::AudioBuffer<float>& buffer);
    void publishSnapshot(const juce::AudioBuffer<float>& block);
    void processBlockOf(fx::Fx* effect, juce::AudioBuffer<float>& source, int start, int n);

    std::vector<juce::Message::Ptr> deferredMessages;
    Slot slots[2];
    std::atomic<int32_t> currentSlot { 0 };
    int32_t latestDeferredSelection = -1;
    std::vector<std::pair<juce::String, bool>> presetEntries;
    std::vector<std::pair<juce::String, int32_t>> fxTypes;
    std::vector<fx::PresetDescriptor> presetDescriptors;
    fx::MultiTweak<2> valueTweak;
    fx::MultiTweak<1> powerTweak;
    fx::MultiTweak<1> fxTweak;
    fx::PresetTable* presetTable = nullptr;
    MiniFxFactory* factory = nullptr;
    std::atomic<bool> prepared { false };
    std::atomic<bool> swapInProgress { false };
    int32_t selectedIndex = 0;
    std::atomic<int32_t> pendingSwitch { -1 };
    std::atomic<double> pendingDivision { -1.0 };
    std::atomic<double> appliedDivision { 0.5 };
    std::atomic<clocks::BeatClock*> beatClock { nullptr };
    QuantizedAction action;
    QuantizedActionDelay delay;
    juce::MessageListener* stateListener = nullptr;
    std::atomic<double> sampleRate { -1.0 };
    std::atomic<int32_t> quantisedChangePending { 0 };
    std::atomic<int32_t> quantizeDivision { 4 };
    std::atomic<bool> pendingAnnounced { false };
    std::atomic<bool> quantiseEnabled { true };
    bool locked = false;
    std::atomic<double> requestedDivision { -1.0 };
    juce::CriticalSection selectionLock; // message thread only
    juce::CriticalSection valueLock;     // message thread only

    // The switch and the values as the audio thread reads them.
    std::atomic<bool> powerOn { false };
    std::atomic<double> xValue { 0.0 }, yValue { 0.0 };
    std::atomic<double> beatDurations[2] { { 500.0 }, { 500.0 } };
    bool secondaryFlagOfLatest = false;

    // Audio-thread hand-offs.
    std::atomic<uint32_t> audioEvents { 0 };
    std::atomic<double> divisionFromAudio { -1.0 };
    std::atomic<double> tempoFromAudio { 0.0 };
    std::atomic<int32_t> announceValue { 0 };
    AudioEventPoller poller { *this };

    // Processing fields (audio thread, sized in prepareOwn).
    juce::AudioBuffer<float> dryBuffer { 1, 1 };
    juce::AudioBuffer<float> workBuffer { 1, 1 };
    int32_t blockSize = 0;
    FadeJob fadeJobs[2];
    uint32_t flags = offFlag;
    std::atomic<uint32_t> nextFlags { offFlag };
    std::atomic<bool> nextFlagsPending { false };
    std::atomic<uint32_t> requestedFlags { offFlag };
    std::atomic<bool> requestedFlagsPending { false };
    std::atomic<uint32_t> visibleFlags { offFlag };
    audio::ProcessSetup processingSpec;
    audio::PingPongBuffer inputHistory;
    const float* blockChannels[2] { nullptr, nullptr };
    int32_t blockChannelCount = 0;
    juce::AudioBuffer<float> historyBuffer;
    juce::AudioBuffer<float> historyView; // refers to one block of historyBuffer

    // Lock-free hand-off of the latest input to the readers: a triple buffer. The audio thread
    // fills `snapshots[back]` and swaps it with `middle`; a reader swaps `middle` with its front
    // when a fresh one is there. Nobody ever waits.
    static constexpr int freshBit = 4;
    Snapshot snapshots[3];
    int snapshotBack = 0;
    std::atomic<int> snapshotMiddle { 1 };
    int snapshotFront = 2;            // reader side, message thread
    juce::CriticalSection readerLock; // serialises readers among themselves; never the audio thread

    std::unique_ptr<::SpectrumAnalyzer> spectrumAnalyser;
    std::vector<float> spectrum, smoothedSpectrum, spectrumInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniFx)
};
} // namespace qorv
