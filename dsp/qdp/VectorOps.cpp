#include "dsp/qdp/VectorOps.h"

namespace qdp
{
namespace detail
{
VectorOpsTable table {};
} // namespace detail

void convertInt32ToInt16(int16_t* __restrict dst, const int32_t* __restrict src, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        const int32_t x = src[i];
        const int32_t q = x >> 16;                  // floor(x / 65536)
        const int32_t half = (x & 0xffff) - 0x8000; // remainder against one half
        // Round to nearest; an exact half goes to the even neighbour.
        const int32_t up = half > 0 ? 1 : (half == 0 ? (q & 1) : 0);
        int32_t v = q + up;
        v = v > 32767 ? 32767 : v;
        dst[i] = static_cast<int16_t>(v);
    }
}
} // namespace qdp
