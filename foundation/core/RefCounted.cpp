#include "foundation/core/RefCounted.h"

#include "foundation/core/Assert.h"
#include "foundation/core/Atomic.h"

#include <cstdio>

namespace core
{
RefCounted::~RefCounted()
{
    if (count != 0)
    {
        std::fputs("~RefCounted: count != 0 !!!", stdout);
        std::fflush(stdout);
        // Still referenced: a holder would touch freed memory. Fatal in debug builds.
        VERIFY_OR_DEBUG_ASSERT(count == 0) {}
    }
}

void RefCounted::incReferenceCount() noexcept { sys::atomicIncrement(&count); }

bool RefCounted::decReferenceCount() noexcept
{
    const int32_t now = sys::atomicDecrement(&count);
    if (now == 0)
        return true;
    if (now < 0)
    {
        // Released more often than taken: report it and keep the object alive.
        std::fputs("RefCounted: released with count 0 !!!", stdout);
        std::fflush(stdout);
        VERIFY_OR_DEBUG_ASSERT(now >= 0) {}
        return false;
    }
    if (now == 1 && owner != nullptr)
        owner->referenceCountReturnedToOne(this);
    return false;
}

bool RefCounted::decReferenceCountNonAtomic() noexcept { return --count == 0; }
} // namespace core
