#pragma once

#include "foundation/core/RefCounted.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "foundation/realtime/ObjectHandOff.h"
#include "foundation/realtime/RestWake.h"
#include "foundation/realtime/SpscQueue.h"
#include "foundation/realtime/ValueMailbox.h"
#include "fx/base/Fx.h"
#include "fx/presets/PresetDescriptor.h"
#include "qorv/control/BeatClock.h"
#include "qorv/control/MiniFxInputTap.h"
#include "qorv/control/QuantizedAction.h"
#include "qorv/control/QuantizedActionDelay.h"
#include "qorv/control/QuantizedActionTarget.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace qorv
{
/** One effect the mini effect built from a preset, with what the preset says about it. It listens
    to its effect from construction to destruction; the destructor also releases the effect's
    processing. Built and deleted on the message thread; the audio thread only reads it. */
struct MiniFxSlot
{
    MiniFxSlot(core::Ref<fx::Fx> builtEffect, fx::TweakableListener* effectListener, const fx::PresetDescriptor& preset,
               int32_t tailMs);
    ~MiniFxSlot();

    /** The amount-gate bit of X and Y for this slot's preset: closed when the axes it uses are
        all 0 (always closed without axes), else opened. */
    uint32_t gateBits(double x, double y) const;

    const core::Ref<fx::Fx> effect;
    fx::TweakableListener* const listener;
    const bool amountGate;
    const bool secondaryFlag;
    const int32_t axes;
    const int32_t tail; // the inner effect's declared tail, ms

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniFxSlot)
};

/** A follow-up on the message thread that the audio thread asks for. */
struct MiniFxEvent
{
    enum class Kind : uint8_t
    {
        notify,   // tell the tweakable's listeners
        values,   // hand X and Y to the playing effect
        power,    // store the switch in the playing effect's "Power"
        division, // apply the beat division in value
        announce, // tell the state listener the pending state in value
        tempo     // follow the clock's beat duration in value (ms)
    };

    Kind kind = Kind::notify;
    double value = 0.0;
};

/** The audio side of the mini effect: plays the current effect, takes a newly selected one over
    at the start of a block, switches and gates it with one-block fades, pre-rolls an effect with
    a tail from the input history, and counts down the quantised change.

    Threads. The message thread offers effects (an object hand-off: the audio thread swaps
    pointers only, every slot is deleted on the message thread) and requests processing flags
    (pending values); the audio thread raises events (a queue the shared message relay empties
    on the message thread). While the effect is not prepared nothing processes, and the message
    thread may change the playing slot directly. */
class MiniFxPlayer
{
public:
    /** Processing-flag bits: the lowest of the first four picks the block's mode. */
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

    /** input is the history the pre-roll reads; target performs the quantised change; handle
        receives the events on the message thread. */
    MiniFxPlayer(MiniFxInputTap& input, QuantizedActionTarget& target, std::function<void(const MiniFxEvent&)> handle);
    ~MiniFxPlayer();

    // ---- the playing slot, message thread ----------------------------------------------------

    /** The slot playing as far as the message thread knows: the one offered last once the audio
        thread took it, the one before until then. */
    MiniFxSlot* getCurrent() const;
    /** The slot the latest selection built (offered or playing). */
    MiniFxSlot* getLatest() const { return offered != nullptr ? offered : getCurrent(); }
    /** True from an offer until the block that takes it over. */
    bool isTakingOver() const { return handOff.hasPending(); }
    /** Offers slot to the next block (which takes it over when flags are requested with it). */
    void offer(std::unique_ptr<MiniFxSlot> slot);
    /** Nothing processing: slot plays from now on and the previous one is deleted. */
    void replaceWhileStopped(std::unique_ptr<MiniFxSlot> slot);
    /** Nothing processing: takes a waiting offer over at once. */
    void takeOverWhileStopped();

    // ---- processing flags, message thread (and the audio thread's own switching) ------------

    // Each counts in realtime::RestWake: an idle slot's column may be resting.
    /** Replaces the flags requested for the next block. */
    void requestFlags(uint32_t bits)
    {
        const realtime::RestWake::Change change;
        requestedFlags.post(bits);
    }
    /** Adds to the flags requested for the next block. */
    void addRequestedFlags(uint32_t bits)
    {
        const realtime::RestWake::Change change;
        requestedFlags.postBits(bits);
    }
    /** The flags the next block starts from instead of its own (a switch). */
    void setNextFlags(uint32_t bits)
    {
        const realtime::RestWake::Change change;
        nextFlags.post(bits);
    }
    /** The flags the last block ended with. */
    uint32_t getVisibleFlags() const { return visibleFlags.load(std::memory_order_acquire); }

    // ---- the block, audio thread -------------------------------------------------------------

    /** Off the audio path: sizes the fade buffers and keeps the rate for the pre-roll. */
    void prepare(const audio::ProcessSetup& setup);
    /** Audio thread (any thread while nothing processes): the slot playing. */
    MiniFxSlot* getPlaying() const noexcept { return playing; }
    /** Start of a block: takes an offered slot over when flags come with it, then the flags (the
        switch's before the requested ones); true when this block took a new slot over. */
    bool beginBlock();
    /** A block that took a new slot over: one chosen while off stays silent, one chosen while on
        is pre-rolled so that its tail is there when it fades in. */
    void enterNewSlot(int numSamples);
    uint32_t getFlags() const noexcept { return flags; }
    /** Audio thread: off, with no slot, flags or change waiting and no tail-less effect to run
        while off: a block of silence would change nothing here. */
    bool isIdle() const noexcept;
    /** End of a block: shows its flags to the message thread. */
    void endBlock() { visibleFlags.store(flags, std::memory_order_release); }

    // The four modes of a block.
    void renderOff(juce::AudioBuffer<float>& block);
    void renderOn(juce::AudioBuffer<float>& block);
    void renderSwitchingOn(juce::AudioBuffer<float>& block);
    void renderSwitchingOff(juce::AudioBuffer<float>& block);

    /** Audio thread: queues event for the message thread (no lock, no allocation). */
    void raise(MiniFxEvent::Kind kind, double value = 0.0);

    // ---- the quantised change: a switch and/or a beat division waiting for a boundary --------

    bool isChangeScheduled() const { return changeScheduled.load(); }
    bool hasPendingSwitch() const { return pendingSwitch.isPending(); }
    /** The division waiting, -1 without one. */
    double getPendingDivision() const { return pendingDivision.isPending() ? pendingDivision.latest() : -1.0; }
    /** The state listener's value: 1 a switch, 2 a division, 3 both, 0 nothing scheduled. */
    int getPendingState() const;
    /** Schedules the switch (on) or the division for the next boundary of noteDivision. */
    void scheduleSwitch(bool on, int noteDivision);
    void scheduleDivision(double division, int noteDivision);
    /** Takes back a waiting switch or division; true if one waited. */
    bool withdrawSwitch() { return pendingSwitch.withdraw(); }
    bool withdrawDivision() { return pendingDivision.withdraw(); }
    /** When a change was scheduled but neither a switch nor a division waits any more, unschedules
        it; true if so (the state listener then hears 0). */
    bool cancelChange();
    /** Audio thread, at the boundary: what waited (switch -1 none, 0 off, 1 on; division -1
        none); the change is no longer scheduled. */
    void takeChange(int32_t& switchTo, double& division);
    /** Audio thread, start of a block of ms: counts the armed countdown down and performs the
        change when it runs out; true when the listener had been told of it (and must hear 0). */
    bool countDown(double ms);
    /** Audio thread, after a block: arms the countdown on clock; true when whether a change is
        armed changed, with the value the listener must hear in announceValue. */
    bool arm(clocks::BeatClock& clock, int& announceValue);

private:
    void processWith(fx::Fx* effect, juce::AudioBuffer<float>& buffer);
    void renderFades(juce::AudioBuffer<float>& block);
    void preRollTail(fx::Fx* effect, int blockSize);
    void deliverEvents();
    /** Makes slot the playing one. */
    void setPlaying(MiniFxSlot* slot) noexcept;

    struct FadeJob
    {
        fx::Fx* fx = nullptr;
        int32_t mode = -1;
    };

    // What every block reads, the idle check too, with nothing else between them: a column at rest
    // asks for them in each block, and they then share a cache line or two.
    uint32_t flags = offFlag; // audio thread
    std::atomic<uint32_t> visibleFlags { offFlag };
    realtime::PendingValue<uint32_t> nextFlags { offFlag };
    realtime::PendingValue<uint32_t> requestedFlags { offFlag };
    std::atomic<bool> changeScheduled { false };
    std::atomic<bool> pendingAnnounced { false };
    // Whether the playing slot's effect has no tail (it then runs while off), kept beside the flags
    // so that the idle check leaves the slot alone; written wherever playing is.
    std::atomic<bool> playingRunsWhileOff { false };
    // The playing slot: the audio thread's own while it processes; the hand-off brings the next.
    MiniFxSlot* playing = nullptr;
    realtime::ObjectHandOff<MiniFxSlot> handOff;
    QuantizedActionDelay delay;
    QuantizedAction action; // what arm asks first leads it

    MiniFxInputTap& inputTap;
    MiniFxSlot* shown = nullptr;   // message thread: what it last knew was playing
    MiniFxSlot* offered = nullptr; // message thread: offered, maybe not taken yet

    // Audio thread (sized in prepare).
    double sampleRate = 0.0;
    juce::AudioBuffer<float> dryBuffer { 1, 1 };
    juce::AudioBuffer<float> workBuffer { 1, 1 };
    juce::AudioBuffer<float> historyView; // refers to one block of the input history
    FadeJob fadeJobs[2];

    realtime::PendingValue<bool> pendingSwitch;
    realtime::PendingValue<double> pendingDivision { -1.0 };

    static constexpr int eventCapacity = 256;
    realtime::SpscQueue<MiniFxEvent> events { eventCapacity };
    std::function<void(const MiniFxEvent&)> handleEvent;
    realtime::AudioToMessageRelay::Client relay { [this] { deliverEvents(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniFxPlayer)
};
} // namespace qorv
