/*
 * Carries out atomic read-modify-write operations on plain memory through the compiler's builtins
 * and picks the object that serves them. Exchanges and compare-and-swaps come down to one strong
 * compare-and-swap on a word, floats after a bit copy, while increments and decrements use their
 * own builtins. The scope object publishes an instance through one shared pointer, which the
 * getter reads on each call, falling back to a second instance of the same class when it is null.
 */
#include "foundation/core/Atomic.h"

#include <cstring>

namespace sys
{
namespace
{
// Both instances are stateless statics: a thread still inside an atomic call while the scope ends
// keeps a valid object, so no late caller can touch freed memory.
AtomicImplFrom_10_5 fallbackInstance;
AtomicImplFrom_10_5 programInstance;
// Null from static initialization on, so calls made before a scope opens get the fallback.
AtomicImpl* installed = nullptr;

template <typename Word>
Word casWord(Word* p, Word expected, Word desired)
{
    // The false asks for the strong form: a weak one may fail spuriously, returning the expected
    // value with nothing stored, which callers would take for success.
    __atomic_compare_exchange_n(p, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected; // on failure holds the value found, on success the expected value
}

template <typename Word>
Word exchangeWord(Word* p, Word desired)
{
    Word current = __atomic_load_n(p, __ATOMIC_SEQ_CST);
    for (;;)
    {
        const Word found = casWord(p, current, desired);
        if (found == current)
            return current;
        // Another thread wrote in between, so retry with its value: with 5 loaded and 7 found, the
        // next successful swap returns 7, not 5.
        current = found;
    }
}

// Floats travel as their bit patterns, so compare-and-swap compares bitwise (NaN == NaN, -0 != +0).
template <typename Float, typename Word>
Float exchangeBits(Float* p, Float desired)
{
    static_assert(sizeof(Float) == sizeof(Word));
    Word d;
    std::memcpy(&d, &desired, sizeof d);
    // The retry loop compares words, so a stored NaN matches itself; compared as floats it would
    // never end.
    const Word old = exchangeWord(reinterpret_cast<Word*>(p), d);
    Float result;
    std::memcpy(&result, &old, sizeof result);
    return result;
}

template <typename Float, typename Word>
Float casBits(Float* p, Float expected, Float desired)
{
    Word e, d;
    std::memcpy(&e, &expected, sizeof e);
    std::memcpy(&d, &desired, sizeof d);
    const Word found = casWord(reinterpret_cast<Word*>(p), e, d);
    Float result;
    std::memcpy(&result, &found, sizeof result);
    return result;
}
} // namespace

// Returns the value after the change: a count of 1 decrements to 0.
int32_t AtomicImplFrom_10_5::increment(int32_t* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
int64_t AtomicImplFrom_10_5::increment(int64_t* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
int32_t AtomicImplFrom_10_5::decrement(int32_t* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
int64_t AtomicImplFrom_10_5::decrement(int64_t* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
int32_t AtomicImplFrom_10_5::exchange(int32_t* p, int32_t desired) { return exchangeWord(p, desired); }
int64_t AtomicImplFrom_10_5::exchange(int64_t* p, int64_t desired) { return exchangeWord(p, desired); }
float AtomicImplFrom_10_5::exchange(float* p, float desired) { return exchangeBits<float, uint32_t>(p, desired); }
double AtomicImplFrom_10_5::exchange(double* p, double desired) { return exchangeBits<double, uint64_t>(p, desired); }
void* AtomicImplFrom_10_5::exchange(void** p, void* desired) { return exchangeWord(p, desired); }
int32_t AtomicImplFrom_10_5::compareAndSwap(int32_t* p, int32_t e, int32_t d) { return casWord(p, e, d); }
int64_t AtomicImplFrom_10_5::compareAndSwap(int64_t* p, int64_t e, int64_t d) { return casWord(p, e, d); }
float AtomicImplFrom_10_5::compareAndSwap(float* p, float e, float d) { return casBits<float, uint32_t>(p, e, d); }
double AtomicImplFrom_10_5::compareAndSwap(double* p, double e, double d) { return casBits<double, uint64_t>(p, e, d); }

ScopedAtomicImpl::ScopedAtomicImpl()
{
    AtomicImpl* program = &programInstance;
    __atomic_store_n(&installed, program, __ATOMIC_SEQ_CST);
}

ScopedAtomicImpl::~ScopedAtomicImpl()
{
    AtomicImpl* none = nullptr;
    // Stores null, not an earlier pointer, so the fallback serves once any scope ends.
    __atomic_store_n(&installed, none, __ATOMIC_SEQ_CST);
}

AtomicImpl& getAtomicImpl()
{
    auto* impl = __atomic_load_n(&installed, __ATOMIC_ACQUIRE);
    return impl != nullptr ? *impl : fallbackInstance;
}

bool isAtomicImplInstalled() { return __atomic_load_n(&installed, __ATOMIC_ACQUIRE) != nullptr; }
} // namespace sys
