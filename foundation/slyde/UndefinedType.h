#pragma once

#include "foundation/slyde/Type.h"

namespace slyde
{
/** The type of a value that holds nothing: its cell is empty, it presents and writes as "?" and
    nothing can be read into it. */
class UndefinedType : public EmptyType
{
public:
    static const UndefinedType& getInstance();

    /** Clears the target. */
    void copyData(const ValueCell& source, ValueCell& target) const override;
    void destroyData(ValueCell& cell) const override;

    bool isPresentable(const ValueCell&) const override { return true; }
    /** "?" */
    juce::String present(const ValueCell& cell) const override;

    bool isSerializable(const ValueCell&) const override { return true; }
    /** "?" */
    juce::String toString(const ValueCell& cell) const override;
    /** Always false; nothing is taken. */
    bool parse(ValueCell& cell, TokenStream& stream) const override;
};
} // namespace slyde
