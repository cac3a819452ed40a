#pragma once

#include <cstdint>

#include "tests/Sanitizers.h"

// Counts heap allocations and frees made on the audio thread of a test. A test binary that links
// tests/AllocationGuard.cpp replaces the global operator new and delete (every form); under
// AddressSanitizer it also installs the sanitizer's malloc hooks, so malloc, calloc, realloc,
// aligned_alloc (the vector-operation allocator) and free are counted too, each allocation once
// whichever way it came. Under ThreadSanitizer the runtime keeps its own operators and the hooks
// (with the aligned forms counted by the guard itself) see every allocation. Only calls on the
// thread that holds a scope count.

namespace tarvelion::test
{
/** While alive, every allocation and free on this thread is counted; scopes nest. */
class NoAllocationScope
{
public:
    NoAllocationScope();
    ~NoAllocationScope();
    NoAllocationScope(const NoAllocationScope&) = delete;
    NoAllocationScope& operator=(const NoAllocationScope&) = delete;

    /** Allocations on this thread since this scope opened. */
    int64_t getAllocations() const;
    /** Frees on this thread since this scope opened. */
    int64_t getFrees() const;

private:
    int64_t start;
    int64_t freesAtStart;
};

/** The audio-thread rule for a test: the test fails if this thread allocates or frees while the
    check is alive. Open it after prepare, around the process calls. */
class ScopedAudioThreadCheck
{
public:
    explicit ScopedAudioThreadCheck(const char* what = "audio thread");
    ~ScopedAudioThreadCheck();
    ScopedAudioThreadCheck(const ScopedAudioThreadCheck&) = delete;
    ScopedAudioThreadCheck& operator=(const ScopedAudioThreadCheck&) = delete;

    int64_t getAllocations() const { return scope.getAllocations(); }
    int64_t getFrees() const { return scope.getFrees(); }

private:
    const char* what;
    NoAllocationScope scope;
};

/** Makes a pointer escape to the optimiser, so an allocation whose block is only written and freed
    (which the compiler may remove along with its free) stays in the program. */
inline void escape(const void* p) noexcept { asm volatile("" : : "g"(p) : "memory"); }

/** Called for every counted allocation or free (a place for a debugger's breakpoint). */
void allocationInScope() noexcept;

/** True when malloc-level allocations are counted as well as operator new. */
bool countsMallocToo();
} // namespace tarvelion::test
