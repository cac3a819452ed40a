/*
 * Keeps up to 32 on/off states in one word and changes or tests them by mask. Arguments are masks,
 * not bit positions: 4 means the third bit.
 */
#pragma once

#include <cstdint>

namespace core
{
/** A plain (not atomic) 32-bit set of bits. */
class Flags
{
public:
    constexpr Flags() noexcept = default;
    // Conversion is modulo 2^32, so -1 sets all 32 bits.
    constexpr Flags(int bits) noexcept : value(static_cast<uint32_t>(bits)) {}
    constexpr Flags& operator=(int bits) noexcept
    {
        value = static_cast<uint32_t>(bits);
        return *this;
    }

    constexpr bool operator==(const Flags& other) const noexcept { return value == other.value; }
    constexpr bool operator==(int bits) const noexcept { return value == static_cast<uint32_t>(bits); }

    constexpr void set(uint32_t bits) noexcept { value |= bits; }
    /** Clears bits; true when every one of them was set before. */
    constexpr bool clear(uint32_t bits) noexcept
    {
        // Taken before the bits go: clear(0b0011) on 0b0110 returns false and leaves 0b0100.
        const bool allWereSet = (value & bits) == bits;
        value &= ~bits;
        return allWereSet;
    }
    constexpr bool isAnySet(uint32_t bits) const noexcept { return (value & bits) != 0; }
    // An empty mask gives true here but false in isAnySet.
    constexpr bool areAllSet(uint32_t bits) const noexcept { return (value & bits) == bits; }
    constexpr uint32_t getValue() const noexcept { return value; }
    constexpr int countSetBits() const noexcept
    {
        int n = 0;
        // Ends once the highest set bit is shifted out: 0b1010 takes four rounds and gives 2.
        for (uint32_t v = value; v != 0; v >>= 1)
            n += static_cast<int>(v & 1u);
        return n;
    }

private:
    uint32_t value = 0;
};
} // namespace core
