/*
 * Turns a 64-bit seed into the four state words, and makes fresh seeds from a process-wide counter
 * and the clock.
 */
#include "dsp/qdp/RandomSource.h"

#include <atomic>
#include <chrono>

namespace qdp
{
namespace
{
uint64_t splitMix(uint64_t& x)
{
    // x advances by reference, so repeated calls on one variable give successive values.
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
} // namespace

RandomSource::RandomSource() { setSeed(newSeed()); }

void RandomSource::setSeed(uint64_t seed)
{
    uint64_t x = seed;
    for (int i = 0; i < 4; i += 2)
    {
        // Each 64-bit value fills two words, low half first.
        const uint64_t v = splitMix(x);
        s[i] = static_cast<uint32_t>(v);
        s[i + 1] = static_cast<uint32_t>(v >> 32);
    }
    if ((s[0] | s[1] | s[2] | s[3]) == 0)
        s[0] = 1; // the all-zero state would stay zero for ever
}

uint64_t RandomSource::newSeed()
{
    static std::atomic<uint64_t> counter { 0 };
    // Relaxed order is enough: only the uniqueness of n matters.
    const uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
    auto ticks = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    uint64_t x = ticks ^ (n * 0xd1b54a32d192ed03ull);
    return splitMix(x);
}
} // namespace qdp
