#include "plinth/text/StreamUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
juce::String sampleText()
{
    juce::String text;
    for (int i = 0; i < 400; ++i)
        text << "line " << i << juce::String::fromUTF8(" \xe2\x82\xac caf\xc3\xa9\n");
    return text;
}

core::OwnedPtr<juce::InputStream> memoryInput(const juce::MemoryBlock& block)
{
    return core::OwnedPtr<juce::InputStream>(new juce::MemoryInputStream(block, true));
}

juce::MemoryBlock bytes(std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
    {
        const auto b = static_cast<char>(v);
        block.append(&b, 1);
    }
    return block;
}

// The bytes a string holds (its length in UTF-8 counts characters, which is not the same for bytes
// that are not UTF-8).
juce::MemoryBlock storedBytes(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), std::strlen(text.toRawUTF8()));
}
} // namespace

class CompressedStreamRoundTrip : public ::testing::TestWithParam<int>
{
};

TEST_P(CompressedStreamRoundTrip, ReadsBackWhatWasWritten)
{
    const auto text = sampleText();
    juce::MemoryBlock compressed;
    {
        auto out = plinth::decorateOutputStream(
            core::OwnedPtr<juce::OutputStream>(new juce::MemoryOutputStream(compressed, false)),
            plinth::StreamOptions(1, 0));
        ASSERT_NE(dynamic_cast<juce::GZIPCompressorOutputStream*>(out.get()), nullptr);
        ASSERT_TRUE(out->writeText(text, false, false, nullptr));
    } // the compressor finishes the zlib stream when it is destroyed

    ASSERT_GT(compressed.getSize(), 2u);
    EXPECT_LT(compressed.getSize(), static_cast<size_t>(text.getNumBytesAsUTF8()));
    EXPECT_EQ(static_cast<juce::uint8>(compressed[0]), 0x78); // zlib header, not gzip's 1f 8b

    const int bufferSize = GetParam();
    auto in = plinth::decorateInputStream(memoryInput(compressed), plinth::StreamOptions(1, bufferSize));
    ASSERT_TRUE(in);
    EXPECT_EQ(dynamic_cast<juce::BufferedInputStream*>(in.get()) != nullptr, bufferSize > 0);
    EXPECT_EQ(plinth::stringFromUTF8Stream(*in), text);
}

INSTANTIATE_TEST_SUITE_P(StreamUtilities, CompressedStreamRoundTrip, ::testing::Values(0, 7, 4096));

TEST(StreamUtilities, UndecoratedStreamsComeBackUnchanged)
{
    auto* raw = new juce::MemoryInputStream("abc", 3, true);
    auto in = plinth::decorateInputStream(core::OwnedPtr<juce::InputStream>(raw), plinth::StreamOptions(0, 0));
    EXPECT_EQ(in.get(), raw);

    auto buffered = plinth::decorateInputStream(
        core::OwnedPtr<juce::InputStream>(new juce::MemoryInputStream("abc", 3, true)), plinth::StreamOptions(0, 16));
    ASSERT_NE(dynamic_cast<juce::BufferedInputStream*>(buffered.get()), nullptr);
    EXPECT_EQ(buffered->readEntireStreamAsString(), "abc");

    auto* sink = new juce::MemoryOutputStream();
    auto out = plinth::decorateOutputStream(core::OwnedPtr<juce::OutputStream>(sink), plinth::StreamOptions(0, 4096));
    EXPECT_EQ(out.get(), sink);
}

TEST(StreamUtilities, ByteOrderMarkIsDropped)
{
    struct Case
    {
        juce::MemoryBlock data;
        juce::String text;
    };
    const Case cases[] = {
        { bytes({ 0xEF, 0xBB, 0xBF }), "" },
        { bytes({ 0xEF, 0xBB, 0xBF, 'a', '\n' }), "a\n" },
        { bytes({ 'a', 0xEF, 0xBB, 0xBF }), juce::String::fromUTF8("a\xef\xbb\xbf") },
        { bytes({ 0xE2, 0x82, 0xAC }), juce::String::fromUTF8("\xe2\x82\xac") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data.toBase64Encoding());
        EXPECT_EQ(plinth::stringFromUTF8Data(c.data.getData(), c.data.getSize()), c.text);
        juce::MemoryInputStream stream(c.data, false);
        EXPECT_EQ(plinth::stringFromUTF8Stream(stream), c.text);
    }

    auto block = bytes({ 0xEF, 0xBB, 0xBF, 'x' });
    EXPECT_TRUE(plinth::removeByteOrderMark(block));
    EXPECT_EQ(block.toString(), "x");
    EXPECT_FALSE(plinth::removeByteOrderMark(block));

    auto twoBytes = bytes({ 0xEF, 0xBB });
    const char* data = static_cast<const char*>(twoBytes.getData());
    size_t size = twoBytes.getSize();
    EXPECT_FALSE(plinth::skipByteOrderMark(data, size));
    EXPECT_EQ(size, 2u);
}

// Bytes that are not UTF-8 read as the characters of their values (Latin-1), each well-formed
// sequence among them as its character: kept as they were, they made strings the framework's
// operations read past (a controller document's scan, found by the controller document fuzzer).
TEST(StreamUtilities, DataThatAreNotUTF8ReadByteForByteAsTheirCharacters)
{
    struct Case
    {
        juce::MemoryBlock data;
        juce::MemoryBlock text; // the string's UTF-8 bytes
    };
    const Case cases[] = {
        { bytes({ 0xEF, 0xBB }), bytes({ 0xC3, 0xAF, 0xC2, 0xBB }) },   // two bytes of a mark: no mark, and cut short
        { bytes({ 'a', 0x80, 'b' }), bytes({ 'a', 0xC2, 0x80, 'b' }) }, // a continuation byte first
        { bytes({ 'x', 0xC3 }), bytes({ 'x', 0xC3, 0x83 }) },           // a sequence cut off by the end
        { bytes({ 0xFF, 'y' }), bytes({ 0xC3, 0xBF, 'y' }) },           // never a UTF-8 byte
        { bytes({ 0xEF, 0xBB, 0xBF, 0xC3, 0x28 }), bytes({ 0xC3, 0x83, 0x28 }) },             // after a mark
        { bytes({ 0xC0, 0x80, 'z' }), bytes({ 0xC3, 0x80, 0xC2, 0x80, 'z' }) },               // an overlong zero
        { bytes({ 0xC3, 0xA9, 0xF0, 0x9F }), bytes({ 0xC3, 0xA9, 0xC3, 0xB0, 0xC2, 0x9F }) }, // a good sequence first
        { bytes({ 'a', 0x00, 0xFE }), bytes({ 'a', 0xC3, 0xBE }) },                           // a zero byte is left out
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data.toBase64Encoding());
        const juce::String fromData = plinth::stringFromUTF8Data(c.data.getData(), c.data.getSize());
        EXPECT_EQ(storedBytes(fromData), c.text);
        juce::MemoryInputStream stream(c.data, false);
        const juce::String fromStream = plinth::stringFromUTF8Stream(stream);
        EXPECT_EQ(storedBytes(fromStream), c.text);
    }
}

TEST(StreamUtilities, LinesFromUTF8AreTrimmedAndNonEmpty)
{
    const auto data = bytes({ 0xEF, 0xBB, 0xBF, ' ', 'a', ' ', '\r', '\n', '\r', '\n', 'b', '\n', ' ', '\n' });
    juce::MemoryInputStream stream(data, false);
    juce::StringArray lines;
    plinth::addLinesFromUTF8Stream(stream, lines);
    EXPECT_EQ(lines, juce::StringArray("a", "b"));
}
