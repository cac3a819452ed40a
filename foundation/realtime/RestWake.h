#pragma once

#include <atomic>
#include <cstdint>

namespace realtime
{
/** The process-wide count of the changes that may end the rest of the audio graph's idle parts (a
    pad at rest, a column at rest): whatever asks something of one (a request, a parameter, media,
    a quantised schedule, a sequencer command, the clock starting or stopping) counts, on whichever
    thread, before and after it makes its change (a Change around it). The audio thread looks again
    at what rests only once the count has moved since it last looked: a change it sees late is one
    that came after its block began, and one it sees at all has moved the count. Lock-free, no
    allocation. */
class RestWake
{
public:
    RestWake() = delete;

    static void note() noexcept { count.fetch_add(1, std::memory_order_acq_rel); }
    static uint32_t read() noexcept { return count.load(std::memory_order_acquire); }

    /** Counts on the way in and on the way out of the scope that makes the change. */
    struct Change
    {
        Change() noexcept { note(); }
        ~Change() { note(); }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
    };

private:
    static constinit inline std::atomic<uint32_t> count { 0 };
};
} // namespace realtime
