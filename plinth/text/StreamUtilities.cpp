#include "plinth/text/StreamUtilities.h"

#include "foundation/core/Utf8.h"
#include "plinth/text/StringUtilities.h"

#include <cstring>
#include <vector>

namespace plinth
{
namespace
{
constexpr unsigned char byteOrderMark[] = { 0xEF, 0xBB, 0xBF };

bool startsWithByteOrderMark(const void* data, size_t size)
{
    return data != nullptr && size > 2 && std::memcmp(data, byteOrderMark, 3) == 0;
}
} // namespace

core::OwnedPtr<juce::InputStream> decorateInputStream(core::OwnedPtr<juce::InputStream> stream,
                                                      const StreamOptions& options)
{
    if (!stream)
        return stream;
    if (options.compression == 1)
        stream = core::OwnedPtr<juce::InputStream>(new juce::GZIPDecompressorInputStream(
            stream.release(), true, juce::GZIPDecompressorInputStream::zlibFormat));
    if (options.bufferSize > 0)
        stream = core::OwnedPtr<juce::InputStream>(
            new juce::BufferedInputStream(stream.release(), options.bufferSize, true));
    return stream;
}

core::OwnedPtr<juce::OutputStream> decorateOutputStream(core::OwnedPtr<juce::OutputStream> stream,
                                                        const StreamOptions& options)
{
    if (stream && options.compression == 1)
        stream = core::OwnedPtr<juce::OutputStream>(new juce::GZIPCompressorOutputStream(stream.release(), 1, true));
    return stream;
}

bool removeByteOrderMark(juce::MemoryBlock& block)
{
    if (!startsWithByteOrderMark(block.getData(), block.getSize()))
        return false;
    block.removeSection(0, 3);
    return true;
}

bool skipByteOrderMark(const char*& data, size_t& size)
{
    if (!startsWithByteOrderMark(data, size))
        return false;
    data += 3;
    size -= 3;
    return true;
}

juce::String stringFromUTF8Data(const void* data, size_t size)
{
    auto text = static_cast<const char*>(data);
    skipByteOrderMark(text, size);
    if (text == nullptr || size == 0)
        return {};
    if (core::isWellFormedUtf8(text, size))
        return juce::String::fromUTF8(text, static_cast<int>(size));
    // Kept as they were, the bytes made a string the framework's operations step through
    // differently (one past a cut-off sequence skipped the terminating zero, and a scan of a
    // controller document read past its buffer). Each well-formed sequence is its character; any
    // other byte is the character of its value (as in Latin-1); a zero byte, which no string
    // holds, is left out.
    std::vector<juce::juce_wchar> characters;
    characters.reserve(size + 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t at = 0; at < size;)
    {
        const unsigned char lead = bytes[at];
        const size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
        if (length > 1 && at + length <= size && core::isWellFormedUtf8(text + at, length))
        {
            characters.push_back(juce::CharPointer_UTF8(text + at).getAndAdvance());
            at += length;
            continue;
        }
        if (lead != 0)
            characters.push_back(static_cast<juce::juce_wchar>(lead));
        ++at;
    }
    characters.push_back(0);
    return juce::String(juce::CharPointer_UTF32(characters.data()));
}

juce::String stringFromUTF8Stream(juce::InputStream& stream)
{
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock(block);
    return stringFromUTF8Data(block.getData(), block.getSize());
}

void addLinesFromUTF8Data(const void* data, size_t size, juce::StringArray& lines)
{
    splitLines(stringFromUTF8Data(data, size), lines, true, false);
}

void addLinesFromUTF8Stream(juce::InputStream& stream, juce::StringArray& lines)
{
    splitLines(stringFromUTF8Stream(stream), lines, true, false);
}
} // namespace plinth
