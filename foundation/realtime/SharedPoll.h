#pragma once

#include <functional>

namespace realtime
{
/** A message-thread poll run every periodMs, on every third tick of the message thread's relay
    (AudioToMessageRelay), which runs anyway: polls of this period cost no wake-up of their own and
    all run in the same pass. A poll may make or end polls, its own included (one made during a pass
    waits for the next); a pass that would start inside a poll (a modal loop) is skipped, and the
    outer one goes on. Made and ended on the message thread. */
class SharedPoll
{
public:
    static constexpr int periodMs = 30;

    explicit SharedPoll(std::function<void()> poll);
    ~SharedPoll();

    SharedPoll(const SharedPoll&) = delete;
    SharedPoll& operator=(const SharedPoll&) = delete;

private:
    class Timer;
    std::function<void()> poll;
};
} // namespace realtime
