#pragma once

#include "mapping/core/Pins.h"

#include <juce_events/juce_events.h>

#include <functional>

// Chips that bring time into a circuit. Their timers call back on the message thread, the thread
// that traverses circuits, so a tick and an input change never overlap.
namespace mapping
{
/** Fires "Trigger" once, "TimeOut" milliseconds after "Start"; a new start begins the wait again. A
    "TimeOut" of 0 or less makes "Start" do nothing. The wait is measured on the millisecond clock from
    the start, so an early timer callback re-arms for the rest. */
class Countdown : public Chip, public juce::Timer
{
public:
    /** Milliseconds of a monotonic clock, with a fraction. */
    using Clock = std::function<double()>;

    Countdown();
    ~Countdown() override;

    /** Replaces the framework's high-resolution millisecond counter (tests drive time by hand). */
    void setClock(Clock newClock) { clock = std::move(newClock); }

    void inputChanged(ChipPin* changed) override;
    void timerCallback() override;

private:
    TriggerPin* const start;
    IntPin* const timeOut;
    TriggerPin* const trigger;

    double deadline = 0.0; // the clock's reading when the running wait is over
    Clock clock { [] { return juce::Time::getMillisecondCounterHiRes(); } };
};

/** Auto-repeat: after "Start" fires once after "Start Time" (or "Repeat Time" when that is 0), then
    "Repeat Time" later, then at intervals divided by 1 + "Repeat Acceleration" each time, never below
    1 ms, until "Stop". Every interval is measured on the millisecond clock from the moment the timer
    was armed, so an early timer callback re-arms for the rest. */
class Metronom : public Chip, public juce::Timer
{
public:
    /** Milliseconds of a monotonic clock, with a fraction. */
    using Clock = std::function<double()>;

    Metronom();
    ~Metronom() override;

    /** Replaces the framework's high-resolution millisecond counter (tests drive time by hand). */
    void setClock(Clock newClock) { clock = std::move(newClock); }

    void inputChanged(ChipPin* changed) override;
    void timerCallback() override;

private:
    enum class Phase
    {
        stopped,
        waitingForFirstTick,
        repeating
    };

    void begin();
    /** Sends the interval on "Current Repeat Time" and arms the timer with it. */
    void arm(int32_t milliseconds);
    void halt();

    DoublePin* const repeatTime;
    DoublePin* const repeatAcceleration;
    DoublePin* const startTime;
    TriggerPin* const start;
    TriggerPin* const stop;
    TriggerPin* const trigger;
    DoublePin* const currentRepeatTime;
    DoublePin* const repeatTimeOut;

    Phase phase = Phase::stopped;
    double armTime = 0.0;
    Clock clock { [] { return juce::Time::getMillisecondCounterHiRes(); } };
};
} // namespace mapping
