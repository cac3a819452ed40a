#pragma once

#include <cstdint>
#include <type_traits>

namespace qdp
{
/** The five memory entries of one element type. */
template <typename T>
struct MemoryEntries
{
    T* (*allocate)(uint64_t count);
    void (*copy)(T* dst, const T* src, uint64_t count);
    void (*move)(T* dst, const T* src, uint64_t count);
    void (*set)(T* dst, T value, uint64_t count);
    void (*zero)(T* dst, uint64_t count);
};

/** Smallest and largest element; both need count >= 1 (count 0 gives 0 and reads nothing). */
template <typename T>
struct ExtremaEntries
{
    T (*minimum)(const T* src, uint64_t count);
    T (*maximum)(const T* src, uint64_t count);
};

template <typename T>
struct MinMaxEntry
{
    void (*minMax)(const T* src, uint64_t count, T& min, T& max);
};

template <typename T>
struct SumEntries
{
    T (*sum)(const T* src, uint64_t count);
    T (*sumFast)(const T* src, uint64_t count);
    T (*mean)(const T* src, uint64_t count);
    T (*meanFast)(const T* src, uint64_t count);
};

/** One function pointer per operation, filled once by a backend at start-up and read without
    locks afterwards. Channel lists (the 16-bit conversion family) end with a null entry. */
struct VectorOpsTable
{
    void* (*allocate)(uint64_t bytes);
    void (*free)(void* p);

    MemoryEntries<int8_t> memoryInt8;
    MemoryEntries<uint8_t> memoryUint8;
    MemoryEntries<int16_t> memoryInt16;
    MemoryEntries<uint16_t> memoryUint16;
    MemoryEntries<int32_t> memoryInt32;
    MemoryEntries<uint32_t> memoryUint32;
    MemoryEntries<int64_t> memoryInt64;
    MemoryEntries<uint64_t> memoryUint64;
    MemoryEntries<float> memoryFloat;
    MemoryEntries<double> memoryDouble;

    ExtremaEntries<int16_t> extremaInt16;
    ExtremaEntries<uint16_t> extremaUint16;
    ExtremaEntries<int32_t> extremaInt32;
    ExtremaEntries<uint32_t> extremaUint32;
    ExtremaEntries<float> extremaFloat;
    ExtremaEntries<double> extremaDouble;

    MinMaxEntry<uint8_t> minMaxUint8;
    MinMaxEntry<int16_t> minMaxInt16;
    MinMaxEntry<uint16_t> minMaxUint16;
    MinMaxEntry<int32_t> minMaxInt32;
    MinMaxEntry<uint32_t> minMaxUint32;
    MinMaxEntry<float> minMaxFloat;
    MinMaxEntry<double> minMaxDouble;

    SumEntries<float> sumsFloat;
    SumEntries<double> sumsDouble;

    void (*abs)(float* dst, const float* src, uint64_t count);
    void (*negativePart)(float* dst, const float* src, uint64_t count);
    void (*positivePart)(float* dst, const float* src, uint64_t count);
    void (*square)(float* dst, const float* src, uint64_t count);
    void (*squareRoot)(float* dst, const float* src, uint64_t count);
    void (*multiplyConstant)(float* data, float value, uint64_t count);
    void (*addConstant)(float* data, float value, uint64_t count);
    void (*addProductConstant)(float* dst, const float* src, float value, uint64_t count);
    void (*multiply)(float* dst, const float* a, const float* b, uint64_t count);
    void (*addProduct)(float* dst, const float* a, const float* b, uint64_t count);

    void (*addInPlaceInt16)(int16_t* dst, const int16_t* src, uint64_t count);
    void (*addInt16)(int16_t* dst, const int16_t* a, const int16_t* b, uint64_t count);
    void (*addInPlaceFloat)(float* dst, const float* src, uint64_t count);
    void (*addFloat)(float* dst, const float* a, const float* b, uint64_t count);
    void (*addInPlaceDouble)(double* dst, const double* src, uint64_t count);
    void (*addDouble)(double* dst, const double* a, const double* b, uint64_t count);

    void (*reverseUint8)(uint8_t* data, uint64_t count);
    void (*reverseUint16)(uint16_t* data, uint64_t count);
    void (*reverseFloat)(float* data, uint64_t count);
    void (*reverseDouble)(double* data, uint64_t count);

    void (*swapBytes16)(uint16_t* data, uint64_t count);
    void (*swapBytes24)(uint8_t* data, uint64_t count);
    void (*swapBytes32)(uint32_t* data, uint64_t count);
    void (*swapBytes64)(uint64_t* data, uint64_t count);

    void (*shiftLeftUint8)(uint8_t* data, int shift, uint64_t count);
    void (*shiftRightUint8)(uint8_t* data, int shift, uint64_t count);
    void (*shiftLeftInt16)(int16_t* data, int shift, uint64_t count);
    void (*shiftRightInt16)(int16_t* data, int shift, uint64_t count);
    void (*shiftLeftUint16)(uint16_t* data, int shift, uint64_t count);
    void (*shiftRightUint16)(uint16_t* data, int shift, uint64_t count);
    void (*shiftLeftInt32)(int32_t* data, int shift, uint64_t count);
    void (*shiftRightInt32)(int32_t* data, int shift, uint64_t count);

    void (*convertFloatToInt16)(int16_t* dst, const float* src, uint64_t count);
    void (*convertInt16ToFloat)(float* dst, const int16_t* src, uint64_t count);
    void (*convertFloatToInt32)(int32_t* dst, const float* src, uint64_t count);
    void (*convertInt32ToFloat)(float* dst, const int32_t* src, uint64_t count);
    void (*convertFloatToDouble)(double* dst, const float* src, uint64_t count);
    void (*convertDoubleToFloat)(float* dst, const double* src, uint64_t count);
    void (*convertUint8ToFloat)(float* dst, const uint8_t* src, uint64_t count);
    void (*convert24BitToFloat)(float* dst, const uint8_t* src, uint64_t count);
    void (*convertFloatTo24Bit)(uint8_t* dst, const float* src, uint64_t count);
    void (*convert24BitToInt32)(int32_t* dst, const uint8_t* src, uint64_t count);
    void (*convertInt32To24Bit)(uint8_t* dst, const int32_t* src, uint64_t count);

    void (*interleaveFloat)(float* dst, const float* const* srcChannels, int numChannels, uint64_t numFrames);
    void (*deinterleaveFloat)(float* const* dstChannels, const float* src, int numChannels, uint64_t numFrames);
    void (*interleaveInt16ToFloat)(float* dst, const int16_t* const* srcChannels, int numChannels, uint64_t numFrames);
    void (*deinterleaveInt16ToFloat)(float* const* dstChannels, const int16_t* src, int numSrcChannels,
                                     uint64_t numFrames);
    void (*interleaveFloatToInt16)(int16_t* dst, const float* const* srcChannels, int numChannels, uint64_t numFrames);
    void (*deinterleaveFloatToInt16)(int16_t* const* dstChannels, const float* src, int numSrcChannels,
                                     uint64_t numFrames);
    void (*preventDenormals)(float* buffer, int numChannels, uint64_t numFrames);
};

static_assert(sizeof(VectorOpsTable) == 129 * sizeof(void*), "one pointer per operation");

namespace detail
{
/** The process-wide table. Until a backend is installed (qdp::initialise) every entry reports
    that the call came before qdp::initialise and aborts: a loud failure, never a call through a
    null entry. */
extern VectorOpsTable table;
/** The table as it is before qdp::initialise. */
VectorOpsTable notInitialisedTable() noexcept;

template <typename>
inline constexpr bool alwaysFalse = false;

template <typename T>
constexpr auto& memoryOf() noexcept
{
    if constexpr (std::is_same_v<T, int8_t>)
        return table.memoryInt8;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return table.memoryUint8;
    else if constexpr (std::is_same_v<T, int16_t>)
        return table.memoryInt16;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return table.memoryUint16;
    else if constexpr (std::is_same_v<T, int32_t>)
        return table.memoryInt32;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return table.memoryUint32;
    else if constexpr (std::is_same_v<T, int64_t>)
        return table.memoryInt64;
    else if constexpr (std::is_same_v<T, uint64_t>)
        return table.memoryUint64;
    else if constexpr (std::is_same_v<T, float>)
        return table.memoryFloat;
    else if constexpr (std::is_same_v<T, double>)
        return table.memoryDouble;
    else
        static_assert(alwaysFalse<T>, "no memory entries for this element type");
}

template <typename T>
constexpr auto& extremaOf() noexcept
{
    if constexpr (std::is_same_v<T, int16_t>)
        return table.extremaInt16;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return table.extremaUint16;
    else if constexpr (std::is_same_v<T, int32_t>)
        return table.extremaInt32;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return table.extremaUint32;
    else if constexpr (std::is_same_v<T, float>)
        return table.extremaFloat;
    else if constexpr (std::is_same_v<T, double>)
        return table.extremaDouble;
    else
        static_assert(alwaysFalse<T>, "no minimum/maximum for this element type");
}

template <typename T>
constexpr auto& minMaxOf() noexcept
{
    if constexpr (std::is_same_v<T, uint8_t>)
        return table.minMaxUint8;
    else if constexpr (std::is_same_v<T, int16_t>)
        return table.minMaxInt16;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return table.minMaxUint16;
    else if constexpr (std::is_same_v<T, int32_t>)
        return table.minMaxInt32;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return table.minMaxUint32;
    else if constexpr (std::is_same_v<T, float>)
        return table.minMaxFloat;
    else if constexpr (std::is_same_v<T, double>)
        return table.minMaxDouble;
    else
        static_assert(alwaysFalse<T>, "no minMax for this element type");
}

template <typename T>
constexpr auto& sumsOf() noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return table.sumsFloat;
    else if constexpr (std::is_same_v<T, double>)
        return table.sumsDouble;
    else
        static_assert(alwaysFalse<T>, "sums exist for float and double only");
}

template <typename T>
constexpr void requireFloat() noexcept
{
    static_assert(std::is_same_v<T, float>, "this operation exists for float only");
}
} // namespace detail

// Memory ------------------------------------------------------------------------------------------

/** Raw block of bytes (null for 0 bytes or when the allocator fails); release with qdp::free. */
inline void* allocate(uint64_t bytes) { return detail::table.allocate(bytes); }
/** Releases a block from either allocate; null is ignored. */
inline void free(void* p) { detail::table.free(p); }

/** count elements (null for 0, on failure, or when count x size does not fit in size_t). */
template <typename T>
inline T* allocate(uint64_t count)
{
    return detail::memoryOf<T>().allocate(count);
}
/** Copies count elements; on the plain-code backend the ranges may overlap. */
template <typename T>
inline void copy(T* dst, const T* src, uint64_t count)
{
    detail::memoryOf<T>().copy(dst, src, count);
}
/** Copies count elements between ranges that may overlap. */
template <typename T>
inline void move(T* dst, const T* src, uint64_t count)
{
    detail::memoryOf<T>().move(dst, src, count);
}
template <typename T>
inline void set(T* dst, T value, uint64_t count)
{
    detail::memoryOf<T>().set(dst, value, count);
}
template <typename T>
inline void zero(T* dst, uint64_t count)
{
    detail::memoryOf<T>().zero(dst, count);
}

// Reductions --------------------------------------------------------------------------------------

template <typename T>
inline T minimum(const T* src, uint64_t count)
{
    return detail::extremaOf<T>().minimum(src, count);
}
template <typename T>
inline T maximum(const T* src, uint64_t count)
{
    return detail::extremaOf<T>().maximum(src, count);
}
template <typename T>
inline void minMax(const T* src, uint64_t count, T& min, T& max)
{
    detail::minMaxOf<T>().minMax(src, count, min, max);
}
/** Front-to-back sum in the element's precision; 0 for count 0. */
template <typename T>
inline T sum(const T* src, uint64_t count)
{
    return detail::sumsOf<T>().sum(src, count);
}
/** Sum in several interleaved partial sums (rounding differs slightly from sum). */
template <typename T>
inline T sumFast(const T* src, uint64_t count)
{
    return detail::sumsOf<T>().sumFast(src, count);
}
/** sum / count; 0 for count 0. */
template <typename T>
inline T mean(const T* src, uint64_t count)
{
    return detail::sumsOf<T>().mean(src, count);
}
template <typename T>
inline T meanFast(const T* src, uint64_t count)
{
    return detail::sumsOf<T>().meanFast(src, count);
}

// Element-wise float operations (dst may equal a source; other overlaps are not allowed) ---------

template <typename T>
inline void abs(T* dst, const T* src, uint64_t count)
{
    detail::requireFloat<T>();
    detail::table.abs(dst, src, count);
}
/** dst = min(src, 0). */
template <typename T>
inline void negativePart(T* dst, const T* src, uint64_t count)
{
    detail::requireFloat<T>();
    detail::table.negativePart(dst, src, count);
}
/** dst = max(src, 0). */
template <typename T>
inline void positivePart(T* dst, const T* src, uint64_t count)
{
    detail::requireFloat<T>();
    detail::table.positivePart(dst, src, count);
}
template <typename T>
inline void square(T* dst, const T* src, uint64_t count)
{
    detail::requireFloat<T>();
    detail::table.square(dst, src, count);
}
template <typename T>
inline void squareRoot(T* dst, const T* src, uint64_t count)
{
    detail::requireFloat<T>();
    detail::table.squareRoot(dst, src, count);
}
template <typename T>
inline void multiplyConstant(T* data, T value, uint64_t count)
{
    detail::requireFloat<T>();
    detail::table.multiplyConstant(data, value, count);
}
template <typename T>
inline void addConstant(T* data, T value, uint64_t count)
{
    detail::requireFloat<T>();
    detail::table.addConstant(data, value, count);
}
/** dst += src x value. */
template <typename T>
inline void addProductConstant(T* dst, const T* src, T value, uint64_t count)
{
    detail::requireFloat<T>();
    detail::table.addProductConstant(dst, src, value, count);
}
template <typename T>
inline void multiply(T* dst, const T* a, const T* b, uint64_t count)
{
    detail::requireFloat<T>();
    detail::table.multiply(dst, a, b, count);
}
/** dst += a x b. */
template <typename T>
inline void addProduct(T* dst, const T* a, const T* b, uint64_t count)
{
    detail::requireFloat<T>();
    detail::table.addProduct(dst, a, b, count);
}

// Additions (the int16 sums saturate to -32768..32767) ---------------------------------------------

template <typename T>
inline void addInPlace(T* dst, const T* src, uint64_t count)
{
    if constexpr (std::is_same_v<T, int16_t>)
        detail::table.addInPlaceInt16(dst, src, count);
    else if constexpr (std::is_same_v<T, float>)
        detail::table.addInPlaceFloat(dst, src, count);
    else if constexpr (std::is_same_v<T, double>)
        detail::table.addInPlaceDouble(dst, src, count);
    else
        static_assert(detail::alwaysFalse<T>, "addInPlace exists for int16_t, float and double");
}

template <typename T>
inline void add(T* dst, const T* a, const T* b, uint64_t count)
{
    if constexpr (std::is_same_v<T, int16_t>)
        detail::table.addInt16(dst, a, b, count);
    else if constexpr (std::is_same_v<T, float>)
        detail::table.addFloat(dst, a, b, count);
    else if constexpr (std::is_same_v<T, double>)
        detail::table.addDouble(dst, a, b, count);
    else
        static_assert(detail::alwaysFalse<T>, "add exists for int16_t, float and double");
}

// Reversal, byte swapping and shifts, all in place --------------------------------------------------

/** Reverses the element order; any element of 1, 2, 4 or 8 bytes. */
template <typename T>
inline void reverse(T* data, uint64_t count)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 1)
        detail::table.reverseUint8(reinterpret_cast<uint8_t*>(data), count);
    else if constexpr (sizeof(T) == 2)
        detail::table.reverseUint16(reinterpret_cast<uint16_t*>(data), count);
    else if constexpr (sizeof(T) == 4)
        detail::table.reverseFloat(reinterpret_cast<float*>(data), count);
    else if constexpr (sizeof(T) == 8)
        detail::table.reverseDouble(reinterpret_cast<double*>(data), count);
    else
        static_assert(detail::alwaysFalse<T>, "reverse serves 1, 2, 4 and 8 byte elements");
}

inline void swapBytes16(uint16_t* data, uint64_t count) { detail::table.swapBytes16(data, count); }
/** Exchanges bytes 0 and 2 of each packed 3-byte element; count counts elements. */
inline void swapBytes24(uint8_t* data, uint64_t count) { detail::table.swapBytes24(data, count); }
inline void swapBytes32(uint32_t* data, uint64_t count) { detail::table.swapBytes32(data, count); }
inline void swapBytes64(uint64_t* data, uint64_t count) { detail::table.swapBytes64(data, count); }

/** Shift by at least the width gives 0; a negative shift changes nothing. */
template <typename T>
inline void shiftLeft(T* data, int shift, uint64_t count)
{
    if constexpr (std::is_same_v<T, uint8_t>)
        detail::table.shiftLeftUint8(data, shift, count);
    else if constexpr (std::is_same_v<T, int16_t>)
        detail::table.shiftLeftInt16(data, shift, count);
    else if constexpr (std::is_same_v<T, uint16_t>)
        detail::table.shiftLeftUint16(data, shift, count);
    else if constexpr (std::is_same_v<T, int32_t>)
        detail::table.shiftLeftInt32(data, shift, count);
    else
        static_assert(detail::alwaysFalse<T>, "shiftLeft exists for uint8_t, int16_t, uint16_t and int32_t");
}

/** Arithmetic for signed, logical for unsigned types; a shift of at least the width gives the
    sign fill (signed) or 0 (unsigned); a negative shift changes nothing. */
template <typename T>
inline void shiftRight(T* data, int shift, uint64_t count)
{
    if constexpr (std::is_same_v<T, uint8_t>)
        detail::table.shiftRightUint8(data, shift, count);
    else if constexpr (std::is_same_v<T, int16_t>)
        detail::table.shiftRightInt16(data, shift, count);
    else if constexpr (std::is_same_v<T, uint16_t>)
        detail::table.shiftRightUint16(data, shift, count);
    else if constexpr (std::is_same_v<T, int32_t>)
        detail::table.shiftRightInt32(data, shift, count);
    else
        static_assert(detail::alwaysFalse<T>, "shiftRight exists for uint8_t, int16_t, uint16_t and int32_t");
}

// Sample-format conversions ---------------------------------------------------------------------

/** x x 32767 truncated toward zero, saturated. */
inline void convertFloatToInt16(int16_t* dst, const float* src, uint64_t count)
{
    detail::table.convertFloatToInt16(dst, src, count);
}
/** x / 32768. */
inline void convertInt16ToFloat(float* dst, const int16_t* src, uint64_t count)
{
    detail::table.convertInt16ToFloat(dst, src, count);
}
/** x x 2^31 truncated toward zero, saturated. */
inline void convertFloatToInt32(int32_t* dst, const float* src, uint64_t count)
{
    detail::table.convertFloatToInt32(dst, src, count);
}
/** x x 2^-31. */
inline void convertInt32ToFloat(float* dst, const int32_t* src, uint64_t count)
{
    detail::table.convertInt32ToFloat(dst, src, count);
}
inline void convertFloatToDouble(double* dst, const float* src, uint64_t count)
{
    detail::table.convertFloatToDouble(dst, src, count);
}
/** Saturated to +-3.4028235e38. */
inline void convertDoubleToFloat(float* dst, const double* src, uint64_t count)
{
    detail::table.convertDoubleToFloat(dst, src, count);
}
/** (x - 128) / 128. */
inline void convertUint8ToFloat(float* dst, const uint8_t* src, uint64_t count)
{
    detail::table.convertUint8ToFloat(dst, src, count);
}
/** Packed 3-byte little-endian signed samples, x 2^-23. */
inline void convert24BitToFloat(float* dst, const uint8_t* src, uint64_t count)
{
    detail::table.convert24BitToFloat(dst, src, count);
}
/** round(x x 2^23), halves away from zero, saturated to -8388608..8388607, packed little-endian. */
inline void convertFloatTo24Bit(uint8_t* dst, const float* src, uint64_t count)
{
    detail::table.convertFloatTo24Bit(dst, src, count);
}
/** Sign-extended, unscaled. */
inline void convert24BitToInt32(int32_t* dst, const uint8_t* src, uint64_t count)
{
    detail::table.convert24BitToInt32(dst, src, count);
}
/** x x 128, saturated to the 24-bit range, packed little-endian. */
inline void convertInt32To24Bit(uint8_t* dst, const int32_t* src, uint64_t count)
{
    detail::table.convertInt32To24Bit(dst, src, count);
}

/** The upper 16 bits, rounded to nearest with ties to even, saturated. Outside the table: the
    same on every backend. */
void convertInt32ToInt16(int16_t* dst, const int32_t* src, uint64_t count);

// Channel operations ----------------------------------------------------------------------------

/** dst[f x numChannels + c] = srcChannels[c][f]. */
template <typename T>
inline void interleave(T* dst, const T* const* srcChannels, int numChannels, uint64_t numFrames)
{
    detail::requireFloat<T>();
    detail::table.interleaveFloat(dst, srcChannels, numChannels, numFrames);
}

template <typename T>
inline void deinterleave(T* const* dstChannels, const T* src, int numChannels, uint64_t numFrames)
{
    detail::requireFloat<T>();
    detail::table.deinterleaveFloat(dstChannels, src, numChannels, numFrames);
}

/** Interleaves the first numChannels entries of a null-terminated list, then x / 32768. */
inline void interleaveInt16ToFloat(float* dst, const int16_t* const* srcChannels, int numChannels, uint64_t numFrames)
{
    detail::table.interleaveInt16ToFloat(dst, srcChannels, numChannels, numFrames);
}

/** Into a null-terminated list of D destinations: x / 32768 when negative, x / 32767 otherwise.
    A mono source goes to every destination; D = 1 from a stereo source gets (left + right) / 2;
    D >= S deinterleaves and repeats the last channel; D < S (S > 2) leaves the destinations. */
inline void deinterleaveInt16ToFloat(float* const* dstChannels, const int16_t* src, int numSrcChannels,
                                     uint64_t numFrames)
{
    detail::table.deinterleaveInt16ToFloat(dstChannels, src, numSrcChannels, numFrames);
}

/** The first numChannels entries of a null-terminated list: x x 32767 when x >= 0, x x 32768 when
    negative, truncated toward zero, saturated. Nothing when the list is shorter. */
inline void interleaveFloatToInt16(int16_t* dst, const float* const* srcChannels, int numChannels, uint64_t numFrames)
{
    detail::table.interleaveFloatToInt16(dst, srcChannels, numChannels, numFrames);
}

/** x x 32768 rounded to nearest (ties to even), saturated, distributed to the destinations as
    deinterleaveInt16ToFloat does. */
inline void deinterleaveFloatToInt16(int16_t* const* dstChannels, const float* src, int numSrcChannels,
                                     uint64_t numFrames)
{
    detail::table.deinterleaveFloatToInt16(dstChannels, src, numSrcChannels, numFrames);
}

/** Adds a tiny alternating offset (1e-20) so that the filters below never see denormals. */
inline void preventDenormals(float* buffer, int numChannels, uint64_t numFrames)
{
    detail::table.preventDenormals(buffer, numChannels, numFrames);
}
} // namespace qdp
