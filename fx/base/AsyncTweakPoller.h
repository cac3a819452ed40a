#pragma once

#include "dsp/units/Unit.h"
#include "foundation/realtime/AudioToMessageRelay.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace fx
{
class Fx;

/** Makes an effect announce a change periodically while audio runs, so that displays of a value
    the audio thread changes refresh on the message thread. process (audio thread) only raises an
    atomic flag when a poll period ends; the shared message-thread relay turns a raised flag into
    notifyChanged on the effect, so the audio thread never posts a message (posting locks and
    may allocate). */
class AsyncTweakPoller final : public audio::Unit
{
public:
    explicit AsyncTweakPoller(Fx* owner);
    ~AsyncTweakPoller() override;

    /** Polls tweakIndex every periodMs of processed audio; inactive until the next prepare. */
    void addPoll(int tweakIndex, double periodMs);
    int getNumPolls() const { return static_cast<int>(polls.size()); }

    /** Adds nothing. */
    void describe(audio::UnitDescription& description) override;
    /** Activates every poll at the setup's rate and joins the message-thread relay. */
    void prepare(const audio::ProcessSetup& setup) override;
    /** Counts the block's samples; a passed period boundary asks for one notification. */
    void process(audio::ProcessContext& context) override;
    /** Deactivates every poll and leaves the relay (a notification not yet delivered is dropped). */
    void release() override;

    /** Period boundaries seen by process since construction (any thread). */
    int64_t getNumTriggers() const { return triggers.load(std::memory_order_relaxed); }

private:
    /** Audio-time clock of one poll. */
    class PeriodTimer
    {
    public:
        double sampleRate = 0.0; // 0 = inactive
        double periodMs = 0.0;
        double startMs = 0.0;
        double nowMs = 0.0;

        /** Advances by n samples; true when a period boundary was reached. */
        bool advance(int n);
    };

    struct Poll
    {
        int32_t tweakIndex = 0;
        PeriodTimer timer;
    };

    Fx* fx;
    std::vector<Poll> polls;
    // Present from prepare to release (never while process runs concurrently with either).
    std::unique_ptr<realtime::AudioToMessageRelay::Client> relay;
    std::atomic<int64_t> triggers { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AsyncTweakPoller)
};
} // namespace fx
