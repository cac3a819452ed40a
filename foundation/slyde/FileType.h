#pragma once

#include "foundation/slyde/CustomCopyableType.h"

namespace slyde
{
/** Values holding a juce::File (a heap copy per cell), written as the full path and read from any
    one token but a quoted string, taken as an absolute path. */
class FileType : public CustomCopyableType<juce::File>
{
public:
    static const FileType& getInstance();

    /** The held file, or the empty file for a cell that holds none. */
    static const juce::File& getFile(const ValueCell& cell) noexcept;

    bool isSerializable(const ValueCell&) const override { return true; }
    /** The full path; the empty text for a cell without a file. */
    juce::String toString(const ValueCell& cell) const override;
    /** False, taking nothing, when the next token is a quoted string; otherwise takes the next
        token, whatever it is, and makes its text the file's path. */
    bool parse(ValueCell& cell, TokenStream& stream) const override;
};
} // namespace slyde
