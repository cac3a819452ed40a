/*
 * Gives an empty value working copy, destroy and text operations, so that its type pointer can be
 * used without a null test.
 */
#include "foundation/slyde/UndefinedType.h"

namespace slyde
{
const UndefinedType& UndefinedType::getInstance() { return typeInstance<UndefinedType>(); }

// The source is not read, as there is nothing to copy.
void UndefinedType::copyData(const ValueCell&, ValueCell& target) const { target.clear(); }

void UndefinedType::destroyData(ValueCell& cell) const { cell.clear(); }

juce::String UndefinedType::present(const ValueCell&) const { return "?"; }

juce::String UndefinedType::toString(const ValueCell&) const { return "?"; }

bool UndefinedType::parse(ValueCell&, TokenStream&) const { return false; }
} // namespace slyde
