// AtomicImplFrom_10_5 implements the atomic operations with the compiler's builtins; the name is fixed by its callers.
#pragma once

#include <cstdint>

namespace sys
{
/** The interface behind the sys::atomic* functions: read-modify-write operations on plain
    integers, floats and pointers, each a full barrier. The reference counts of core::RefCounted
    use it; everything else in the program uses std::atomic. Instances are deleted as plain objects. */
class AtomicImpl
{
public:
    virtual int32_t increment(int32_t* p) = 0;
    virtual int64_t increment(int64_t* p) = 0;
    virtual int32_t decrement(int32_t* p) = 0;
    virtual int64_t decrement(int64_t* p) = 0;
    virtual int32_t exchange(int32_t* p, int32_t desired) = 0;
    virtual int64_t exchange(int64_t* p, int64_t desired) = 0;
    virtual float exchange(float* p, float desired) = 0;
    virtual double exchange(double* p, double desired) = 0;
    virtual void* exchange(void** p, void* desired) = 0;
    /** Stores desired when *p equals expected (bitwise for floats); returns the value found. */
    virtual int32_t compareAndSwap(int32_t* p, int32_t expected, int32_t desired) = 0;
    virtual int64_t compareAndSwap(int64_t* p, int64_t expected, int64_t desired) = 0;
    virtual float compareAndSwap(float* p, float expected, float desired) = 0;
    virtual double compareAndSwap(double* p, double expected, double desired) = 0;

protected:
    AtomicImpl() = default;
    ~AtomicImpl() = default;
};

/** The implementation over the compiler's atomic builtins (exchanges built on compare-and-swap). */
class AtomicImplFrom_10_5 final : public AtomicImpl
{
public:
    int32_t increment(int32_t* p) override;
    int64_t increment(int64_t* p) override;
    int32_t decrement(int32_t* p) override;
    int64_t decrement(int64_t* p) override;
    int32_t exchange(int32_t* p, int32_t desired) override;
    int64_t exchange(int64_t* p, int64_t desired) override;
    float exchange(float* p, float desired) override;
    double exchange(double* p, double desired) override;
    void* exchange(void** p, void* desired) override;
    int32_t compareAndSwap(int32_t* p, int32_t expected, int32_t desired) override;
    int64_t compareAndSwap(int64_t* p, int64_t expected, int64_t desired) override;
    float compareAndSwap(float* p, float expected, float desired) override;
    double compareAndSwap(double* p, double expected, double desired) override;
};

/** Creates the process-wide instance for its lifetime; the program's main holds one around the
    framework's main routine. Outside that window a static fallback instance serves, so late
    static destructors that release references cannot crash. */
class ScopedAtomicImpl
{
public:
    ScopedAtomicImpl();
    ~ScopedAtomicImpl();
    ScopedAtomicImpl(const ScopedAtomicImpl&) = delete;
    ScopedAtomicImpl& operator=(const ScopedAtomicImpl&) = delete;
};

/** The process-wide instance (installed by ScopedAtomicImpl, else the fallback); never null. */
AtomicImpl& getAtomicImpl();
/** True while a ScopedAtomicImpl has installed the process-wide instance. */
bool isAtomicImplInstalled();

inline int32_t atomicIncrement(int32_t* p) { return getAtomicImpl().increment(p); }
inline int64_t atomicIncrement(int64_t* p) { return getAtomicImpl().increment(p); }
inline int32_t atomicDecrement(int32_t* p) { return getAtomicImpl().decrement(p); }
inline int64_t atomicDecrement(int64_t* p) { return getAtomicImpl().decrement(p); }
inline int32_t atomicExchange(int32_t* p, int32_t v) { return getAtomicImpl().exchange(p, v); }
inline int64_t atomicExchange(int64_t* p, int64_t v) { return getAtomicImpl().exchange(p, v); }
inline float atomicExchange(float* p, float v) { return getAtomicImpl().exchange(p, v); }
inline double atomicExchange(double* p, double v) { return getAtomicImpl().exchange(p, v); }
inline void* atomicExchange(void** p, void* v) { return getAtomicImpl().exchange(p, v); }
inline int32_t atomicCompareAndSwap(int32_t* p, int32_t e, int32_t d)
{
    return getAtomicImpl().compareAndSwap(p, e, d);
}
inline int64_t atomicCompareAndSwap(int64_t* p, int64_t e, int64_t d)
{
    return getAtomicImpl().compareAndSwap(p, e, d);
}
inline float atomicCompareAndSwap(float* p, float e, float d) { return getAtomicImpl().compareAndSwap(p, e, d); }
inline double atomicCompareAndSwap(double* p, double e, double d) { return getAtomicImpl().compareAndSwap(p, e, d); }
} // namespace sys
