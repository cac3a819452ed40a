#pragma once

#include <cstdint>

namespace slyde
{
/** Identifies something the program hands out (graph objects, task reports, registered types).
    0 is the null id; ids are handed out by pre-incrementing the last one. */
class Id
{
public:
    Id() noexcept = default;
    explicit Id(uint64_t v) noexcept : value(v) {}

    bool isValid() const noexcept { return value != 0; }
    bool isNull() const noexcept { return value == 0; }
    uint64_t getValue() const noexcept { return value; }

    Id& operator++() noexcept
    {
        ++value;
        return *this;
    }
    Id& operator+=(Id other) noexcept
    {
        value += other.value;
        return *this;
    }
    Id& operator-=(Id other) noexcept
    {
        value -= other.value;
        return *this;
    }

    bool operator==(const Id&) const noexcept = default;

private:
    // Exactly one 64-bit field (no leak detector): ids are copied into value cells and containers.
    uint64_t value = 0;
};
} // namespace slyde
