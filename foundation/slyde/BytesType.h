#pragma once

#include "foundation/slyde/NumericType.h"

namespace slyde
{
/** A size in bytes (signed 64-bit), presented as "1 Byte", "512 Bytes", "1.5 KB" and so on; the
    empty text for 0. */
class BytesType : public Int64Type
{
public:
    static const BytesType& getInstance();

    // The byte-count editor is not in the tree yet: until it is, the type answers false to isEditable.

    bool isPresentable(const ValueCell&) const override { return true; }
    juce::String present(const ValueCell& cell) const override;
};
} // namespace slyde
