/*
 * Gives the operation table a defined content before a backend is installed: each entry points to
 * a function of matching signature that prints a message and aborts. The fill functions walk the
 * table's groups at compile time and return how many pointers they set, which a static_assert
 * compares with the table's size. The inline wrappers in the header call through this same global
 * table. The 32-to-16-bit conversion does not use it and so works without a backend.
 */
#include "dsp/qdp/VectorOps.h"

#include <cstdio>
#include <cstdlib>

namespace qdp
{
namespace detail
{
namespace
{
[[noreturn]] void reportCallBeforeInitialise() noexcept
{
    std::fputs("qdp: a signal operation was called before qdp::initialise installed a backend\n", stderr);
    // Flushed first because abort need not write out buffered streams.
    std::fflush(stderr);
    std::abort();
}

template <typename R, typename... Args>
R callBeforeInitialise(Args...)
{
    // No return statement is needed for a non-void R, because this call is noreturn.
    reportCallBeforeInitialise();
}

// R and Args are deduced from the pointer itself, so the handler gets exactly that signature;
// calling through another function type would be undefined.
template <typename R, typename... Args>
constexpr int fillNotInitialised(R (*&entry)(Args...))
{
    entry = &callBeforeInitialise<R, Args...>;
    return 1;
}
template <typename T>
constexpr int fillNotInitialised(MemoryEntries<T>& e)
{
    return fillNotInitialised(e.allocate) + fillNotInitialised(e.copy) + fillNotInitialised(e.move)
           + fillNotInitialised(e.set) + fillNotInitialised(e.zero);
}
template <typename T>
constexpr int fillNotInitialised(ExtremaEntries<T>& e)
{
    return fillNotInitialised(e.minimum) + fillNotInitialised(e.maximum);
}
template <typename T>
constexpr int fillNotInitialised(MinMaxEntry<T>& e)
{
    return fillNotInitialised(e.minMax);
}
template <typename T>
constexpr int fillNotInitialised(SumEntries<T>& e)
{
    return fillNotInitialised(e.sum) + fillNotInitialised(e.sumFast) + fillNotInitialised(e.mean)
           + fillNotInitialised(e.meanFast);
}

template <typename... Entries>
constexpr int fillAllNotInitialised(Entries&... entries)
{
    // Overload resolution picks the bare-pointer or the group version for each entry: a bare
    // pointer adds 1, a memory group 5.
    return (fillNotInitialised(entries) + ...);
}

// Fills t and returns how many pointers it set, so that an entry left out of the list fails the
// build below.
constexpr int fillTableNotInitialised(VectorOpsTable& t)
{
    return fillAllNotInitialised(
        t.allocate, t.free, t.memoryInt8, t.memoryUint8, t.memoryInt16, t.memoryUint16, t.memoryInt32, t.memoryUint32,
        t.memoryInt64, t.memoryUint64, t.memoryFloat, t.memoryDouble, t.extremaInt16, t.extremaUint16, t.extremaInt32,
        t.extremaUint32, t.extremaFloat, t.extremaDouble, t.minMaxUint8, t.minMaxInt16, t.minMaxUint16, t.minMaxInt32,
        t.minMaxUint32, t.minMaxFloat, t.minMaxDouble, t.sumsFloat, t.sumsDouble, t.abs, t.negativePart, t.positivePart,
        t.square, t.squareRoot, t.multiplyConstant, t.addConstant, t.addProductConstant, t.multiply, t.addProduct,
        t.addInPlaceInt16, t.addInt16, t.addInPlaceFloat, t.addFloat, t.addInPlaceDouble, t.addDouble, t.reverseUint8,
        t.reverseUint16, t.reverseFloat, t.reverseDouble, t.swapBytes16, t.swapBytes24, t.swapBytes32, t.swapBytes64,
        t.shiftLeftUint8, t.shiftRightUint8, t.shiftLeftInt16, t.shiftRightInt16, t.shiftLeftUint16, t.shiftRightUint16,
        t.shiftLeftInt32, t.shiftRightInt32, t.convertFloatToInt16, t.convertInt16ToFloat, t.convertFloatToInt32,
        t.convertInt32ToFloat, t.convertFloatToDouble, t.convertDoubleToFloat, t.convertUint8ToFloat,
        t.convert24BitToFloat, t.convertFloatTo24Bit, t.convert24BitToInt32, t.convertInt32To24Bit, t.interleaveFloat,
        t.deinterleaveFloat, t.interleaveInt16ToFloat, t.deinterleaveInt16ToFloat, t.interleaveFloatToInt16,
        t.deinterleaveFloatToInt16, t.preventDenormals);
}

constexpr VectorOpsTable makeNotInitialisedTable()
{
    VectorOpsTable t {};
    fillTableNotInitialised(t);
    return t;
}

constexpr int countNotInitialisedEntries()
{
    VectorOpsTable t {};
    return fillTableNotInitialised(t);
}
static_assert(countNotInitialisedEntries() == sizeof(VectorOpsTable) / sizeof(void*),
              "every entry of the table is in fillTableNotInitialised");
} // namespace

// Constant-initialised: a call from a static initialiser, before qdp::initialise, fails loudly too.
constinit VectorOpsTable table = makeNotInitialisedTable();

// Built afresh, because table may already hold a backend's entries.
VectorOpsTable notInitialisedTable() noexcept { return makeNotInitialisedTable(); }
} // namespace detail

// The ranges must not overlap, since both pointers are __restrict.
void convertInt32ToInt16(int16_t* __restrict dst, const int32_t* __restrict src, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        const int32_t x = src[i];
        const int32_t q = x >> 16;                  // floor(x / 65536)
        const int32_t half = (x & 0xffff) - 0x8000; // remainder against one half
        // Round to nearest; an exact half goes to the even neighbour.
        const int32_t up = half > 0 ? 1 : (half == 0 ? (q & 1) : 0);
        // 98304 is 1.5 x 65536: q = 1 is odd, so the tie goes up to 2. 32768 is 0.5: q = 0 is even
        // and stays 0. -32768 is -0.5: q = -1 is odd and goes up to 0.
        int32_t v = q + up;
        // Only the top needs a clamp: q = 32767 rounded up is 32768, while q is at least -32768
        // and up is never negative.
        v = v > 32767 ? 32767 : v;
        dst[i] = static_cast<int16_t>(v);
    }
}
} // namespace qdp
