/*
 * Implements comparison, conversion to and from double, display text and stored text for ten
 * numeric element types. Display goes through present, which checks the number against the kind's
 * span and then uses a formatter; matchesSearch works on that same text. Stored text takes another
 * path: toString writes the element itself and parse reads it back from scanner tokens. The
 * templates are defined here and instantiated at the end, followed by the accessors of the type
 * objects.
 */
#include "foundation/slyde/NumericType.h"

#include "foundation/slyde/DecimalNumberFormatter.h"
#include "foundation/slyde/NumericDescription.h"
#include "foundation/slyde/TextSearch.h"
#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"

namespace slyde
{
namespace
{
// The integer token's number modulo 2^64, as juce::String::getLargeIntValue gives it in two's
// complement, but without that call's signed overflow when negating the lowest 64-bit value.
uint64_t readWrappedInteger(const juce::String& text)
{
    // The sign is applied in unsigned arithmetic, which wraps by definition. "-1" gives magnitude
    // 1, then 0 - 1 = 2^64 - 1, which the caller narrows to -1 for int or 255 for unsigned char.
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    uint64_t magnitude = 0;
    // Ends at the first character that is no digit, the terminating null included. Longer numbers
    // wrap: 18446744073709551616, which is 2^64, gives 0.
    for (auto c = p.getAndAdvance(); c >= '0' && c <= '9'; c = p.getAndAdvance())
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    return negative ? 0 - magnitude : magnitude;
}
} // namespace

template <typename T>
int NumericType<T>::compare(const ValueCell& a, const ValueCell& b) const
{
    const T x = this->get(a);
    const T y = this->get(b);
    if constexpr (std::is_same_v<T, float>)
    {
        // A float not-a-number sorts below all numbers and equal to another one, so floats keep a
        // consistent order. Double follows a different rule below.
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) ? (std::isnan(y) ? 0 : -1) : 1;
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        // Not-a-number is neither greater nor less than anything, so it compares equal.
        return y > x ? -1 : (x > y ? 1 : 0);
    }
    return x < y ? -1 : (y < x ? 1 : 0);
}

template <typename T>
void NumericType<T>::getNumericDescription(const ValueCell&, NumericDescription& out) const
{
    out.origin = 0.0;
    out.step = 0.01;
    out.range = Range<double>(lowestNumber, true, highestNumber, true);
}

template <typename T>
double NumericType<T>::getNumber(const ValueCell& cell) const
{
    // Double holds whole numbers exactly only up to 2^53: a 64-bit cell with 9007199254740993
    // comes back as 9007199254740992. This reaches present too, while toString reads integers
    // without the detour.
    return static_cast<double>(this->get(cell));
}

template <typename T>
bool NumericType<T>::setNumber(ValueCell& cell, double number) const
{
    T element;
    // Small types go through 32 bits and then narrow by wrapping: 300.0 becomes 300, and 44 in an
    // unsigned char. Unsigned int goes through 64 signed bits, as 32 could not hold its upper
    // half; -1.0 ends as 4294967295. Its branch must stay ahead of the general integral one, which
    // would otherwise catch it.
    if constexpr (integral && sizeof(T) <= 2)
        element = static_cast<T>(truncateToInteger<int32_t>(number));
    else if constexpr (std::is_same_v<T, unsigned int>)
        element = static_cast<T>(truncateToInteger<int64_t>(number));
    else if constexpr (integral)
        element = truncateToInteger<T>(number);
    else
        element = static_cast<T>(number);
    this->set(cell, element);
    return true;
}

template <typename T>
core::OwnedPtr<NumberFormatter> NumericType<T>::createNumberFormatter(const ValueCell&) const
{
    return core::OwnedPtr<NumberFormatter>(new DecimalNumberFormatter(integral ? 0 : 3, {}, false));
}

template <typename T>
juce::String NumericType<T>::present(const ValueCell& cell) const
{
    NumericDescription description;
    this->getNumericDescription(cell, description);
    const double number = this->getNumber(cell);
    // The kind's span is open at its extreme values, but a cell can hold them, so they present.
    if (!description.range.isWithinLimits(number))
        return {};
    const auto formatter = this->createNumberFormatter(cell);
    // Without a formatter the text is empty, just as for a number outside the span.
    return formatter ? formatter->format(number) : juce::String();
}

template <typename T>
bool NumericType<T>::matchesSearch(const ValueCell& cell, const TextSearch& search) const
{
    // The search sees the display text, not the stored form, so a hit matches what present shows.
    return search.matches(this->present(cell));
}

template <typename T>
juce::String NumericType<T>::toString(const ValueCell& cell) const
{
    const T x = this->get(cell);
    // The casts choose the string constructor. One-byte types are character types, so they are
    // widened to give digits: 65 is written as "65", not as a letter. Eight-byte types go to the
    // JUCE 64-bit type of their own signedness, which keeps large unsigned values positive.
    if constexpr (!integral)
        return juce::String(static_cast<double>(x));
    else if constexpr (sizeof(T) == 1)
        return std::is_signed_v<T> ? juce::String(static_cast<int>(x)) : juce::String(static_cast<unsigned int>(x));
    else if constexpr (sizeof(T) == 8)
        return std::is_signed_v<T> ? juce::String(static_cast<juce::int64>(x))
                                   : juce::String(static_cast<juce::uint64>(x));
    else
        return juce::String(x);
}

template <typename T>
bool NumericType<T>::parse(ValueCell& cell, TokenStream& stream) const
{
    // Tokens are only peeked at until the input is accepted, so a false result leaves both stream
    // and cell unchanged.
    const int32_t token = stream.peekToken(1);
    juce::String text;
    if constexpr (integral)
    {
        if (token != ValueScanner::integer)
            return false;
        stream.nextToken(text);
        // Out-of-range numbers are not refused but wrap to the element's width: "300" read into an
        // unsigned char stores 44, and "-1" stores 255.
        this->set(cell, static_cast<T>(readWrappedInteger(text)));
    }
    else
    {
        // The scanner reads "-0.5" as a minus and "0.5" (a minus before 0 starts no number), so a
        // leading minus is taken here; otherwise negative fractions above -1 would not read back.
        const bool negative = token == ValueScanner::minus;
        // Looks past the minus without taking it. For "-0.5" this sees the real 0.5; the minus is
        // then dropped, "0.5" is read, and the result is negated to -0.5. A minus before anything
        // unacceptable stays in the stream.
        const int32_t number = negative ? stream.peekToken(2) : token;
        // Double reads integer tokens as reals too, so whole numbers beyond 32 bits keep their value.
        const bool accepted =
            number == ValueScanner::real || (std::is_same_v<T, double> && number == ValueScanner::integer);
        // An integer token such as "5" is therefore refused for float but accepted for double.
        if (!accepted)
            return false;
        if (negative)
            stream.nextToken();
        stream.nextToken(text);
        const double read = text.getDoubleValue();
        this->set(cell, static_cast<T>(negative ? -read : read));
    }
    return true;
}

// The member bodies are visible only in this file, so an element type needs a line here before
// other files can link against it.
template class NumericType<unsigned char>;
template class NumericType<unsigned short>;
template class NumericType<unsigned int>;
template class NumericType<unsigned long long>;
template class NumericType<signed char>;
template class NumericType<short>;
template class NumericType<int>;
template class NumericType<long long>;
template class NumericType<float>;
template class NumericType<double>;

// A new numeric type needs an accessor here as well as its instantiation above.
const Uint8Type& Uint8Type::getInstance() { return typeInstance<Uint8Type>(); }
const Uint16Type& Uint16Type::getInstance() { return typeInstance<Uint16Type>(); }
const Uint32Type& Uint32Type::getInstance() { return typeInstance<Uint32Type>(); }
const Uint64Type& Uint64Type::getInstance() { return typeInstance<Uint64Type>(); }
const Int8Type& Int8Type::getInstance() { return typeInstance<Int8Type>(); }
const Int16Type& Int16Type::getInstance() { return typeInstance<Int16Type>(); }
const Int32Type& Int32Type::getInstance() { return typeInstance<Int32Type>(); }
const Int64Type& Int64Type::getInstance() { return typeInstance<Int64Type>(); }
const FloatType& FloatType::getInstance() { return typeInstance<FloatType>(); }
const DoubleType& DoubleType::getInstance() { return typeInstance<DoubleType>(); }
} // namespace slyde
