#pragma once

#include <cstdint>

// The same operations as plain scalar loops, compiled without the vectoriser: the baseline the
// vector operations are measured against.
namespace scalar
{
void multiplyConstant(float* data, float value, uint64_t count);
void addProduct(float* dst, const float* a, const float* b, uint64_t count);
void add(float* dst, const float* a, const float* b, uint64_t count);
void addInPlaceInt16(int16_t* dst, const int16_t* src, uint64_t count);
float sum(const float* src, uint64_t count);
float maximum(const float* src, uint64_t count);
void convertFloatToInt16(int16_t* dst, const float* src, uint64_t count);
void convertInt16ToFloat(float* dst, const int16_t* src, uint64_t count);
void squareRoot(float* dst, const float* src, uint64_t count);
void interleaveStereo(float* dst, const float* left, const float* right, uint64_t frames);
void convertInt32ToInt16(int16_t* dst, const int32_t* src, uint64_t count);
void preventDenormals(float* buffer, uint64_t count);
void magnitudes(const float* spectrum, float* out, int bins);
} // namespace scalar
