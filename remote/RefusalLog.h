#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

namespace osc
{
/** Writes what the remote server refuses from outside (a datagram or connection from another
    address, an over-long list, input dropped for a client that sends faster than it is performed)
    to the program's failure log: the first refusal at once, then at most one line a minute, which
    also counts the refusals left unwritten since the line before. Any thread. */
class RefusalLog
{
public:
    /** Milliseconds of a clock that only moves forward (it may wrap around). */
    using Clock = std::function<juce::uint32()>;
    static constexpr juce::uint32 intervalMs = 60000;

    /** context: what refused ("Remote UDP receiver"); clock: the millisecond counter when empty. */
    explicit RefusalLog(const juce::String& context, Clock clock = {});

    void refused(const juce::String& reason);

private:
    const juce::String context;
    const Clock clock;
    std::mutex lock;
    bool written = false;
    juce::uint32 lastLineMs = 0;
    int unwritten = 0;
};
} // namespace osc
