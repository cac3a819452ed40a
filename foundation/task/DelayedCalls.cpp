/*
 * Keeps one timer object per waiting call in a vector, so emptying the vector cancels what is
 * left. When a timer fires, its entry leaves the vector before the function runs, so that function
 * may add or cancel calls freely.
 */
#include "foundation/task/DelayedCalls.h"

#include <algorithm>
#include <utility>

namespace task
{
struct DelayedCalls::Call : juce::Timer
{
    Call(DelayedCalls& owner, std::function<void()> call) : owner(owner), function(std::move(call)) {}
    ~Call() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();
        auto call = std::move(function);
        owner.made(*this); // deletes this: only the local call is used from here on
        if (call)
            call();
    }

    DelayedCalls& owner;
    std::function<void()> function;
};

DelayedCalls::DelayedCalls() = default;
DelayedCalls::~DelayedCalls() { cancelAll(); }

void DelayedCalls::callAfter(int ms, std::function<void()> call)
{
    calls.push_back(std::make_unique<Call>(*this, std::move(call)));
    // A delay of 0 or -5 becomes 1 ms.
    calls.back()->startTimer(std::max(1, ms));
}

void DelayedCalls::cancelAll() { calls.clear(); }

void DelayedCalls::made(Call& call)
{
    const auto found = std::find_if(calls.begin(), calls.end(), [&](const auto& c) { return c.get() == &call; });
    if (found == calls.end())
        return;
    // Keeps the Call alive until the vector has finished erasing; it is destroyed on return.
    auto gone = std::move(*found);
    calls.erase(found);
}
} // namespace task
