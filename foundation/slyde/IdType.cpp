#include "foundation/slyde/IdType.h"

#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"

#include <limits>

namespace slyde
{
const IdType& IdType::getInstance() { return typeInstance<IdType>(); }

juce::String IdType::toString(const ValueCell& cell) const
{
    return "@" + juce::String(static_cast<juce::uint64>(getValue(cell).getValue()));
}

bool IdType::parse(ValueCell& cell, TokenStream& stream) const
{
    if (stream.peekToken(1) != ValueScanner::at)
        return false;
    stream.nextToken();
    if (stream.peekToken(1) != ValueScanner::integer)
        return false;
    juce::String digits;
    stream.nextToken(digits);

    // Ids are unsigned: a minus is no id (not the null id), and neither is a number that does not
    // fit in 64 bits.
    constexpr uint64_t maximum = std::numeric_limits<uint64_t>::max();
    uint64_t id = 0;
    for (auto p = digits.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (id > (maximum - digit) / 10)
            return false;
        id = id * 10 + digit;
    }
    setValue(cell, Id(id));
    return true;
}
} // namespace slyde
