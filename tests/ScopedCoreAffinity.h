#pragma once

// Keeps the calling thread on the first few of the cores it may run on for a scope, and puts back
// what it had at the end. Threads it starts meanwhile inherit the set, so a test can run a pool of
// more threads than cores on a machine of many (the small or busy machine's case):
//
//     tarvelion::test::ScopedCoreAffinity twoCores(2);
//     realtime::AudioWorkerPool pool(4); // four workers and the caller on two cores
//
// Where the system has no affinity (or fewer cores than asked), the scope changes nothing and
// getCores() says how many the thread has.

#if defined(__linux__)
#include <sched.h>
#endif

namespace tarvelion::test
{
class ScopedCoreAffinity
{
public:
    explicit ScopedCoreAffinity(int cores)
    {
#if defined(__linux__)
        CPU_ZERO(&previous);
        if (sched_getaffinity(0, sizeof(previous), &previous) != 0)
            return;
        saved = true;
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
            if (CPU_ISSET(cpu, &previous))
            {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        if (taken > 0 && sched_setaffinity(0, sizeof(fewer), &fewer) == 0)
            count = taken;
        else
            count = CPU_COUNT(&previous);
#else
        (void) cores;
#endif
    }

    ~ScopedCoreAffinity()
    {
#if defined(__linux__)
        if (saved)
            sched_setaffinity(0, sizeof(previous), &previous);
#endif
    }

    ScopedCoreAffinity(const ScopedCoreAffinity&) = delete;
    ScopedCoreAffinity& operator=(const ScopedCoreAffinity&) = delete;

    /** The cores the thread may run on within the scope (0 where unknown). */
    int getCores() const { return count; }

private:
#if defined(__linux__)
    cpu_set_t previous;
    bool saved = false;
#endif
    int count = 0;
};
} // namespace tarvelion::test
