#pragma once

#include <cstdint>

namespace realtime
{
/** The time slice a thread that must finish its share of every period asks for while it runs at
    the normal policy: on a core shared with other threads, the kernel's fair scheduler (Linux 6.12
    on) lets a thread of a shorter slice run first when it wakes, where the default slice (about
    3 ms) would let another thread keep the core past a period of 5 ms or less. */
constexpr uint64_t shortSliceNanoseconds = 300'000;

/** The calling thread, at the normal policy, asks for shortSliceNanoseconds (its nice value and
    reset-on-fork flag kept; no right is needed). Returns whether the kernel now holds that slice
    for it (false at a real-time policy, or where the kernel has no slices of its own). Never
    blocks, locks or allocates: a few system calls. A later change of policy through
    sched_setscheduler puts the default slice back. Linux; elsewhere false. */
bool takeShortSlice() noexcept;

/** The calling thread's slice as the kernel holds it (0 where it cannot tell). */
uint64_t sliceOfThisThread() noexcept;
} // namespace realtime
