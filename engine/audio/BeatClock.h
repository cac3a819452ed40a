#pragma once

#include "qorv/control/BeatClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace tarvelion_engine
{
/** The session's beat clock. Its position is in clock units (one unit is a millisecond at 120 BPM,
    so a beat is 500 units) and runs round a cycle of 64 beats (32000 units); the tempo only scales
    how fast it advances, so a change between two tempos other than 0 keeps the position.

    Threads: the audio thread advances, starts, stops, resets and sets it from a host or Link;
    controls set the tempo and the transport on the message thread. Every field is a relaxed atomic
    so both may read it; three change flags carry "something changed" to the 33 ms timer of the beat
    device, which turns them into listener calls on the message thread. A start or stop made on the
    message thread tells the listeners at once; one made elsewhere raises a fourth flag instead. */
class BeatClock : public clocks::BeatClock
{
public:
    /** The smallest change the clock tells apart from none. */
    static constexpr double epsilon = 2.220446049250313e-16;
    static constexpr double beatUnits = 500.0;
    static constexpr double cycleUnits = 32000.0;

    BeatClock();
    ~BeatClock() override;

    double getPreviousDivisionTime(int division, double offset) const override;
    double getNextDivisionTime(int division, double offset) const override;
    double getNearestDivisionTime(int division, double offset) const override;
    double getBpm(int which) const override;
    bool isRunning() const override;
    bool isSyncSource() const override { return true; }
    bool synchroniseWith(clocks::BeatClock& other, bool tempoOnly, int division, int otherTempoKind,
                         bool markJump) override;
    bool prefersPreviousBoundary() const override { return false; }

    /** Stores the rate and the sample duration 1000 / rate. */
    void setSampleRate(double rate);
    /** Audio thread, while running: moves the position on by the block's length. */
    void advance(const juce::AudioBuffer<float>& buffer);
    /** Audio thread, while running: counts the block's advance in the elapsed units only (the
        position is set from outside meanwhile). */
    void countElapsed(const juce::AudioBuffer<float>& buffer);
    /** Sets the tempo (negative counts as 0); keepBase leaves the base tempo as it is. Asks the
        session to push the new tempo to Link. */
    void setBpm(double bpm, bool keepBase);
    /** Starts the clock; a position of 0 or more also moves it there. */
    void start(double position);
    void stop();
    /** Back to position 0 (running or not). */
    void reset();
    /** Sets the position from real milliseconds at the current tempo (a host or Link). */
    void setPositionMs(double ms);
    void setPositionBeats(double beats);

    double getPositionMs() const;
    /** How far the position moved in the last block, in real milliseconds. */
    double getLastAdvanceMs() const;
    double getElapsedBeats() const;
    /** The fractional beat within the cycle, 0 to 64. */
    double getBeatInCycle() const;
    /** The whole beat within the cycle, 0 to 63 (a position a hair before a beat counts as on it). */
    int getCurrentBeat() const;
    /** The position's fraction of one division (0..1); a stopped clock keeps its last phase. */
    double getDivisionPhase(int division);
    bool isStopped() const;
    /** True until a host or Link sets the position. */
    bool isFreeRunning() const;

    /** Counts every tempo change. A quantised wait kept in milliseconds compares it once per block:
        when it moved, the tempo changed in or since the last block and the wait re-arms from the
        new tempo, so that it still ends on its boundary. Any thread. */
    uint32_t getTempoChangeCount() const { return tempoChanges.load(std::memory_order_acquire); }

    /** Audio thread, once a block: true when the position jumped since the last call. */
    bool takeJump();
    /** True while a jump of the position waits for the audio thread's takeJump. Any thread. */
    bool isJumpPending() const { return jumpFlag.isRaised(); }

    // Message thread (the beat device's timer): each takes its flag and, when it was raised,
    // tells the listeners.
    void notifyTempoIfChanged();
    void notifyPositionIfChanged();
    void notifyRunningIfChanged();

private:
    // A value read and written without ordering: each field stands alone.
    template <typename T>
    class Relaxed
    {
    public:
        explicit Relaxed(T initial) : value(initial) {}
        T get() const noexcept { return value.load(std::memory_order_relaxed); }
        void set(T v) noexcept { value.store(v, std::memory_order_relaxed); }

    private:
        std::atomic<T> value;
    };

    // Raised (0 to 1) by whoever changes something, taken (1 to 0) by the one who reports it.
    class ChangeFlag
    {
    public:
        void raise() noexcept
        {
            int32_t expected = 0;
            flag.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
        }
        bool take() noexcept
        {
            int32_t expected = 1;
            return flag.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
        }
        bool isRaised() const noexcept { return flag.load(std::memory_order_acquire) != 0; }

    private:
        std::atomic<int32_t> flag { 0 };
    };

    double getDivisionTime(int division, double offset, bool next) const;
    void setRunning(bool on);
    void runningChanged();
    void setPosition(double newPosition, bool markJump);

    Relaxed<double> tempo { 120.0 };
    Relaxed<double> baseTempo { 120.0 };
    Relaxed<double> sampleRate { 0.0 };
    Relaxed<double> position { 0.0 };    // clock units; may lie beyond the cycle after an external set
    Relaxed<double> lastAdvance { 0.0 }; // clock units
    Relaxed<double> elapsedUnits { 0.0 };
    Relaxed<bool> running { false };
    Relaxed<bool> stopped { true };
    Relaxed<double> cycleLength { cycleUnits };
    Relaxed<double> beatLength { beatUnits };
    Relaxed<double> sampleDuration { 0.0 }; // ms
    Relaxed<double> tempoRatio { 1.0 };     // tempo / 120
    Relaxed<double> cyclePhase { 0.0 };
    Relaxed<int64_t> sampleCount { 0 };
    Relaxed<double> elapsedBeats { 0.0 };
    Relaxed<bool> externallyPositioned { false };
    std::atomic<uint32_t> tempoChanges { 0 };
    ChangeFlag transportFlag, positionFlag, jumpFlag, runningFlag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BeatClock)
};
} // namespace tarvelion_engine
