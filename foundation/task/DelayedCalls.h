#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace task
{
/** Calls made once on the message thread after a delay, owned by the object that asks for them:
    the calls still waiting when it goes (or when cancelled) go with it, unmade. The framework's own
    delayed call lives on its own until it fires, so one still waiting when the program quits is
    left behind with what it holds. Message thread. */
class DelayedCalls
{
public:
    DelayedCalls();
    ~DelayedCalls();
    DelayedCalls(const DelayedCalls&) = delete;
    DelayedCalls& operator=(const DelayedCalls&) = delete;

    /** Makes the call once, about ms milliseconds from now (at the next timer tick for 0 or less). */
    void callAfter(int ms, std::function<void()> call);
    /** Drops every call still waiting. */
    void cancelAll();
    size_t waiting() const noexcept { return calls.size(); }

private:
    struct Call;
    void made(Call& call);

    std::vector<std::unique_ptr<Call>> calls;
};
} // namespace task
