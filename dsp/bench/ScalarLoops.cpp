/*
 * Plain loops that handle one element at a time for gain, mixing, sample conversion and level
 * measurement. The functions share no state and allocate nothing, so the caller supplies buffers
 * large enough for the count given. A count of 0 writes nothing, and sum then returns 0.
 */
#include "dsp/bench/ScalarLoops.h"

#include <cmath>

namespace scalar
{
void multiplyConstant(float* data, float value, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        data[i] *= value;
}

void addProduct(float* dst, const float* a, const float* b, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        dst[i] += a[i] * b[i];
}

void add(float* dst, const float* a, const float* b, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        dst[i] = a[i] + b[i];
}

void addInPlaceInt16(int16_t* dst, const int16_t* src, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        int32_t s = int32_t(dst[i]) + int32_t(src[i]);
        // Clamped in 32 bits before narrowing: 30000 + 10000 gives 32767, where a wrapped 16-bit
        // sum would be -25536.
        s = s > 32767 ? 32767 : (s < -32768 ? -32768 : s);
        dst[i] = static_cast<int16_t>(s);
    }
}

float sum(const float* src, uint64_t count)
{
    float s = 0.0f;
    for (uint64_t i = 0; i < count; ++i)
        s += src[i];
    return s;
}

float maximum(const float* src, uint64_t count)
{
    // Read before count is looked at, so count must be at least 1.
    float m = src[0];
    for (uint64_t i = 1; i < count; ++i)
        m = src[i] > m ? src[i] : m;
    return m;
}

void convertFloatToInt16(int16_t* dst, const float* src, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        float v = src[i] * 32767.0f;
        // The scale is 32767, so -1.0 gives -32767 and -32768 needs input below -1. The cast then
        // drops the fraction: 0.5 becomes 16383.5, stored as 16383.
        v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
        dst[i] = static_cast<int16_t>(static_cast<int32_t>(v));
    }
}

void convertInt16ToFloat(float* dst, const int16_t* src, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        dst[i] = static_cast<float>(src[i]) * (1.0f / 32768.0f);
}

void squareRoot(float* dst, const float* src, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        dst[i] = std::sqrt(src[i]);
}

void interleaveStereo(float* dst, const float* left, const float* right, uint64_t frames)
{
    for (uint64_t f = 0; f < frames; ++f)
    {
        dst[2 * f] = left[f];
        dst[2 * f + 1] = right[f];
    }
}

void convertInt32ToInt16(int16_t* dst, const int32_t* src, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        const int32_t x = src[i];
        const int32_t q = x >> 16;
        const int32_t half = (x & 0xffff) - 0x8000;
        // Rounds to nearest, ties to even: 0x8000 (0.5) gives 0 and 0x18000 (1.5) gives 2.
        // Rounding only ever adds, so the clamp is needed at the top alone.
        int32_t v = q + (half > 0 ? 1 : (half == 0 ? (q & 1) : 0));
        dst[i] = static_cast<int16_t>(v > 32767 ? 32767 : v);
    }
}

void preventDenormals(float* buffer, uint64_t count)
{
    // The alternating sign makes the offsets cancel in pairs instead of adding up to DC.
    for (uint64_t i = 0; i < count; ++i)
        buffer[i] += (i & 1) == 0 ? 1e-20f : -1e-20f;
}

void magnitudes(const float* spectrum, float* out, int bins)
{
    for (int k = 0; k < bins; ++k)
        out[k] = std::sqrt(spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1]);
}
} // namespace scalar
