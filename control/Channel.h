#pragma once

#include <cstdint>

namespace control
{
/** One field of a control address: a number with the special values of its field. A literal value
    type (copied into every address), so it carries no leak detector. */
template <typename Tag>
class Channel
{
public:
    using Value = typename Tag::Value;

    static constexpr Value maximum = Tag::maximum;
    /** Not set; prints as an empty field. */
    static constexpr Value Default = 0;
    static constexpr Value First = 1;
    static constexpr Value Last = maximum - 2;
    /** The current one of its kind (the focused device, the active modifier); prints as "@". */
    static constexpr Value Current = maximum - 1;
    /** Every one of its kind; prints as "*". */
    static constexpr Value All = maximum;

    constexpr Channel() noexcept = default;
    constexpr Channel(Value initialValue) noexcept : value(initialValue) {}

    constexpr operator Value() const noexcept { return value; }
    constexpr Value get() const noexcept { return value; }

private:
    Value value = Default;
};

// Field tags: the width and the maximum of each address field.
struct App
{
    using Value = uint32_t;
    static constexpr Value maximum = 0xFFFFFFF;
};
struct Cat
{
    using Value = uint8_t;
    static constexpr Value maximum = 255;
};
struct Cmd
{
    using Value = uint8_t;
    static constexpr Value maximum = 255;
};
struct Mod
{
    using Value = uint8_t;
    static constexpr Value maximum = 15;
};
struct Reg
{
    using Value = uint8_t;
    static constexpr Value maximum = 15;
};
struct Fam
{
    using Value = uint8_t;
    static constexpr Value maximum = 255;
};
struct Dev
{
    using Value = uint8_t;
    static constexpr Value maximum = 255;
};
struct Grp
{
    using Value = uint8_t;
    static constexpr Value maximum = 255;
};
struct Ctl
{
    using Value = uint16_t;
    static constexpr Value maximum = 65535;
};
} // namespace control
