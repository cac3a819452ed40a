#include "plinth/text/StreamUtilities.h"

#include "plinth/text/StringUtilities.h"

#include <cstring>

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
    const int length = static_cast<int>(size);
    if (juce::CharPointer_UTF8::isValidString(text, length))
        return juce::String::fromUTF8(text, length);
    // juce::String::fromUTF8 takes only valid UTF-8; other data are kept byte for byte, as they are.
    return juce::String(juce::CharPointer_UTF8(text), juce::CharPointer_UTF8(text + size));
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
