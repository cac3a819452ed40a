/*
 * Hands out one shared mutex, constructed thread-safely on the first call.
 */
#include "dsp/analysis/FftwPlanner.h"

std::mutex& fftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}
