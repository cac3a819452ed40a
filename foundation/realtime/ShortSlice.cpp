/*
 * Reads and sets the calling thread's scheduling attributes through raw Linux system calls; other
 * platforms get false or 0. takeShortSlice reads first, writes only when the slice differs, and
 * reads again for its answer.
 */
#include "foundation/realtime/ShortSlice.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace realtime
{
#if defined(__linux__)
namespace
{
// The kernel's struct sched_attr (first version, 56 bytes), which glibc does not declare.
struct ShortSliceAttributes
{
    uint32_t size = sizeof(ShortSliceAttributes);
    uint32_t policy = 0;
    uint64_t flags = 0;
    int32_t nice = 0;
    uint32_t priority = 0;
    uint64_t runtime = 0; // the fair policy's slice, where set
    uint64_t deadline = 0;
    uint64_t period = 0;
};

constexpr uint64_t shortSliceResetOnFork = 0x01;

bool shortSliceRead(ShortSliceAttributes& attributes) noexcept
{
    // Thread id 0 means the calling thread.
    return syscall(SYS_sched_getattr, 0, &attributes, (unsigned) sizeof(attributes), 0u) == 0;
}
} // namespace

bool takeShortSlice() noexcept
{
    ShortSliceAttributes attributes;
    if (!shortSliceRead(attributes) || attributes.policy != SCHED_OTHER)
        return false;
    if (attributes.runtime != shortSliceNanoseconds)
    {
        ShortSliceAttributes wanted;
        wanted.policy = SCHED_OTHER;
        // The call sets the attributes together, so the flag and the nice value are carried over
        // from the read; left at 0, they would be reset.
        wanted.flags = attributes.flags & shortSliceResetOnFork;
        wanted.nice = attributes.nice;
        wanted.runtime = shortSliceNanoseconds;
        if (syscall(SYS_sched_setattr, 0, &wanted, 0u) != 0)
            return false;
    }
    // Success of the call proves little: a kernel without slices of its own may accept the request
    // and ignore runtime.
    return sliceOfThisThread() == shortSliceNanoseconds;
}

uint64_t sliceOfThisThread() noexcept
{
    ShortSliceAttributes attributes;
    return shortSliceRead(attributes) ? attributes.runtime : 0;
}
#else
bool takeShortSlice() noexcept { return false; }
uint64_t sliceOfThisThread() noexcept { return 0; }
#endif
} // namespace realtime
