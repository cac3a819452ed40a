#pragma once

#include "foundation/slyde/Type.h"

#include <type_traits>

namespace slyde
{
/** The cell tag and accessors of each element kind held inline in a value cell: bool, the integer
    widths (signed and unsigned, by size, so both long and long long of 64 bits map to one tag),
    float and double. */
template <typename T>
struct BuiltinCell
{
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8, "not a kind the cell holds inline");

    static constexpr ValueCell::Tag tag()
    {
        if constexpr (std::is_same_v<T, bool>)
            return ValueCell::boolTag;
        else if constexpr (std::is_same_v<T, float>)
            return ValueCell::floatTag;
        else if constexpr (std::is_same_v<T, double>)
            return ValueCell::doubleTag;
        else if constexpr (std::is_unsigned_v<T>)
            return sizeof(T) == 1   ? ValueCell::uint8Tag
                   : sizeof(T) == 2 ? ValueCell::uint16Tag
                   : sizeof(T) == 4 ? ValueCell::uint32Tag
                                    : ValueCell::uint64Tag;
        else
            return sizeof(T) == 1   ? ValueCell::int8Tag
                   : sizeof(T) == 2 ? ValueCell::int16Tag
                   : sizeof(T) == 4 ? ValueCell::int32Tag
                                    : ValueCell::int64Tag;
    }

    /** The payload read as T; the tag is not checked. */
    static T get(const ValueCell& cell) noexcept
    {
        if constexpr (std::is_same_v<T, bool>)
            return cell.getBool();
        else if constexpr (std::is_same_v<T, float>)
            return cell.getFloat();
        else if constexpr (std::is_same_v<T, double>)
            return cell.getDouble();
        else if constexpr (std::is_unsigned_v<T>)
        {
            if constexpr (sizeof(T) == 1)
                return static_cast<T>(cell.getUint8());
            else if constexpr (sizeof(T) == 2)
                return static_cast<T>(cell.getUint16());
            else if constexpr (sizeof(T) == 4)
                return static_cast<T>(cell.getUint32());
            else
                return static_cast<T>(cell.getUint64());
        }
        else
        {
            if constexpr (sizeof(T) == 1)
                return static_cast<T>(cell.getInt8());
            else if constexpr (sizeof(T) == 2)
                return static_cast<T>(cell.getInt16());
            else if constexpr (sizeof(T) == 4)
                return static_cast<T>(cell.getInt32());
            else
                return static_cast<T>(cell.getInt64());
        }
    }

    /** Writes the kind's tag and v. */
    static void set(ValueCell& cell, T v) noexcept
    {
        if constexpr (std::is_same_v<T, bool>)
            cell.setBool(v);
        else if constexpr (std::is_same_v<T, float>)
            cell.setFloat(v);
        else if constexpr (std::is_same_v<T, double>)
            cell.setDouble(v);
        else if constexpr (std::is_unsigned_v<T>)
        {
            if constexpr (sizeof(T) == 1)
                cell.setUint8(static_cast<uint8_t>(v));
            else if constexpr (sizeof(T) == 2)
                cell.setUint16(static_cast<uint16_t>(v));
            else if constexpr (sizeof(T) == 4)
                cell.setUint32(static_cast<uint32_t>(v));
            else
                cell.setUint64(static_cast<uint64_t>(v));
        }
        else
        {
            if constexpr (sizeof(T) == 1)
                cell.setInt8(static_cast<int8_t>(v));
            else if constexpr (sizeof(T) == 2)
                cell.setInt16(static_cast<int16_t>(v));
            else if constexpr (sizeof(T) == 4)
                cell.setInt32(static_cast<int32_t>(v));
            else
                cell.setInt64(static_cast<int64_t>(v));
        }
    }

    // A static helper, never instantiated: no leak detector.
};

/** A type whose data lives inline in the cell under the kind's tag: copying copies tag and payload,
    destroying does nothing, and the data is comparable when both cells carry the kind's tag (by
    value, -1, 0 or 1; subclasses refine). */
template <typename T>
class BuiltinType : public EmptyType
{
public:
    using Element = T;
    using Cell = BuiltinCell<T>;

    static constexpr ValueCell::Tag tag = Cell::tag();

    static T get(const ValueCell& cell) noexcept { return Cell::get(cell); }
    static void set(ValueCell& cell, T v) noexcept { Cell::set(cell, v); }
    /** Whether the cell carries this kind's tag. */
    static bool hasTag(const ValueCell& cell) noexcept { return cell.getTag() == tag; }

    void copyData(const ValueCell& source, ValueCell& target) const override { target = source; }
    void destroyData(ValueCell&) const override {}

    bool isComparable(const ValueCell&) const override { return true; }
    bool canCompare(const ValueCell& a, const ValueCell& b) const override { return hasTag(a) && hasTag(b); }
    int compare(const ValueCell& a, const ValueCell& b) const override
    {
        const T x = get(a);
        const T y = get(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
};

/** A built-in type whose element is the payload of a small value class V (such as Id or Index)
    built from and read back as T. */
template <typename V, typename T>
class BuiltinConvertibleType : public BuiltinType<T>
{
public:
    using ValueClass = V;

    static V getValue(const ValueCell& cell) noexcept { return V(BuiltinType<T>::get(cell)); }
    static void setValue(ValueCell& cell, V v) noexcept { BuiltinType<T>::set(cell, static_cast<T>(v.getValue())); }
};
} // namespace slyde
