#pragma once

#include "foundation/slyde/BuiltinType.h"
#include "foundation/slyde/Id.h"

namespace slyde
{
/** Values holding an Id (tag 6): compared unsigned, written as "@" and the decimal id, e.g. @42. */
class IdType : public BuiltinConvertibleType<Id, unsigned long long>
{
public:
    static const IdType& getInstance();

    bool isSerializable(const ValueCell&) const override { return true; }
    juce::String toString(const ValueCell& cell) const override;
    /** "@" then an integer token of decimal digits. False when "@" is missing (nothing taken) or
        no integer follows ("@" stays taken); false too, with both tokens taken and the cell
        unchanged, for a negative number or one beyond 64 bits. */
    bool parse(ValueCell& cell, TokenStream& stream) const override;
};
} // namespace slyde
