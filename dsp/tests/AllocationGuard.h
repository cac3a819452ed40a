#pragma once

#include <cstdint>

// Counts heap allocations made on the audio thread of a test. The dsp_tests binary replaces the
// global operator new and delete (every form); under AddressSanitizer it also installs the
// sanitizer's malloc hook, so malloc, calloc, realloc and aligned_alloc (the vector-operation
// allocator) are counted too. Only allocations on the thread that holds a scope count.

namespace dsptest
{
/** While alive, every allocation on this thread is counted; scopes nest. */
class NoAllocationScope
{
public:
    NoAllocationScope();
    ~NoAllocationScope();
    NoAllocationScope(const NoAllocationScope&) = delete;
    NoAllocationScope& operator=(const NoAllocationScope&) = delete;

    /** Allocations on this thread since this scope opened. */
    int64_t getAllocations() const;

private:
    int64_t start;
};

/** Called for every counted allocation (a place for a debugger's breakpoint). */
void allocationInScope() noexcept;

/** True when malloc-level allocations are counted as well as operator new. */
bool countsMallocToo();
} // namespace dsptest
