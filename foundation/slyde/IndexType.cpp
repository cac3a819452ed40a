/*
 * Writes an index as a hash sign and a signed decimal number, and reads that pair of tokens back
 * into a cell.
 */
#include "foundation/slyde/IndexType.h"

#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"

namespace slyde
{
const IndexType& IndexType::getInstance() { return typeInstance<IndexType>(); }

juce::String IndexType::toString(const ValueCell& cell) const
{
    return "#" + juce::String(static_cast<juce::int64>(getValue(cell).getValue()));
}

bool IndexType::parse(ValueCell& cell, TokenStream& stream) const
{
    if (stream.peekToken(1) != ValueScanner::hash)
        return false;
    stream.nextToken();
    if (stream.peekToken(1) != ValueScanner::integer)
        return false;
    juce::String digits;
    stream.nextToken(digits);
    // The minus belongs to the integer token, so "#-1" restores the null index. The cell is
    // written only once both tokens have matched.
    setValue(cell, Index(digits.getLargeIntValue()));
    return true;
}
} // namespace slyde
