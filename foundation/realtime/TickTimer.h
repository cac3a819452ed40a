#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"

#include <functional>
#include <optional>

namespace realtime
{
/** A message-thread timer on the ticks of the message thread's relay (AudioToMessageRelay), which
    run anyway: it costs no wake-up of its own. Like juce::Timer it repeats every period until
    stopped; its period is counted in the ticks the relay's passes stand for, so a callback comes at
    the first pass that brings the period, up to one pass late (a tick, or a display frame while a
    Pace is held). It holds a relay client only while it runs. Made, started, stopped and ended on
    the message thread; the callback may start or stop it, or end it. */
class TickTimer
{
public:
    explicit TickTimer(std::function<void()> callback);

    /** Starts the period (rounded to whole ticks, one at least) again from now. */
    void startTimer(int periodMs);
    void stopTimer();
    bool isTimerRunning() const noexcept { return tick.has_value(); }

    TickTimer(const TickTimer&) = delete;
    TickTimer& operator=(const TickTimer&) = delete;

private:
    void onTick();

    std::function<void()> callback;
    int periodTicks = 1;
    int counted = 0;
    std::optional<AudioToMessageRelay::Client> tick;
};
} // namespace realtime
