#include "foundation/slyde/BytesType.h"

#include "plinth/text/FileUtilities.h"

namespace slyde
{
const BytesType& BytesType::getInstance() { return typeInstance<BytesType>(); }

juce::String BytesType::present(const ValueCell& cell) const { return plinth::getDescriptionOfSizeInBytes(get(cell)); }
} // namespace slyde
