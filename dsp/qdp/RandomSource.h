#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qdp
{
/** A small pseudo-random generator (xoshiro128**) owned by one object: no shared state, no lock,
    so it may run on the audio thread. */
class RandomSource
{
public:
    /** Seeded from newSeed(). */
    RandomSource();
    explicit RandomSource(uint64_t seed) { setSeed(seed); }

    /** Expands a 64-bit seed into the generator state (splitmix64). */
    void setSeed(uint64_t seed);

    uint32_t next() noexcept
    {
        const uint32_t result = rotl(s[1] * 5u, 7) * 9u;
        const uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 11);
        return result;
    }

    /** Uniform in [0, 1) with 24 bits of resolution. */
    float nextFloat() noexcept { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

    /** A seed distinct for every call in this process (a counter mixed with the high-resolution
        clock), so objects made at the same moment still differ. */
    static uint64_t newSeed();

private:
    static uint32_t rotl(uint32_t x, int k) noexcept { return (x << k) | (x >> (32 - k)); }

    uint32_t s[4] = {};

    JUCE_LEAK_DETECTOR(RandomSource)
};
} // namespace qdp
