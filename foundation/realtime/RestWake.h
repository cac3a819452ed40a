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
    that came after its block began, and one it sees at all has moved the count.

    A change of another thread is made inside a Change: between its two counts it may already be
    seen while the count that announces it is still to come (the next block looks). isChanging tells
    the audio thread's debug checks so, which then take a moved input for a missed count only with
    no Change under way. A bare note() is for a change the audio thread makes itself before the
    parts it concerns look. Lock-free, no allocation. */
class RestWake
{
public:
    RestWake() = delete;

    static void note() noexcept { count.fetch_add(1, std::memory_order_acq_rel); }
    static uint32_t read() noexcept { return count.load(std::memory_order_acquire); }

    /** True while a Change lives on some thread. Read after what it is to vouch for, and before the
        count is read again: a change seen there, with none under way now, has been counted since. */
    static bool isChanging() noexcept
    {
        std::atomic_thread_fence(std::memory_order_acquire);
        return underWay.load(std::memory_order_acquire) != 0;
    }

    /** Counts on the way in and on the way out of the scope that makes the change, and is under
        way from before the first count to after the second. */
    struct Change
    {
        Change() noexcept
        {
            underWay.fetch_add(1, std::memory_order_acq_rel);
            note();
            // What the scope writes next is seen only with the Change seen under way.
            std::atomic_thread_fence(std::memory_order_release);
        }
        ~Change()
        {
            note();
            underWay.fetch_sub(1, std::memory_order_acq_rel);
        }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
    };

private:
    static constinit inline std::atomic<uint32_t> count { 0 };
    static constinit inline std::atomic<uint32_t> underWay { 0 };
};
} // namespace realtime
