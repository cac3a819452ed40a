#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime defines the global operators itself (clang links them into the binary,
// so ours would be duplicates) and calls the malloc hooks for them too: there the hooks count
// everything, and the operators stay the runtime's.
#if defined(TARVELION_THREAD_SANITIZER)
#define TARVELION_GUARD_REPLACES_OPERATORS 0
#else
#define TARVELION_GUARD_REPLACES_OPERATORS 1
#endif

// The replaced global operators below serve the whole test binary (JUCE, GoogleTest and the
// standard library included). They allocate with malloc, so AddressSanitizer still tracks every
// block; the sanitizer's own operator new is only a weak default that a program may replace.
// malloc itself cannot be interposed next to the sanitizer, which intercepts it: its malloc hook
// (a documented extension point of AddressSanitizer and ThreadSanitizer alike, declared weak here
// so that builds without it still link) is used to count the C allocations instead.

namespace tarvelion::test
{
// Out of line so a debugger can stop on it: break on tarvelion::test::allocationInScope to see who
// allocated inside a scope.
[[gnu::noinline]] void allocationInScope() noexcept { asm volatile(""); }
} // namespace tarvelion::test

namespace
{
thread_local int scopeDepth = 0;
thread_local int64_t allocations = 0;
thread_local int64_t frees = 0;
// Read by the malloc hooks, which run inside malloc and free. The compiler takes malloc and free
// for calls that read no memory of ours, so plain flags set around them are dead stores it may drop
// (GCC does at -O1), and every operator new would then count twice. volatile keeps each store.
thread_local volatile bool insideOperatorNew = false;
thread_local volatile bool insideOperatorDelete = false;

void noteAllocation() noexcept
{
    if (scopeDepth > 0)
    {
        ++allocations;
        tarvelion::test::allocationInScope();
    }
}

void noteFree(void* p) noexcept
{
    if (scopeDepth > 0 && p != nullptr)
    {
        ++frees;
        tarvelion::test::allocationInScope();
    }
}

#if TARVELION_GUARD_REPLACES_OPERATORS
void release(void* p) noexcept
{
    insideOperatorDelete = true;
    noteFree(p);
    std::free(p);
    insideOperatorDelete = false;
}

void* allocateOrThrow(std::size_t size)
{
    insideOperatorNew = true;
    noteAllocation();
    void* p = std::malloc(size == 0 ? 1 : size);
    insideOperatorNew = false;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    insideOperatorNew = true;
    noteAllocation();
    const auto a = static_cast<std::size_t>(alignment);
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    void* p = std::aligned_alloc(a, rounded);
    insideOperatorNew = false;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
#endif

void mallocHook(const volatile void*, std::size_t)
{
    if (!insideOperatorNew)
        noteAllocation();
}

void freeHook(const volatile void* p)
{
    if (!insideOperatorDelete)
        noteFree(const_cast<void*>(p));
}
} // namespace

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*)) __attribute__((weak));

// ThreadSanitizer's runtime runs the malloc hook for malloc, calloc and realloc but not for the
// aligned forms, which AddressSanitizer's does run. Its aligned_alloc and posix_memalign are weak
// aliases of its interceptors, so under ThreadSanitizer these definitions take their place, hand on
// to the interceptors and count as the hook would. free runs the free hook either way.
#if defined(TARVELION_THREAD_SANITIZER)
extern "C" void* __interceptor_aligned_alloc(std::size_t alignment, std::size_t size);
extern "C" int __interceptor_posix_memalign(void** result, std::size_t alignment, std::size_t size);

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    void* p = __interceptor_aligned_alloc(alignment, size);
    if (p != nullptr)
        mallocHook(p, size);
    return p;
}

extern "C" int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    const int error = __interceptor_posix_memalign(result, alignment, size);
    if (error == 0)
        mallocHook(*result, size);
    return error;
}
#endif

namespace
{
const bool mallocHookInstalled = [] {
    return __sanitizer_install_malloc_and_free_hooks != nullptr
           && __sanitizer_install_malloc_and_free_hooks(&mallocHook, &freeHook) != 0;
}();
} // namespace

#if TARVELION_GUARD_REPLACES_OPERATORS
void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateOrThrow(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateOrThrow(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAlignedOrThrow(size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAlignedOrThrow(size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
#endif

namespace tarvelion::test
{
NoAllocationScope::NoAllocationScope() : start(allocations), freesAtStart(frees) { ++scopeDepth; }

NoAllocationScope::~NoAllocationScope() { --scopeDepth; }

int64_t NoAllocationScope::getAllocations() const { return allocations - start; }

int64_t NoAllocationScope::getFrees() const { return frees - freesAtStart; }

bool countsMallocToo() { return mallocHookInstalled; }

ScopedAudioThreadCheck::ScopedAudioThreadCheck(const char* w) : what(w) {}

ScopedAudioThreadCheck::~ScopedAudioThreadCheck()
{
    const int64_t a = scope.getAllocations();
    const int64_t f = scope.getFrees();
    if (a != 0 || f != 0)
        ADD_FAILURE() << what << ": " << a << " heap allocation(s) and " << f << " free(s) on the audio thread";
}
} // namespace tarvelion::test
