/*
 * Supplies portable loops for audio buffers (memory, reductions, arithmetic, shifts, sample-format
 * conversion, channel layout) and stores their addresses in the shared operation table.
 * installGenericBackend is the only entry point; the kernels keep no state between calls.
 * Element-wise kernels pass a small function to unary, binary or accumulate, which compare the
 * pointers and pick a loop whose restrict promise holds. Buffers that overlap only partly fit none
 * of those loops. Conversion and interleaving loops have no in-place form, so there source and
 * destination must be separate.
 */
#include "dsp/qdp/GenericBackend.h"

#include "dsp/qdp/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// The plain-code loops. They are written so that GCC vectorises them at -O3: restrict pointers,
// one pass with no early exit, and separate kernels for the in-place forms (dst equal to a
// source), which are the only overlaps the element-wise operations allow.

namespace qdp
{
namespace
{
using u64 = uint64_t;

// In bytes. It must stay a power of two, because allocateBytes rounds with a bit mask.
constexpr size_t allocationAlignment = 32;

// Memory ------------------------------------------------------------------------------------------

void* allocateBytes(u64 bytes)
{
    // Rounding up to the alignment must not wrap: refuse sizes within one alignment of the top.
    if (bytes == 0 || bytes > std::numeric_limits<size_t>::max() - allocationAlignment)
        return nullptr;
    // aligned_alloc expects a size that is a multiple of the alignment: 100 bytes become 128,
    // while 32 stay 32.
    const size_t rounded = (static_cast<size_t>(bytes) + allocationAlignment - 1) & ~(allocationAlignment - 1);
    return std::aligned_alloc(allocationAlignment, rounded);
}

// Blocks from aligned_alloc go back through plain free, which also accepts null.
void freeBytes(void* p) { std::free(p); }

template <typename T>
T* allocateTyped(u64 count)
{
    // count x size is checked in size_t before multiplying: a product that wraps would hand out
    // a block far smaller than the caller will write into.
    if (count == 0 || count > (std::numeric_limits<size_t>::max() - allocationAlignment) / sizeof(T))
        return nullptr;
    // The elements are uninitialised, and a null from a failed allocation is passed on to the
    // caller.
    return static_cast<T*>(allocateBytes(count * sizeof(T)));
}

template <typename T>
void copyElements(T* dst, const T* src, u64 count)
{
    // memmove permits overlapping ranges. The test keeps it from being called for an empty range,
    // where the pointers may be null, which memmove does not allow even for zero bytes.
    if (count != 0)
        std::memmove(dst, src, static_cast<size_t>(count) * sizeof(T));
}

template <typename T>
void setElements(T* __restrict dst, T value, u64 count)
{
    for (u64 i = 0; i < count; ++i)
        dst[i] = value;
}

template <typename T>
void zeroElements(T* dst, u64 count)
{
    // All-zero bytes mean 0 for the integer types and +0.0 for IEEE floats, so one memset serves
    // every element type.
    if (count != 0)
        std::memset(dst, 0, static_cast<size_t>(count) * sizeof(T));
}

template <typename T>
constexpr MemoryEntries<T> memoryEntries()
{
    // The initialisers are positional and must follow the field order of MemoryEntries.
    // copyElements fills two entries, so both tolerate overlap.
    return { &allocateTyped<T>, &copyElements<T>, &copyElements<T>, &setElements<T>, &zeroElements<T> };
}

// Reductions --------------------------------------------------------------------------------------

// Independent lanes let the compiler keep one vector of partial results per step.
template <typename T>
constexpr u64 lanesFor = 32 / sizeof(T);

// Each lane keeps its own minimum, the lanes are merged, and the tail is taken singly: 19 floats
// make two blocks of 8 and a tail of 3. An empty range gives 0. For floating types a NaN in src[0]
// seeds every lane and stays, as comparisons with it are false; a later NaN is passed over.
template <typename T>
T minimumOf(const T* __restrict src, u64 count)
{
    if (count == 0)
        return T {};
    constexpr u64 lanes = lanesFor<T>;
    T acc[lanes];
    for (u64 j = 0; j < lanes; ++j)
        acc[j] = src[0];
    const u64 blocked = count - count % lanes;
    for (u64 i = 0; i < blocked; i += lanes)
        for (u64 j = 0; j < lanes; ++j)
            acc[j] = src[i + j] < acc[j] ? src[i + j] : acc[j];
    T m = acc[0];
    for (u64 j = 1; j < lanes; ++j)
        m = acc[j] < m ? acc[j] : m;
    for (u64 i = blocked; i < count; ++i)
        m = src[i] < m ? src[i] : m;
    return m;
}

template <typename T>
T maximumOf(const T* __restrict src, u64 count)
{
    if (count == 0)
        return T {};
    constexpr u64 lanes = lanesFor<T>;
    T acc[lanes];
    // Seeding from the data and not from 0 keeps the result right when all values are negative.
    for (u64 j = 0; j < lanes; ++j)
        acc[j] = src[0];
    const u64 blocked = count - count % lanes;
    for (u64 i = 0; i < blocked; i += lanes)
        for (u64 j = 0; j < lanes; ++j)
            acc[j] = src[i + j] > acc[j] ? src[i + j] : acc[j];
    T m = acc[0];
    for (u64 j = 1; j < lanes; ++j)
        m = acc[j] > m ? acc[j] : m;
    for (u64 i = blocked; i < count; ++i)
        m = src[i] > m ? src[i] : m;
    return m;
}

template <typename T>
constexpr ExtremaEntries<T> extremaEntries()
{
    return { &minimumOf<T>, &maximumOf<T> };
}

template <typename T>
void minMaxOf(const T* src, u64 count, T& min, T& max)
{
    // Unlike minimumOf and maximumOf, which return 0 for an empty range, this leaves the caller's
    // min and max as they were.
    if (count == 0)
        return;
    min = minimumOf(src, count);
    max = maximumOf(src, count);
}

// Adds strictly from first to last, so the rounding of a floating sum follows the order of the
// data.
template <typename T>
T sumOf(const T* __restrict src, u64 count)
{
    T s = 0;
    for (u64 i = 0; i < count; ++i)
        s += src[i];
    return s;
}

// Adds in parallel lanes, 8 for float and 4 for double, and joins them at the end. The different
// order of additions means the last bits can differ from sumOf. With fewer elements than lanes,
// the tail loop does all the work.
template <typename T>
T sumFastOf(const T* __restrict src, u64 count)
{
    constexpr u64 lanes = lanesFor<T>;
    T acc[lanes] = {};
    const u64 blocked = count - count % lanes;
    for (u64 i = 0; i < blocked; i += lanes)
        for (u64 j = 0; j < lanes; ++j)
            acc[j] += src[i + j];
    T s = 0;
    for (u64 j = 0; j < lanes; ++j)
        s += acc[j];
    for (u64 i = blocked; i < count; ++i)
        s += src[i];
    return s;
}

template <typename T>
T meanOf(const T* src, u64 count)
{
    // The test avoids 0 / 0, which would make the mean of an empty range NaN.
    return count == 0 ? T(0) : sumOf(src, count) / static_cast<T>(count);
}

template <typename T>
T meanFastOf(const T* src, u64 count)
{
    return count == 0 ? T(0) : sumFastOf(src, count) / static_cast<T>(count);
}

template <typename T>
constexpr SumEntries<T> sumEntries()
{
    return { &sumOf<T>, &sumFastOf<T>, &meanOf<T>, &meanFastOf<T> };
}

// Element-wise helpers ----------------------------------------------------------------------------

template <typename T, typename F>
inline void mapInPlace(T* __restrict data, u64 count, F f)
{
    for (u64 i = 0; i < count; ++i)
        data[i] = f(data[i]);
}

template <typename T, typename F>
inline void mapUnary(T* __restrict dst, const T* __restrict src, u64 count, F f)
{
    for (u64 i = 0; i < count; ++i)
        dst[i] = f(src[i]);
}

template <typename T, typename F>
inline void unary(T* dst, const T* src, u64 count, F f)
{
    // Equal pointers would break the restrict promise of mapUnary, so that case gets its own loop.
    // Only exact equality is detected; a buffer shifted by a few elements must not be passed.
    if (dst == src)
        mapInPlace(dst, count, f);
    else
        mapUnary(dst, src, count, f);
}

// dst = f(dst, other)
template <typename T, typename F>
inline void combineInPlace(T* __restrict dst, const T* __restrict other, u64 count, F f)
{
    for (u64 i = 0; i < count; ++i)
        dst[i] = f(dst[i], other[i]);
}

template <typename T, typename F>
inline void combine(T* __restrict dst, const T* __restrict a, const T* __restrict b, u64 count, F f)
{
    for (u64 i = 0; i < count; ++i)
        dst[i] = f(a[i], b[i]);
}

// dst = f(a, b) with dst allowed to be a, b or both.
template <typename T, typename F>
inline void binary(T* dst, const T* a, const T* b, u64 count, F f)
{
    // In the first case a may equal b, since both are only read. Once dst is one of the sources, a
    // == b means all three are the same buffer. When only b is dst, the lambda swaps its arguments
    // back so that f still gets a's element first, which matters if f does not commute.
    if (dst != a && dst != b)
        combine(dst, a, b, count, f);
    else if (a == b)
        mapInPlace(dst, count, [f](T x) { return f(x, x); });
    else if (dst == a)
        combineInPlace(dst, b, count, f);
    else
        combineInPlace(dst, a, count, [f](T x, T y) { return f(y, x); });
}

// dst = g(dst, a, b) with a or b allowed to be dst.
template <typename T, typename G>
inline void accumulateRestrict(T* __restrict dst, const T* __restrict a, const T* __restrict b, u64 count, G g)
{
    for (u64 i = 0; i < count; ++i)
        dst[i] = g(dst[i], a[i], b[i]);
}

template <typename T, typename G>
inline void accumulate(T* dst, const T* a, const T* b, u64 count, G g)
{
    // Same cases as binary, but g also receives the old dst element, read before it is
    // overwritten. With dst == a, a product sum over d = 3 and b = 4 gives 3 + 3 x 4 = 15.
    if (dst != a && dst != b)
        accumulateRestrict(dst, a, b, count, g);
    else if (a == b)
        mapInPlace(dst, count, [g](T x) { return g(x, x, x); });
    else if (dst == a)
        combineInPlace(dst, b, count, [g](T d, T y) { return g(d, d, y); });
    else
        combineInPlace(dst, a, count, [g](T d, T x) { return g(d, x, d); });
}

// Element-wise float operations -------------------------------------------------------------------

void absKernel(float* dst, const float* src, u64 count)
{
    unary(dst, src, count, [](float x) { return std::fabs(x); });
}
// Thresholds as comparisons so that NaN passes through unchanged.
void negativePartKernel(float* dst, const float* src, u64 count)
{
    // Negative samples keep their sign: -0.5 stays -0.5 and 0.5 becomes 0.
    unary(dst, src, count, [](float x) { return x > 0.0f ? 0.0f : x; });
}
void positivePartKernel(float* dst, const float* src, u64 count)
{
    unary(dst, src, count, [](float x) { return x < 0.0f ? 0.0f : x; });
}
void squareKernel(float* dst, const float* src, u64 count)
{
    unary(dst, src, count, [](float x) { return x * x; });
}
void squareRootKernel(float* dst, const float* src, u64 count)
{
    // A negative input gives NaN; nothing is clamped first.
    unary(dst, src, count, [](float x) { return std::sqrt(x); });
}

void multiplyConstantKernel(float* data, float value, u64 count)
{
    mapInPlace(data, count, [value](float x) { return x * value; });
}

void addConstantKernel(float* data, float value, u64 count)
{
    mapInPlace(data, count, [value](float x) { return x + value; });
}

void addProductConstantKernel(float* dst, const float* src, float value, u64 count)
{
    // With one buffer in both roles each element is scaled by 1 + value: 2 with 0.5 gives 3. The
    // separate branch is needed because combineInPlace promises distinct buffers.
    if (dst == src)
        mapInPlace(dst, count, [value](float d) { return d + d * value; });
    else
        combineInPlace(dst, src, count, [value](float d, float x) { return d + x * value; });
}

void multiplyKernel(float* dst, const float* a, const float* b, u64 count)
{
    binary(dst, a, b, count, [](float x, float y) { return x * y; });
}

void addProductKernel(float* dst, const float* a, const float* b, u64 count)
{
    accumulate(dst, a, b, count, [](float d, float x, float y) { return d + x * y; });
}

// Additions ---------------------------------------------------------------------------------------

// The 16-bit sums saturate: wrapping would turn a loud sum into a full-scale click.
inline int16_t saturatingAdd(int16_t x, int16_t y)
{
    // The sum is formed in 32 bits, where it cannot overflow: 30000 + 10000 = 40000 is then held
    // at 32767, and -32768 twice at -32768.
    int32_t s = int32_t(x) + int32_t(y);
    s = s > 32767 ? 32767 : s;
    s = s < -32768 ? -32768 : s;
    return static_cast<int16_t>(s);
}

void addInPlaceInt16Kernel(int16_t* dst, const int16_t* src, u64 count)
{
    if (dst == src)
        mapInPlace(dst, count, [](int16_t x) { return saturatingAdd(x, x); });
    else
        combineInPlace(dst, src, count, [](int16_t x, int16_t y) { return saturatingAdd(x, y); });
}

void addInt16Kernel(int16_t* dst, const int16_t* a, const int16_t* b, u64 count)
{
    binary(dst, a, b, count, [](int16_t x, int16_t y) { return saturatingAdd(x, y); });
}

template <typename T>
void addInPlaceKernel(T* dst, const T* src, u64 count)
{
    // Adding a buffer to itself doubles it, in a loop of its own for the same restrict reason.
    if (dst == src)
        mapInPlace(dst, count, [](T x) { return x + x; });
    else
        combineInPlace(dst, src, count, [](T x, T y) { return x + y; });
}

template <typename T>
void addKernel(T* dst, const T* a, const T* b, u64 count)
{
    binary(dst, a, b, count, [](T x, T y) { return x + y; });
}

// Reversal, byte swaps, shifts --------------------------------------------------------------------

template <typename T>
void reverseKernel(T* __restrict data, u64 count)
{
    // Elements swap from both ends inwards. With 5 elements, 0 trades with 4 and 1 with 3, and the
    // middle one stays; a count of 0 or 1 gives no swaps.
    const u64 half = count / 2;
    for (u64 i = 0; i < half; ++i)
    {
        const T t = data[i];
        data[i] = data[count - 1 - i];
        data[count - 1 - i] = t;
    }
}

void reverseFloatKernel(float* data, u64 count)
{
    // Serves any 32-bit element: moved as bit patterns, never as float values.
    reverseKernel(reinterpret_cast<uint32_t*>(data), count);
}

void reverseDoubleKernel(double* data, u64 count) { reverseKernel(reinterpret_cast<uint64_t*>(data), count); }

void swapBytes16Kernel(uint16_t* data, u64 count)
{
    // x is promoted to int before shifting, so the cast is what drops the high bits: 0x1234
    // becomes 0x123412 and then 0x3412.
    mapInPlace(data, count, [](uint16_t x) { return static_cast<uint16_t>((x >> 8) | (x << 8)); });
}

void swapBytes24Kernel(uint8_t* __restrict data, u64 count)
{
    // count is in samples, so the buffer holds 3 x count bytes. The middle byte of each sample is
    // already in place.
    for (u64 i = 0; i < count; ++i)
    {
        const uint8_t t = data[3 * i];
        data[3 * i] = data[3 * i + 2];
        data[3 * i + 2] = t;
    }
}

void swapBytes32Kernel(uint32_t* data, u64 count)
{
    mapInPlace(data, count, [](uint32_t x) { return __builtin_bswap32(x); });
}

void swapBytes64Kernel(uint64_t* data, u64 count)
{
    mapInPlace(data, count, [](uint64_t x) { return __builtin_bswap64(x); });
}

template <typename T>
void shiftLeftKernel(T* data, int shift, u64 count)
{
    constexpr int bits = int(sizeof(T) * 8);
    using U = std::make_unsigned_t<T>;
    // A zero or negative shift leaves the data alone; it does not shift the other way.
    if (shift <= 0)
        return;
    // Shifting by the full width or more is not defined for every type here, so the result, all
    // bits gone, is written directly.
    if (shift >= bits)
    {
        zeroElements(data, count);
        return;
    }
    // Shift the unsigned pattern: left shifts of negative values stay well defined.
    mapInPlace(data, count, [shift](T x) { return static_cast<T>(static_cast<U>(static_cast<U>(x) << shift)); });
}

template <typename T>
void shiftRightKernel(T* data, int shift, u64 count)
{
    constexpr int bits = int(sizeof(T) * 8);
    if (shift <= 0)
        return;
    if (shift >= bits)
    {
        // Shifting a signed value right repeats its sign bit, so a shift past the width ends at -1
        // for negative values and 0 for the rest.
        if constexpr (std::is_signed_v<T>)
            mapInPlace(data, count, [](T x) { return static_cast<T>(x < 0 ? -1 : 0); });
        else
            zeroElements(data, count);
        return;
    }
    // Signed values round towards minus infinity: -5 >> 1 is -3, not the -2 that dividing gives.
    // Unsigned values are filled with zeros.
    mapInPlace(data, count, [shift](T x) { return static_cast<T>(x >> shift); });
}

// Conversions -------------------------------------------------------------------------------------

// Clamp helpers written so that NaN lands on the low bound (a defined integer, never UB).
template <typename T>
inline T clampLowHigh(T v, T low, T high)
{
    // The sense of the tests matters: NaN >= low is false and so selects low. Written as v < low ?
    // low : v, it would let NaN through to the integer cast.
    v = v >= low ? v : low;
    v = v <= high ? v : high;
    return v;
}

void floatToInt16Kernel(int16_t* __restrict dst, const float* __restrict src, u64 count)
{
    // 1.0 maps to 32767 and -1.0 to -32767; -32768 needs an input below -1. The cast cuts towards
    // zero, so 0.5, scaled to 16383.5, becomes 16383.
    for (u64 i = 0; i < count; ++i)
        dst[i] = static_cast<int16_t>(static_cast<int32_t>(clampLowHigh(src[i] * 32767.0f, -32768.0f, 32767.0f)));
}

void int16ToFloatKernel(float* __restrict dst, const int16_t* __restrict src, u64 count)
{
    // The divisor is 32768, against a factor of 32767 in floatToInt16Kernel, so a round trip is
    // not exact: 32767 comes back as 32766.
    for (u64 i = 0; i < count; ++i)
        dst[i] = static_cast<float>(src[i]) * (1.0f / 32768.0f);
}

// 1.0 scales to 2147483648, one above the largest int32_t, and is held at 2147483647; -1.0 fits
// exactly.
void floatToInt32Kernel(int32_t* __restrict dst, const float* __restrict src, u64 count)
{
    // In double: 2^31 - 1 is not representable as a float.
    for (u64 i = 0; i < count; ++i)
        dst[i] =
            static_cast<int32_t>(clampLowHigh(static_cast<double>(src[i]) * 2147483648.0, -2147483648.0, 2147483647.0));
}

void int32ToFloatKernel(float* __restrict dst, const int32_t* __restrict src, u64 count)
{
    // A float carries 24 significant bits, so large values are rounded: 2147483647 becomes exactly
    // 1.0.
    for (u64 i = 0; i < count; ++i)
        dst[i] = static_cast<float>(src[i]) * (1.0f / 2147483648.0f);
}

void floatToDoubleKernel(double* __restrict dst, const float* __restrict src, u64 count)
{
    for (u64 i = 0; i < count; ++i)
        dst[i] = static_cast<double>(src[i]);
}

void doubleToFloatKernel(float* __restrict dst, const double* __restrict src, u64 count)
{
    // A double beyond the float range has no defined conversion, so it is limited first, and
    // infinity becomes the largest float. NaN fails both comparisons and stays NaN.
    constexpr double top = std::numeric_limits<float>::max();
    for (u64 i = 0; i < count; ++i)
    {
        double v = src[i];
        v = v > top ? top : v;
        v = v < -top ? -top : v;
        dst[i] = static_cast<float>(v);
    }
}

void uint8ToFloatKernel(float* __restrict dst, const uint8_t* __restrict src, u64 count)
{
    // Unsigned 8-bit audio is centred on 128: 0 gives -1.0, 128 gives 0 and 255 gives 0.9921875.
    for (u64 i = 0; i < count; ++i)
        dst[i] = (static_cast<float>(src[i]) - 128.0f) * (1.0f / 128.0f);
}

inline int32_t read24(const uint8_t* p)
{
    // The bytes are stored lowest first, and assembling them by shifts works on any host byte
    // order and at any address.
    const uint32_t u = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    // Moving the sample to the top puts its sign in bit 31, and shifting back repeats it: bytes FF
    // FF FF become 0xFFFFFF00, then -1.
    return static_cast<int32_t>(u << 8) >> 8; // sign-extend bit 23
}

inline void write24(uint8_t* p, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
}

void int24ToFloatKernel(float* __restrict dst, const uint8_t* __restrict src, u64 count)
{
    // Every 24-bit integer fits a float exactly, so no precision is lost; -8388608 gives -1.0.
    for (u64 i = 0; i < count; ++i)
        dst[i] = static_cast<float>(read24(src + 3 * i)) * (1.0f / 8388608.0f);
}

void floatTo24BitKernel(uint8_t* __restrict dst, const float* __restrict src, u64 count)
{
    for (u64 i = 0; i < count; ++i)
    {
        const double v = static_cast<double>(src[i]) * 8388608.0;
        // Halves away from zero; exact in double for every float of this range.
        const double r = std::trunc(v + (v < 0.0 ? -0.5 : 0.5));
        // Limiting comes after rounding, so a value rounded up past the top is still caught: 1.0
        // scales to 8388608 and is stored as 8388607. NaN ends at -8388608.
        write24(dst + 3 * i, static_cast<int32_t>(clampLowHigh(r, -8388608.0, 8388607.0)));
    }
}

void int24ToInt32Kernel(int32_t* __restrict dst, const uint8_t* __restrict src, u64 count)
{
    // The sample keeps its numeric value and is not scaled to the 32-bit range: the largest result
    // is 8388607.
    for (u64 i = 0; i < count; ++i)
        dst[i] = read24(src + 3 * i);
}

void int32To24BitKernel(uint8_t* __restrict dst, const int32_t* __restrict src, u64 count)
{
    for (u64 i = 0; i < count; ++i)
        write24(dst + 3 * i, static_cast<int32_t>(clampLowHigh<int64_t>(int64_t(src[i]) * 128, -8388608, 8388607)));
}

// Channel operations ------------------------------------------------------------------------------

// The scale is selected, then applied once: a select of constants vectorises, two products do not.
inline float int16ToFloatAsymmetric(float x) { return x * (x < 0.0f ? (1.0f / 32768.0f) : (1.0f / 32767.0f)); }

inline int16_t floatToInt16Asymmetric(float x)
{
    // A separate scale for each sign lets both ends reach full scale: 1.0 gives 32767 and -1.0
    // gives -32768. The cast below then truncates.
    const float v = x * (x < 0.0f ? 32768.0f : 32767.0f);
    return static_cast<int16_t>(static_cast<int32_t>(clampLowHigh(v, -32768.0f, 32767.0f)));
}

inline int16_t floatToInt16Nearest(float x)
{
    // Clamp first, then round to nearest with ties to even by the 1.5 x 2^23 trick: every value
    // of the clamped range has an exact integer neighbour there.
    const float v = clampLowHigh(x * 32768.0f, -32768.0f, 32767.0f);
    // After the addition the float spacing is exactly 1, so the sum itself rounds: 2.5 comes back
    // as 2 and 3.5 as 4. This relies on the default rounding mode and on the compiler not
    // cancelling the two constants, as fast-math options would allow.
    const float r = (v + 12582912.0f) - 12582912.0f;
    return static_cast<int16_t>(static_cast<int32_t>(r));
}

// Counts the entries before the first null pointer, so a list passed here must end with one or the
// loop reads past it.
template <typename P>
int countList(P const* list)
{
    int n = 0;
    while (list[n] != nullptr)
        ++n;
    return n;
}

// srcChannels needs numChannels valid entries but no closing null, unlike the lists of the 16-bit
// kernels below.
void interleaveFloatKernel(float* __restrict dst, const float* const* srcChannels, int numChannels, u64 numFrames)
{
    if (numChannels <= 0)
        return;
    const u64 c = u64(numChannels);
    // Stereo is written in one pass through dst. Other counts take one pass per channel, each
    // writing every c-th element from its own offset.
    if (c == 2)
    {
        const float* __restrict l = srcChannels[0];
        const float* __restrict r = srcChannels[1];
        for (u64 f = 0; f < numFrames; ++f)
        {
            dst[2 * f] = l[f];
            dst[2 * f + 1] = r[f];
        }
        return;
    }
    for (u64 ch = 0; ch < c; ++ch)
    {
        const float* __restrict s = srcChannels[ch];
        for (u64 f = 0; f < numFrames; ++f)
            dst[f * c + ch] = s[f];
    }
}

void deinterleaveFloatKernel(float* const* dstChannels, const float* __restrict src, int numChannels, u64 numFrames)
{
    if (numChannels <= 0)
        return;
    const u64 c = u64(numChannels);
    // The same split as in interleaveFloatKernel: one pass for stereo, otherwise one strided pass
    // per channel.
    if (c == 2)
    {
        float* __restrict l = dstChannels[0];
        float* __restrict r = dstChannels[1];
        for (u64 f = 0; f < numFrames; ++f)
        {
            l[f] = src[2 * f];
            r[f] = src[2 * f + 1];
        }
        return;
    }
    for (u64 ch = 0; ch < c; ++ch)
    {
        float* __restrict d = dstChannels[ch];
        for (u64 f = 0; f < numFrames; ++f)
            d[f] = src[f * c + ch];
    }
}

void interleaveInt16ToFloatKernel(float* __restrict dst, const int16_t* const* srcChannels, int numChannels,
                                  u64 numFrames)
{
    // A list shorter than numChannels leaves dst untouched; no partial result is written.
    if (numChannels <= 0 || countList(srcChannels) < numChannels)
        return;
    const u64 c = u64(numChannels);
    for (u64 ch = 0; ch < c; ++ch)
    {
        const int16_t* __restrict s = srcChannels[ch];
        for (u64 f = 0; f < numFrames; ++f)
            dst[f * c + ch] = static_cast<float>(s[f]) * (1.0f / 32768.0f);
    }
}

template <typename Dst, typename Src, typename Convert>
inline void convertRange(Dst* __restrict out, const Src* __restrict in, u64 count, Convert convert)
{
    for (u64 i = 0; i < count; ++i)
        out[i] = convert(in[i]);
}

// Shared distribution of an interleaved source of S channels over D destinations.
template <typename Dst, typename Src, typename Convert, typename Average>
void distribute(Dst* const* dstChannels, const Src* __restrict src, int numSrcChannels, u64 numFrames, Convert convert,
                Average average)
{
    // The number of destinations comes from the null-terminated list, not from an argument. A mono
    // source goes to all of them and stereo into one is averaged. Otherwise each source channel
    // gets its own destination: with S = 2 and D = 4, destinations 2 and 3 repeat channel 1, while
    // S = 3 and D = 2 writes nothing.
    const int d = countList(dstChannels);
    const int s = numSrcChannels;
    if (d == 0 || s <= 0)
        return;
    if (s == 1)
    {
        for (int ch = 0; ch < d; ++ch)
            convertRange(dstChannels[ch], src, numFrames, convert);
        return;
    }
    if (d == 1 && s == 2)
    {
        Dst* __restrict out = dstChannels[0];
        for (u64 f = 0; f < numFrames; ++f)
            out[f] = average(src[2 * f], src[2 * f + 1]);
        return;
    }
    if (d < s)
        return; // not enough destinations for the source's channels
    const u64 stride = u64(s);
    for (int ch = 0; ch < s; ++ch)
    {
        Dst* __restrict out = dstChannels[ch];
        const Src* __restrict in = src + ch;
        for (u64 f = 0; f < numFrames; ++f)
            out[f] = convert(in[f * stride]);
    }
    // Must follow the loop above, because it copies the converted samples of the last source
    // channel.
    for (int ch = s; ch < d; ++ch)
        copyElements(dstChannels[ch], dstChannels[s - 1], numFrames);
}

void deinterleaveInt16ToFloatKernel(float* const* dstChannels, const int16_t* src, int numSrcChannels, u64 numFrames)
{
    distribute(
        dstChannels, src, numSrcChannels, numFrames,
        [](int16_t x) { return int16ToFloatAsymmetric(static_cast<float>(x)); },
        [](int16_t l, int16_t r) {
            // The sum is taken in float, so two full-scale samples cannot overflow, and the scale
            // is chosen by the sign of the average: 32767 on both sides gives about 1.0.
            return int16ToFloatAsymmetric((static_cast<float>(l) + static_cast<float>(r)) * 0.5f);
        });
}

void deinterleaveFloatToInt16Kernel(int16_t* const* dstChannels, const float* src, int numSrcChannels, u64 numFrames)
{
    // Averaging precedes the limiting, so channels of 1.5 and 0.25 give 0.875 and not the mean of
    // a clipped pair.
    distribute(
        dstChannels, src, numSrcChannels, numFrames, [](float x) { return floatToInt16Nearest(x); },
        [](float l, float r) { return floatToInt16Nearest((l + r) * 0.5f); });
}

void interleaveFloatToInt16Kernel(int16_t* __restrict dst, const float* const* srcChannels, int numChannels,
                                  u64 numFrames)
{
    if (numChannels <= 0 || countList(srcChannels) < numChannels)
        return;
    const u64 c = u64(numChannels);
    if (c == 1)
    {
        // Truncates, unlike the deinterleaving kernel above, which rounds: 0.5 gives 16383 here
        // and 16384 there.
        convertRange(dst, srcChannels[0], numFrames, [](float x) { return floatToInt16Asymmetric(x); });
        return;
    }
    for (u64 ch = 0; ch < c; ++ch)
    {
        const float* __restrict s = srcChannels[ch];
        for (u64 f = 0; f < numFrames; ++f)
            dst[f * c + ch] = floatToInt16Asymmetric(s[f]);
    }
}

void preventDenormalsKernel(float* __restrict buffer, int numChannels, u64 numFrames)
{
    // Large enough to lift silence out of the denormal range, which begins near 1.2e-38, and small
    // enough to vanish when added to a sample above roughly 1e-12.
    constexpr float offset = 1e-20f;
    // A negative channel count is treated as 0, so nothing is touched.
    const u64 total = u64(numChannels > 0 ? numChannels : 0) * numFrames;
    // Alternating signs keep the offsets from adding up to a constant bias, apart from an odd last
    // sample. The pattern starts anew with + on each call.
    if (numChannels == 1)
    {
        // The sign flips after every sample: +, -, +, ...
        const u64 pairs = total / 2;
        for (u64 k = 0; k < pairs; ++k)
        {
            buffer[2 * k] += offset;
            buffer[2 * k + 1] -= offset;
        }
        if (total % 2 != 0)
            buffer[total - 1] += offset;
        return;
    }
    // Pairs share one offset and the sign flips after every pair: +, +, -, -, ...
    const u64 quads = total / 4;
    // For stereo a pair is one frame, so left and right get the same sign and it flips from frame
    // to frame.
    for (u64 k = 0; k < quads; ++k)
    {
        buffer[4 * k] += offset;
        buffer[4 * k + 1] += offset;
        buffer[4 * k + 2] -= offset;
        buffer[4 * k + 3] -= offset;
    }
    // The blocks end at a multiple of four, so i % 4 continues the pattern: with 6 samples, 4 and
    // 5 both get +.
    for (u64 i = 4 * quads; i < total; ++i)
        buffer[i] += (i % 4) < 2 ? offset : -offset;
}
} // namespace

void installGenericBackend()
{
    // These are plain stores without a lock, so no other thread may be calling through the table
    // while they run. A repeated call writes the same addresses again.
    VectorOpsTable& t = detail::table;
    t.allocate = &allocateBytes;
    t.free = &freeBytes;

    t.memoryInt8 = memoryEntries<int8_t>();
    t.memoryUint8 = memoryEntries<uint8_t>();
    t.memoryInt16 = memoryEntries<int16_t>();
    t.memoryUint16 = memoryEntries<uint16_t>();
    t.memoryInt32 = memoryEntries<int32_t>();
    t.memoryUint32 = memoryEntries<uint32_t>();
    t.memoryInt64 = memoryEntries<int64_t>();
    t.memoryUint64 = memoryEntries<uint64_t>();
    t.memoryFloat = memoryEntries<float>();
    t.memoryDouble = memoryEntries<double>();

    t.extremaInt16 = extremaEntries<int16_t>();
    t.extremaUint16 = extremaEntries<uint16_t>();
    t.extremaInt32 = extremaEntries<int32_t>();
    t.extremaUint32 = extremaEntries<uint32_t>();
    t.extremaFloat = extremaEntries<float>();
    t.extremaDouble = extremaEntries<double>();

    t.minMaxUint8 = { &minMaxOf<uint8_t> };
    t.minMaxInt16 = { &minMaxOf<int16_t> };
    t.minMaxUint16 = { &minMaxOf<uint16_t> };
    t.minMaxInt32 = { &minMaxOf<int32_t> };
    t.minMaxUint32 = { &minMaxOf<uint32_t> };
    t.minMaxFloat = { &minMaxOf<float> };
    t.minMaxDouble = { &minMaxOf<double> };

    t.sumsFloat = sumEntries<float>();
    t.sumsDouble = sumEntries<double>();

    t.abs = &absKernel;
    t.negativePart = &negativePartKernel;
    t.positivePart = &positivePartKernel;
    t.square = &squareKernel;
    t.squareRoot = &squareRootKernel;
    t.multiplyConstant = &multiplyConstantKernel;
    t.addConstant = &addConstantKernel;
    t.addProductConstant = &addProductConstantKernel;
    t.multiply = &multiplyKernel;
    t.addProduct = &addProductKernel;

    t.addInPlaceInt16 = &addInPlaceInt16Kernel;
    t.addInt16 = &addInt16Kernel;
    t.addInPlaceFloat = &addInPlaceKernel<float>;
    t.addFloat = &addKernel<float>;
    t.addInPlaceDouble = &addInPlaceKernel<double>;
    t.addDouble = &addKernel<double>;

    t.reverseUint8 = &reverseKernel<uint8_t>;
    t.reverseUint16 = &reverseKernel<uint16_t>;
    t.reverseFloat = &reverseFloatKernel;
    t.reverseDouble = &reverseDoubleKernel;

    t.swapBytes16 = &swapBytes16Kernel;
    t.swapBytes24 = &swapBytes24Kernel;
    t.swapBytes32 = &swapBytes32Kernel;
    t.swapBytes64 = &swapBytes64Kernel;

    // The element type decides how right shifts fill: the signed entries repeat the sign bit, the
    // unsigned ones bring in zeros.
    t.shiftLeftUint8 = &shiftLeftKernel<uint8_t>;
    t.shiftRightUint8 = &shiftRightKernel<uint8_t>;
    t.shiftLeftInt16 = &shiftLeftKernel<int16_t>;
    t.shiftRightInt16 = &shiftRightKernel<int16_t>;
    t.shiftLeftUint16 = &shiftLeftKernel<uint16_t>;
    t.shiftRightUint16 = &shiftRightKernel<uint16_t>;
    t.shiftLeftInt32 = &shiftLeftKernel<int32_t>;
    t.shiftRightInt32 = &shiftRightKernel<int32_t>;

    t.convertFloatToInt16 = &floatToInt16Kernel;
    t.convertInt16ToFloat = &int16ToFloatKernel;
    t.convertFloatToInt32 = &floatToInt32Kernel;
    t.convertInt32ToFloat = &int32ToFloatKernel;
    t.convertFloatToDouble = &floatToDoubleKernel;
    t.convertDoubleToFloat = &doubleToFloatKernel;
    t.convertUint8ToFloat = &uint8ToFloatKernel;
    t.convert24BitToFloat = &int24ToFloatKernel;
    t.convertFloatTo24Bit = &floatTo24BitKernel;
    t.convert24BitToInt32 = &int24ToInt32Kernel;
    t.convertInt32To24Bit = &int32To24BitKernel;

    t.interleaveFloat = &interleaveFloatKernel;
    t.deinterleaveFloat = &deinterleaveFloatKernel;
    t.interleaveInt16ToFloat = &interleaveInt16ToFloatKernel;
    // Not interchangeable with convertInt16ToFloat, even for one channel: 32767 gives about 1.0
    // here but 0.99997 there, as the positive scales differ.
    t.deinterleaveInt16ToFloat = &deinterleaveInt16ToFloatKernel;
    t.interleaveFloatToInt16 = &interleaveFloatToInt16Kernel;
    t.deinterleaveFloatToInt16 = &deinterleaveFloatToInt16Kernel;
    t.preventDenormals = &preventDenormalsKernel;
}
} // namespace qdp
