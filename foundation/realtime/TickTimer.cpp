#include "foundation/realtime/TickTimer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace realtime
{
TickTimer::TickTimer(std::function<void()> callbackFunction) : callback(std::move(callbackFunction)) {}

void TickTimer::startTimer(int periodMs)
{
    periodTicks = std::max(1, (int) std::lround((double) periodMs / AudioToMessageRelay::intervalMs));
    counted = 0;
    // A running timer keeps its client (the call may come from inside its own delivery).
    if (!tick)
        tick.emplace([this] { onTick(); }, AudioToMessageRelay::Mode::everyTick);
}

void TickTimer::stopTimer()
{
    tick.reset(); // the relay allows it inside the client's own delivery
    counted = 0;
}

void TickTimer::onTick()
{
    counted += AudioToMessageRelay::ticksOfThisPass();
    if (counted < periodTicks)
        return;
    counted = 0;
    // A copy: the callback may end this timer, and with it the function.
    const auto run = callback;
    run();
}
} // namespace realtime
