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

    bool isEditable(const ValueCell&) const override { return true; }
    /** A new BytesEditor. */
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;

    bool isPresentable(const ValueCell&) const override { return true; }
    juce::String present(const ValueCell& cell) const override;
};
} // namespace slyde
