#pragma once

#include "qorv/control/BeatClock.h"
#include "qorv/control/QuantizedActionDelay.h"
#include "qorv/control/QuantizedActionTarget.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace qorv
{
/** One action scheduled on a note division of the beat clock, and the rule that performs it at once
    or arms its countdown. Scheduled on the message thread (or the audio thread), performed on the
    audio thread; every operation is lock-free and allocation-free. Every publication counts in
    realtime::RestWake (a pad at rest looks at its schedule again). */
class QuantizedAction
{
public:
    /** What is scheduled. */
    enum class Kind : int32_t
    {
        none,
        value,
        valueAndCommit,
        alternateValue,
        switchState,
        perform,
    };

    /** One consistent copy of the scheduled fields. */
    struct Schedule
    {
        Kind kind = Kind::none;
        int32_t division = clocks::BeatClock::noDivision;
        double value = 0.0;
        double offset = 0.0; // shift of the boundary grid, in beats
        bool waitForNextBoundary = false;
        bool switchState = false;
    };

    /** Threshold below which an action requested after a boundary still counts as on it. */
    static constexpr double lateToleranceMs = 10.0;

    explicit QuantizedAction(QuantizedActionTarget& target);

    // The scheduling operations return true when the division, value, offset or wait flag changed
    // (a change of kind alone does not count): the owner then resets its countdown.
    /** Schedules applyQuantizedValue (value). */
    bool scheduleValue(int division, double value, double offset);
    /** Schedules applyQuantizedValue (value) followed by commitQuantizedValue. */
    bool scheduleValueAndCommit(int division, double value, double offset);
    /** Schedules applyAlternateQuantizedValue (value). */
    bool scheduleAlternateValue(int division, double value, double offset);
    /** Schedules applyQuantizedSwitch (true); always waits for the next boundary. */
    bool scheduleSwitchOn(int division, double value, double offset);
    /** Schedules applyQuantizedSwitch (false); always waits for the next boundary. */
    bool scheduleSwitchOff(int division, double value, double offset);
    /** Schedules performQuantizedAction on the plain grid; always waits for the next boundary. */
    bool schedulePerform(int division);
    /** Schedules performQuantizedAction on the grid shifted by offset beats. */
    bool schedulePerformAt(int division, double offset);

    /** Sets the four parameters without touching the kind; true when any of them changed. */
    bool setParameters(int division, bool waitForNextBoundary, double value, double offset);

    /** Back to idle: no kind, division 11 (none); the switch state stays. */
    void clear();

    bool isScheduled() const { return getKind() != Kind::none; }
    bool isValueScheduled() const { return getKind() == Kind::value; }
    bool isValueAndCommitScheduled() const { return getKind() == Kind::valueAndCommit; }
    bool isAlternateValueScheduled() const { return getKind() == Kind::alternateValue; }
    bool isSwitchScheduled() const { return getKind() == Kind::switchState; }

    Kind getKind() const { return getSchedule().kind; }
    /** Whether what is scheduled has a division (getSchedule().division is not none), from one
        atomic read: the audio thread asks it of every pad every block. */
    bool hasDivision() const noexcept { return (current.load(std::memory_order_acquire) & dividedBit) != 0; }
    /** A consistent copy of what is scheduled (never a mix of two schedulings). */
    Schedule getSchedule() const;
    /** The time since its boundary of the action performed last at once (0 when stopped). */
    double getDelayMs() const { return delayMs.load(); }

    /** Audio thread: performs what is scheduled at once (nothing when idle). */
    void performNow();

    /** Audio thread, once per block when no countdown is pending: performs at once when the clock is
        stopped or the boundary passed less than 10 ms ago, otherwise arms delay for the next one. */
    void armOrPerform(clocks::BeatClock& clock, QuantizedActionDelay& delay);

private:
    // The scheduled fields live in a small pool of slots; the published word names the slot that
    // holds the current schedule and a stamp that grows with every publication. A writer fills a
    // slot nobody reads and publishes it with one compare-and-swap, so readers on the audio thread
    // always see one whole schedule, and a clear after performing (conditional on the stamp it ran)
    // never wipes out a newer schedule that arrived meanwhile.
    struct Slot
    {
        std::atomic<int32_t> kind { (int32_t) Kind::none };
        std::atomic<int32_t> division { clocks::BeatClock::noDivision };
        std::atomic<double> value { 0.0 };
        std::atomic<double> offset { 0.0 };
        std::atomic<bool> waitForNextBoundary { false };
        std::atomic<bool> switchState { false };
        std::atomic<bool> free { true };
    };

    // Every writer holds at most two slots at once and the published one is never free: the message
    // thread and the audio thread writing together need at most five.
    static constexpr int numSlots = 8;
    static constexpr int slotBits = 3;
    static constexpr uint64_t slotMask = (1u << slotBits) - 1;
    // Above the slot index: whether the published schedule has a division; above that the stamp.
    static constexpr uint64_t dividedBit = uint64_t(1) << slotBits;
    static constexpr int stampShift = slotBits + 1;

    using Runner = void (QuantizedAction::*)(const Schedule&, uint64_t published, double delay);
    static const Runner runners[];

    enum class Write
    {
        skip,
        changed,
        unchanged,
    };

    uint64_t readSchedule(Schedule& out) const;
    int claimSlot();
    template <typename MakeNext>
    bool publish(MakeNext&& makeNext);
    bool schedule(Kind kind, int division, double value, double offset, bool wait, const bool* switchState);
    void clearIf(uint64_t published);
    void run(const Schedule& s, uint64_t published, double delay);

    void runValue(const Schedule& s, uint64_t published, double delay);
    void runValueAndCommit(const Schedule& s, uint64_t published, double delay);
    void runAlternateValue(const Schedule& s, uint64_t published, double delay);
    void runSwitch(const Schedule& s, uint64_t published, double delay);
    void runPerform(const Schedule& s, uint64_t published, double delay);

    static void load(const Slot& slot, Schedule& out);
    static void store(Slot& slot, const Schedule& s);

    // Read by every block (hasDivision), so first.
    std::atomic<uint64_t> current { 0 }; // (stamp << stampShift) | dividedBit (a division) | slot index
    Slot slots[numSlots];
    std::atomic<double> delayMs { 0.0 };
    QuantizedActionTarget& target; // not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuantizedAction)
};
} // namespace qorv
