#pragma once

#include "foundation/slyde/BuiltinType.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace slyde
{
/** d truncated toward zero into the integer kind Int. Beyond Int's range the result is the nearest
    end of it and not-a-number gives 0, where a plain conversion would be undefined. */
template <typename Int>
Int truncateToInteger(double d) noexcept
{
    static_assert(std::is_integral_v<Int>);
    // Both ends are powers of two or one less; as doubles they are exact or round up to the power.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::lowest());
    constexpr double highest = static_cast<double>(std::numeric_limits<Int>::max());
    if (std::isnan(d))
        return 0;
    if (d <= lowest)
        return std::numeric_limits<Int>::lowest();
    if (d >= highest)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(d);
}

/** The type of a number held inline in the cell: one of the eight integer widths, float or double.
    Numbers order by value, present through the kind's number formatter (empty outside the kind's
    span), write as plain decimal text and read one number token of the value syntax. */
template <typename T>
class NumericType : public BuiltinType<T>
{
public:
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);

    static constexpr bool integral = std::is_integral_v<T>;
    /** The span of the kind: its lowest and highest element as doubles (the 64-bit maxima round up
        to 2^63 and 2^64). */
    static constexpr double lowestNumber = static_cast<double>(std::numeric_limits<T>::lowest());
    static constexpr double highestNumber = static_cast<double>(std::numeric_limits<T>::max());

    /** By value. Float: not-a-number orders before every number and equals itself. Double: any
        comparison involving not-a-number is 0 (equal). */
    int compare(const ValueCell& a, const ValueCell& b) const override;

    bool isNumeric(const ValueCell&) const override { return true; }
    /** 0.0, 0.01 and the kind's span with both ends open. */
    void getNumericDescription(const ValueCell& cell, NumericDescription& out) const override;
    /** The element as the nearest double (exact up to 2^53). */
    double getNumber(const ValueCell& cell) const override;
    /** Always true. Truncates toward zero; the 8- and 16-bit kinds keep the low bits of the 32-bit
        integer, unsigned 32-bit the low bits of the 64-bit one. */
    bool setNumber(ValueCell& cell, double number) const override;
    /** 0 decimals for the integer kinds, 3 for the reals; no suffix. */
    core::OwnedPtr<NumberFormatter> createNumberFormatter(const ValueCell& cell) const override;

    bool isPresentable(const ValueCell&) const override { return true; }
    /** The formatter's text of the number; the empty text when the number lies beyond the limits
        of the kind's span (the infinities, not-a-number). */
    juce::String present(const ValueCell& cell) const override;

    bool isSearchable(const ValueCell&) const override { return true; }
    /** The search applied to the presentation text (a subclass's, when it has its own). */
    bool matchesSearch(const ValueCell& cell, const TextSearch& search) const override;

    bool isSerializable(const ValueCell&) const override { return true; }
    /** Decimal digits, "-" for negative numbers; reals in general notation, six significant digits. */
    juce::String toString(const ValueCell& cell) const override;
    /** Integer kinds: an integer token, truncated to the width (two's complement). Float: a real
        token. Double: a real or an integer token. Any other token: false, nothing taken. */
    bool parse(ValueCell& cell, TokenStream& stream) const override;
};

/** The numeric types of the integer widths. */
template <typename T>
class IntegralType : public NumericType<T>
{
    static_assert(std::is_integral_v<T>);
};

extern template class NumericType<unsigned char>;
extern template class NumericType<unsigned short>;
extern template class NumericType<unsigned int>;
extern template class NumericType<unsigned long long>;
extern template class NumericType<signed char>;
extern template class NumericType<short>;
extern template class NumericType<int>;
extern template class NumericType<long long>;
extern template class NumericType<float>;
extern template class NumericType<double>;

class Uint8Type : public IntegralType<unsigned char>
{
public:
    static const Uint8Type& getInstance();
};

class Uint16Type : public IntegralType<unsigned short>
{
public:
    static const Uint16Type& getInstance();
};

class Uint32Type : public IntegralType<unsigned int>
{
public:
    static const Uint32Type& getInstance();
};

class Uint64Type : public IntegralType<unsigned long long>
{
public:
    static const Uint64Type& getInstance();
};

class Int8Type : public IntegralType<signed char>
{
public:
    static const Int8Type& getInstance();
};

class Int16Type : public IntegralType<short>
{
public:
    static const Int16Type& getInstance();
};

class Int32Type : public IntegralType<int>
{
public:
    static const Int32Type& getInstance();
};

class Int64Type : public IntegralType<long long>
{
public:
    static const Int64Type& getInstance();
};

class FloatType : public NumericType<float>
{
public:
    static const FloatType& getInstance();
};

class DoubleType : public NumericType<double>
{
public:
    static const DoubleType& getInstance();
};
} // namespace slyde
