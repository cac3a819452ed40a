#include "foundation/slyde/Range.h"

#include "foundation/slyde/IdType.h"
#include "foundation/slyde/IndexType.h"
#include "foundation/slyde/NumericType.h"
#include "foundation/slyde/StringType.h"

namespace slyde
{
namespace
{
template <typename KindType>
juce::String inlineText(typename KindType::Element value)
{
    ValueCell cell;
    KindType::set(cell, value);
    return KindType::getInstance().toString(cell);
}

template <typename KindType>
juce::String convertibleText(typename KindType::ValueClass value)
{
    ValueCell cell;
    KindType::setValue(cell, value);
    return KindType::getInstance().toString(cell);
}
} // namespace

template <>
juce::String rangeLimitText<unsigned char>(const unsigned char& v)
{
    return inlineText<Uint8Type>(v);
}
template <>
juce::String rangeLimitText<unsigned short>(const unsigned short& v)
{
    return inlineText<Uint16Type>(v);
}
template <>
juce::String rangeLimitText<unsigned int>(const unsigned int& v)
{
    return inlineText<Uint32Type>(v);
}
template <>
juce::String rangeLimitText<unsigned long long>(const unsigned long long& v)
{
    return inlineText<Uint64Type>(v);
}
template <>
juce::String rangeLimitText<signed char>(const signed char& v)
{
    return inlineText<Int8Type>(v);
}
template <>
juce::String rangeLimitText<short>(const short& v)
{
    return inlineText<Int16Type>(v);
}
template <>
juce::String rangeLimitText<int>(const int& v)
{
    return inlineText<Int32Type>(v);
}
template <>
juce::String rangeLimitText<long long>(const long long& v)
{
    return inlineText<Int64Type>(v);
}
template <>
juce::String rangeLimitText<float>(const float& v)
{
    return inlineText<FloatType>(v);
}
template <>
juce::String rangeLimitText<double>(const double& v)
{
    return inlineText<DoubleType>(v);
}

template <>
juce::String rangeLimitText<Id>(const Id& v)
{
    return convertibleText<IdType>(v);
}
template <>
juce::String rangeLimitText<Index>(const Index& v)
{
    return convertibleText<IndexType>(v);
}

template <>
juce::String rangeLimitText<juce::String>(const juce::String& v)
{
    // The string type only reads through the cell's pointer here; the cell owns nothing.
    const ValueCell cell(static_cast<void*>(const_cast<juce::String*>(&v)));
    return StringType::getInstance().toString(cell);
}

const Range<double>& getUnitRange()
{
    static const Range<double> unit(0.0, true, 1.0, true);
    return unit;
}
} // namespace slyde
