#include "mapping/core/TimingChips.h"

#include <algorithm>
#include <limits>

namespace mapping
{
Countdown::Countdown()
    : start(addInput<TriggerPin>(*this, "Start", "")), timeOut(addInput<IntPin>(*this, "TimeOut", "2000")),
      trigger(addOutput<TriggerPin>(*this, "Trigger"))
{
}

Countdown::~Countdown() = default;

void Countdown::inputChanged(ChipPin* changed)
{
    if (changed == start && timeOut->getValue() > 0)
    {
        deadline = clock() + timeOut->getValue();
        startTimer(timeOut->getValue());
    }
}

void Countdown::timerCallback()
{
    // The framework's timer thread counts a re-armed wait from its own last cycle, so a restarted
    // countdown can be called up to that cycle (100 ms) early: the wait is measured from the start.
    const double left = deadline - clock();
    if (left > 1.0)
    {
        startTimer(static_cast<int>(std::min(left, double { std::numeric_limits<int>::max() })));
        return;
    }
    stopTimer();
    trigger->trigger();
}

Metronom::Metronom()
    : repeatTime(addInput<DoublePin>(*this, "Repeat Time", "0")),
      repeatAcceleration(addInput<DoublePin>(*this, "Repeat Acceleration", "1")),
      startTime(addInput<DoublePin>(*this, "Start Time", "0")), start(addInput<TriggerPin>(*this, "Start", "")),
      stop(addInput<TriggerPin>(*this, "Stop", "")), trigger(addOutput<TriggerPin>(*this, "Trigger")),
      currentRepeatTime(addOutput<DoublePin>(*this, "Current Repeat Time")),
      repeatTimeOut(addOutput<DoublePin>(*this, "Repeat Time Out"))
{
}

Metronom::~Metronom() = default;

void Metronom::inputChanged(ChipPin* changed)
{
    if (changed == start)
        begin();
    else if (changed == stop)
        halt();
    else if (changed == repeatTime)
        repeatTimeOut->copyFrom(repeatTime);
}

void Metronom::begin()
{
    if (repeatTime->getValue() == 0.0)
        return;
    const double first = startTime->getValue() != 0.0 ? startTime->getValue() : repeatTime->getValue();
    phase = Phase::waitingForFirstTick;
    const int32_t milliseconds = roundToInt32(first);
    if (milliseconds <= 0)
        halt();
    else
        arm(milliseconds);
}

void Metronom::arm(int32_t milliseconds)
{
    currentRepeatTime->setValue(milliseconds);
    armTime = clock();
    startTimer(milliseconds);
}

void Metronom::halt()
{
    phase = Phase::stopped;
    stopTimer();
}

void Metronom::timerCallback()
{
    const double now = clock();
    const double elapsed = now - armTime;
    const double current = currentRepeatTime->getValue();
    if (current > elapsed && current - elapsed > 1.0)
    {
        // Called early: wait for the rest, in whole milliseconds.
        startTimer(static_cast<int>(std::min(current - elapsed, double { std::numeric_limits<int>::max() })));
        return;
    }
    armTime = now;
    trigger->trigger();
    if (!isTimerRunning())
        return; // the fire reached "Stop"

    int32_t next = 0;
    if (phase == Phase::repeating)
    {
        // An acceleration of -1 or less would divide by zero or less: the interval is kept instead.
        const double divisor = 1.0 + repeatAcceleration->getValue();
        next = roundToInt32(std::max(1.0, current / (divisor > 0.0 ? divisor : 1.0)));
    }
    else if (phase == Phase::waitingForFirstTick)
    {
        phase = Phase::repeating;
        next = roundToInt32(repeatTime->getValue());
    }
    else
    {
        return;
    }

    if (next <= 0)
        halt();
    else
        arm(next);
}
} // namespace mapping
