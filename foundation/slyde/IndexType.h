#pragma once

#include "foundation/slyde/BuiltinType.h"
#include "foundation/slyde/Index.h"

namespace slyde
{
/** Values holding an Index (tag 10): compared signed, written as "#" and the decimal index, e.g.
    #3, or #-1 for the null index. */
class IndexType : public BuiltinConvertibleType<Index, long long>
{
public:
    static const IndexType& getInstance();

    bool isSerializable(const ValueCell&) const override { return true; }
    juce::String toString(const ValueCell& cell) const override;
    /** "#" then an integer token (a leading minus allowed). False when "#" is missing (nothing
        taken) or no integer follows ("#" stays taken). */
    bool parse(ValueCell& cell, TokenStream& stream) const override;
};
} // namespace slyde
