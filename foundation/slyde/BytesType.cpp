/*
 * Ties a 64-bit byte count to its readable size text and to a BytesEditor; isOwnEditor tests for
 * the class that createEditor makes, so the two must change together.
 */
#include "foundation/slyde/BytesType.h"

#include "foundation/slyde/TimeEditors.h"
#include "plinth/text/FileUtilities.h"

namespace slyde
{
const BytesType& BytesType::getInstance() { return typeInstance<BytesType>(); }

ValueEditor* BytesType::createEditor(const ValueCell&) const { return new BytesEditor(); }

bool BytesType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<BytesEditor>(editor);
}

juce::String BytesType::present(const ValueCell& cell) const { return plinth::getDescriptionOfSizeInBytes(get(cell)); }
} // namespace slyde
