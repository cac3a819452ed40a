#include "foundation/slyde/FileType.h"

#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"

namespace slyde
{
const FileType& FileType::getInstance() { return typeInstance<FileType>(); }

const juce::File& FileType::getFile(const ValueCell& cell) noexcept
{
    static const juce::File none;
    const juce::File* held = get(cell);
    return held != nullptr ? *held : none;
}

juce::String FileType::toString(const ValueCell& cell) const { return getFile(cell).getFullPathName(); }

bool FileType::parse(ValueCell& cell, TokenStream& stream) const
{
    if (stream.peekToken(1) == ValueScanner::quotedString)
        return false;

    // An absolute path starts with "/", which begins no token: it arrives whole as the error token.
    juce::String path;
    stream.nextToken(path);
    juce::File file;
    if (path.isNotEmpty())
    {
        // What juce::File (path) gives, without its debug assertion for relative paths.
        file = juce::File::isAbsolutePath(path) ? juce::File(path)
                                                : juce::File::getCurrentWorkingDirectory().getChildFile(path);
    }
    getOrCreate(cell) = file;
    return true;
}
} // namespace slyde
