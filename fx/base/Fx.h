#pragma once

#include "dsp/units/ChannelsBuffer.h"
#include "dsp/units/Unit.h"
#include "fx/base/ParametersWrapper.h"
#include "fx/tweaks/Tweakable.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace fx
{
/** Base of every effect: an audio unit that is also a tweakable. It gives every effect a
    four-state switch that moves only at block boundaries, one numbering of tweaks (own tweaks,
    then the tempo tweaks of its time parameters), a beat clock that keeps time parameters in
    step with the tempo, and an optional poller for meters.
    Threads: describe, prepare and release off the audio path; process on the audio thread;
    state requests from any thread (atomic, taken at the next block); tweak and tempo writes on
    one control thread at a time, reaching the unit without a lock. */
class Fx : public audio::Unit, public Tweakable
{
public:
    enum State : int32_t
    {
        off = 0,
        starting = 1, // lasts exactly the first block after a start request
        on = 2,
        stopping = 3 // lasts exactly the first block after a stop request
    };

    ~Fx() override;

    // audio::Unit: the base's own steps around the effect's.
    void describe(audio::UnitDescription& description) final;
    void prepare(const audio::ProcessSetup& setup) final;
    /** Takes the pending state request, processes the effect, counts the poller's samples,
        then advances starting to on and stopping to off. Allocates nothing. */
    void process(audio::ProcessContext& context) final;
    void release() final;

    // Tweakable: own tweaks below getNumOwnTweaks(), then the time tweaks. Reads, writes and
    // texts of an own tweak whose parameter is a time go to that time's BeatDivisions tweak.
    int getNumTweaks() override;
    const TweakInfo& getTweakInfo(int index) override;
    Tweak& getTweak(int index) override;
    /** Applies the tweak (own or time) and sends tweakableChanged. */
    void setTweak(int index, const Tweak& tweak) override;
    juce::String getTweakText(int index, int valueIndex) override;

    virtual bool hasTimeTweaks();
    /** Recomputes every time parameter from the chosen clock. */
    virtual void refreshTimeTweaks(bool secondClock);
    /** A new beat duration of clock 0 (secondClock false) or 1, in ms (0 or less: 500). */
    virtual void setBeatDuration(bool secondClock, double ms);
    /** The stored beat duration of clock 0 or 1 in ms; 0 without time tweaks. */
    virtual double getBeatDuration(int clock);
    /** The effect-wide beat division in beats; nothing without time tweaks. */
    virtual void setBeatDivision(double beats);
    /** The effect-wide beat division in beats, -1 when there is none. */
    virtual double getBeatDivision();
    /** The base has no bypass. */
    virtual void setBypassed(bool shouldBypass);
    virtual bool isBypassed();
    /** An integer option the effect's owner sets around prepare and release; the base ignores it
        and reads 0. */
    virtual void setModeFlag(int flag);
    virtual int getModeFlag() const;

    const juce::String& getName() const;
    /** 2 asks for a start, 0 for a stop, taken at the next block; the hook hears every value. */
    void requestState(int newState);
    /** Asks for a stop when the effect is starting or on. */
    void requestStop();
    /** The current state (any thread). */
    int32_t getState() const { return state.load(std::memory_order_acquire); }
    /** Off with no start or stop asked for: a block would change nothing but take tweak values
        the effect does not use while off (any thread). */
    bool isIdle() const noexcept
    {
        const int32_t request = requestedState.load(std::memory_order_acquire);
        return state.load(std::memory_order_acquire) == off && request != starting && request != stopping;
    }
    /** The wrapper given at construction (may be null). */
    ParametersWrapper* getParametersWrapper() const;
    /** Announces a change of the effect every periodMs of processed audio (effects with a
        poller only). */
    void addTweakPoll(int tweakIndex, double periodMs);

    /** The effect's own tweaks (no redirection; indices below getNumOwnTweaks()). */
    virtual int getNumOwnTweaks() = 0;
    virtual const TweakInfo& getOwnTweakInfo(int index) = 0;
    virtual Tweak& getOwnTweak(int index) = 0;
    virtual void setOwnTweak(int index, const Tweak& tweak) = 0;
    /** The default tweak text of the own tweak. */
    virtual juce::String getOwnTweakText(int index, int valueIndex);

protected:
    /** parameters may be null; owned from here on. */
    Fx(const juce::String& name, ParametersWrapper* parameters);

    virtual void describeOwn(audio::UnitDescription& description) = 0;
    virtual void prepareOwn(const audio::ProcessSetup& setup) = 0;
    /** Audio thread; getState() tells starting and stopping blocks. */
    virtual void processOwn(audio::ProcessContext& context) = 0;
    virtual void releaseOwn() = 0;
    /** Hears every requestState, on the requesting thread. */
    virtual void stateRequested(int requested);

private:
    struct Impl;

    /** The own index a time parameter's own tweak is redirected to, else index. */
    int redirect(int index);
    /** The time tweaks' global index of effect index (at or above the own count). */
    int timeIndex(int index);

    std::unique_ptr<Impl> impl;
    std::atomic<int32_t> state { off };
    std::atomic<int32_t> requestedState { 0 }; // starting or stopping; anything else: no request

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Fx)
};

/** The buffer bypassed unit effects process into: 4 channels of blockSize samples. The
    process-wide one, unless the calling thread has one of its own (ScopedScratchBuffer). The
    session's audio processor sizes it in its prepare, before any effect processes, and empties it
    in its release. Used by one effect at a time on each thread. */
audio::ChannelsBuffer<float>& getScratchBuffer();
void prepareScratchBuffer(int blockSize);
void releaseScratchBuffer();

/** While alive, getScratchBuffer on this thread answers buffer (a worker rendering columns beside
    the audio thread, which keeps the process-wide one); sized by its owner. Scopes nest. */
class ScopedScratchBuffer
{
public:
    explicit ScopedScratchBuffer(audio::ChannelsBuffer<float>& buffer) noexcept;
    ~ScopedScratchBuffer();
    ScopedScratchBuffer(const ScopedScratchBuffer&) = delete;
    ScopedScratchBuffer& operator=(const ScopedScratchBuffer&) = delete;

private:
    audio::ChannelsBuffer<float>* previous;
};
} // namespace fx
