/*
 * Checks that text sources over strings, memory, files, streams and plain arrays hand out one code
 * point per call and then report their end. The tests build a source, pull symbols from it through
 * next, often with drain, and compare them with a list of code points. The string, memory, file
 * and compressed stream sources share one mixed text, so a difference in decoding between them
 * shows up.
 */
#include "foundation/slyde/InputStreamTextSource.h"
#include "foundation/slyde/StringTextSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Stops after 1000 symbols, so a source that does not reach its end makes the comparison fail
// instead of hanging the run.
std::vector<int32_t> drain(core::Source<wchar_t>& source)
{
    std::vector<int32_t> symbols;
    while (!source.isAtEnd() && symbols.size() < 1000)
        symbols.push_back(source.next());
    return symbols;
}

juce::String textFromCodePoints(std::initializer_list<juce::juce_wchar> codePoints)
{
    juce::String text;
    for (auto c : codePoints)
        text += c;
    return text;
}

// ASCII, 2-, 3- and 4-byte UTF-8 characters: é, €, 中 and an emoji beyond the Basic Multilingual Plane.
const std::vector<int32_t> mixedCodePoints { 'a', 0xE9, 0x20AC, 0x4E2D, 0x1F600, 'z' };
// Has to list the same code points as mixedCodePoints, because the tests feed one in and expect
// the other out.
const juce::String mixedText = textFromCodePoints({ 'a', 0xE9, 0x20AC, 0x4E2D, 0x1F600, 'z' });
} // namespace

TEST(StringTextSource, DeliversTheCharactersBetweenStartAndEnd)
{
    struct Case
    {
        const char* text;
        int32_t start;
        int32_t end;
        std::vector<int32_t> expected;
    };
    // The end is exclusive, so 1 to 2 gives only b. An end of -1 reads to the end of the text, and
    // 99 is cut back to it.
    const Case cases[] = {
        { "abc", 0, -1, { 'a', 'b', 'c' } },
        { "abc", 1, -1, { 'b', 'c' } },
        { "abc", 1, 2, { 'b' } },
        { "abc", 0, 99, { 'a', 'b', 'c' } },
        { "abc", 3, -1, {} },
        { "abc", 2, 1, {} },
        { "", 0, -1, {} },
    };
    for (const auto& c : cases)
    {
        slyde::StringTextSource source(c.text, c.start, c.end);
        EXPECT_EQ(drain(source), c.expected) << c.text << " [" << c.start << ", " << c.end << ")";
    }

    slyde::StringTextSource mixed(mixedText);
    EXPECT_EQ(drain(mixed), mixedCodePoints);
    // The start counts characters, not bytes: 3 skips a, é and €, which take six bytes in UTF-8.
    slyde::StringTextSource tail(mixedText, 3);
    EXPECT_EQ(drain(tail), std::vector<int32_t>(mixedCodePoints.begin() + 3, mixedCodePoints.end()));
}

TEST(TextSource, PushedBackSymbolsComeOutFirstInReverseOrder)
{
    slyde::StringTextSource source("ab");
    EXPECT_EQ(source.next(), 'a');
    source.pushBack('x');
    source.pushBack('y');
    EXPECT_EQ(drain(source), (std::vector<int32_t> { 'y', 'x', 'b' }));

    // A pushed-back symbol keeps an exhausted source from being at its end.
    source.pushBack('z');
    EXPECT_FALSE(source.isAtEnd());
    EXPECT_EQ(source.next(), 'z');
    EXPECT_TRUE(source.isAtEnd());
}

TEST(TextSource, StreamKindsDecodeUtf8LikeTheStringSource)
{
    const juce::MemoryBlock utf8(mixedText.toRawUTF8(), mixedText.getNumBytesAsUTF8());

    slyde::MemoryTextSource copied(utf8);
    EXPECT_EQ(drain(copied), mixedCodePoints);

    slyde::MemoryTextSource inPlace(utf8.getData(), utf8.getSize());
    EXPECT_EQ(inPlace.next(), 'a');
    inPlace.pushBack('q');
    EXPECT_EQ(drain(inPlace), (std::vector<int32_t> { 'q', 0xE9, 0x20AC, 0x4E2D, 0x1F600, 'z' }));

    juce::TemporaryFile temporary(".txt");
    ASSERT_TRUE(temporary.getFile().replaceWithData(utf8.getData(), utf8.getSize()));
    slyde::FileTextSource file(temporary.getFile());
    EXPECT_EQ(drain(file), mixedCodePoints);

    // The options reach the stream: a zlib-compressed copy reads the same.
    juce::MemoryOutputStream compressed;
    {
        // The inner block ends the compressor's life before the data is used; its destructor
        // writes out what zlib still holds back.
        juce::GZIPCompressorOutputStream zipper(compressed); // zlib format
        zipper.write(utf8.getData(), utf8.getSize());
    }
    // getMemoryBlock returns a temporary, so the stream is told to keep its own copy of the bytes.
    slyde::InputStreamTextSource unzipped(
        core::OwnedPtr<juce::InputStream>(new juce::MemoryInputStream(compressed.getMemoryBlock(), true)), { 1, 16 });
    EXPECT_EQ(drain(unzipped), mixedCodePoints);
}

TEST(TextSource, EmptyOrMissingInputIsAtItsEndAtOnce)
{
    slyde::MemoryTextSource emptyBlock(juce::MemoryBlock {});
    EXPECT_TRUE(emptyBlock.isAtEnd());

    juce::TemporaryFile temporary;
    // Nothing creates the temporary file, so a path below it cannot exist.
    slyde::FileTextSource missing(temporary.getFile().getChildFile("absent.txt"));
    EXPECT_TRUE(missing.isAtEnd());

    slyde::InputStreamTextSource noStream(nullptr, { 0, 0 });
    EXPECT_TRUE(noStream.isAtEnd());
}

TEST(TextSource, IteratorRangeSourceReadsTheCallersArray)
{
    const wchar_t text[] = L"h\u20ACy";
    // The range stops after three characters and so leaves out the array's terminating zero.
    core::IteratorRangeSource<wchar_t const*> source(text, text + 3);
    EXPECT_EQ(drain(source), (std::vector<int32_t> { 'h', 0x20AC, 'y' }));
}
