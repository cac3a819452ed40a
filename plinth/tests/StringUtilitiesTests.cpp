/*
 * Checks the text helpers: quoting, splitting into tokens, pieces and lines, whitespace clean-up,
 * name checks, padding and string array operations. Many tests are tables of input and expected
 * output, and others send a value through two helpers that must undo each other. Much of the
 * detail lies in empty pieces, because the splitting functions treat them differently. Non-ASCII
 * text is mixed in to show that the helpers work on characters and not on bytes.
 */
#include "plinth/text/StringUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// The framework's constructor from a plain char pointer expects ASCII, so other text has to go
// through fromUTF8.
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

std::vector<juce::String> toVector(const juce::StringArray& array) { return { array.begin(), array.end() }; }

// One character stored in three UTF-8 bytes, which exposes code that steps by byte.
const juce::String euro = utf8("\xe2\x82\xac");
} // namespace

TEST(StringUtilities, QuoteAndUnquoteRoundTrip)
{
    struct Case
    {
        juce::String text;
        juce::String quoted; // with the double quote and the backslash
    };
    // Both the quote and the escape character get an escape in front. Without the second rule,
    // text ending in a backslash would turn the closing quote into an escaped one.
    const Case cases[] = {
        { "", R"("")" },
        { "plain", R"("plain")" },
        { R"(say "hi")", R"("say \"hi\"")" },
        { R"(back\slash)", R"("back\\slash")" },
        { R"(\")", R"("\\\"")" },
        { R"(trailing\)", R"("trailing\\")" },
        { R"("")", R"("\"\"")" },
        { euro + " " + utf8("\xc3\xbc"), "\"" + euro + " " + utf8("\xc3\xbc") + "\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plinth::quoteString(c.text, '"', '\\'), c.quoted);
        EXPECT_EQ(plinth::unquoteString(c.quoted, '"', '\\'), c.text);
    }
    // Another convention round-trips the same way.
    const juce::String tricky = R"(it's ^' and ^^)";
    // Here the text is quoted as 'it^'s ^^^' and ^^^^', with ^ doubled and each inner quote given
    // one ^.
    EXPECT_EQ(plinth::unquoteString(plinth::quoteString(tricky, '\'', '^'), '\'', '^'), tricky);
    // The first and last characters are dropped whatever they are.
    EXPECT_EQ(plinth::unquoteString("xabcx", '"', '\\'), "abc");
    // One character serves as both first and last, so the result must be empty and not a negative
    // length.
    EXPECT_EQ(plinth::unquoteString("x", '"', '\\'), "");
}

TEST(StringUtilities, QuotedTokensRemoveQuotesAndKeepQuotedSeparators)
{
    struct Case
    {
        juce::String text;
        std::vector<juce::String> tokens;
    };
    // Two spaces in a row enclose an empty token, and a quoted empty string is a token too, but
    // empty text gives none. Whitespace inside quotes, line breaks included, belongs to the token.
    const Case cases[] = {
        { "a \"b c\" d", { "a", "b c", "d" } },
        { "a  b", { "a", "", "b" } },
        { "\"\"", { "" } },
        { "x\t\"y\r\nz\"", { "x", "y\r\nz" } },
        { "\"" + euro + " 1\" " + euro, { euro + " 1", euro } },
        { "", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        juce::StringArray tokens;
        EXPECT_EQ(plinth::addQuotedTokens(tokens, c.text, true, false), static_cast<int>(c.tokens.size()));
        EXPECT_EQ(toVector(tokens), c.tokens);
    }

    // Keeping the quotes, or not preserving quoted strings, is the framework's tokeniser.
    juce::StringArray kept;
    EXPECT_EQ(plinth::addQuotedTokens(kept, "a \"b c\"", true, true), 2);
    EXPECT_EQ(toVector(kept), (std::vector<juce::String> { "a", "\"b c\"" }));
    juce::StringArray plain;
    // The space inside the quotes now separates as well, giving a, "b and c" with the quote
    // characters left in.
    EXPECT_EQ(plinth::addQuotedTokens(plain, "a \"b c\"", false, false), 3);
}

TEST(StringUtilities, QuotedTokensRoundTripThroughQuotedJoin)
{
    // String-array values are stored as their strings, each in double quotes, separated by spaces.
    const std::vector<juce::String> values = { "plain", "two words", "", euro, R"(back\slash)", "tab\there" };
    // The values are wrapped without escaping, so none of them contains a double quote. The
    // backslash comes back as it was, since this tokeniser does not treat it as an escape.
    juce::StringArray quoted;
    for (const auto& v : values)
        quoted.add("\"" + v + "\"");

    juce::StringArray tokens;
    EXPECT_EQ(plinth::addQuotedTokens(tokens, quoted.joinIntoString(" "), true, false),
              static_cast<int>(values.size()));
    EXPECT_EQ(toVector(tokens), values);
}

TEST(StringUtilities, SplitterPieces)
{
    struct Case
    {
        juce::String text;
        juce::String separators;
        std::vector<juce::String> pieces;
    };
    // Each character of the separator text splits on its own, and n separators in the text give n
    // + 1 pieces. So "a;b,c;" has four, the last one empty, and empty text still has one.
    const Case cases[] = {
        { "a,b", ",", { "a", "b" } },
        { "a,,b", ",", { "a", "", "b" } },
        { "abc", ",", { "abc" } },
        { ",", ",", { "", "" } },
        { "", ",", { "" } },
        { "a;b,c;", ",;", { "a", "b", "c", "" } },
        { "aXbx", "x", { "aXb", "" } }, // case-sensitive
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        plinth::StringSplitter splitter(c.text, c.separators);
        EXPECT_EQ(splitter.getNumPieces(), static_cast<int>(c.pieces.size()));
        std::vector<juce::String> pieces;
        // The end is asked of the splitter, because reaching the end of the text is not enough: in
        // "," an empty piece is still due after the separator.
        for (auto it = splitter.begin(); !splitter.isEnd(it);)
            pieces.push_back(splitter.next(it));
        EXPECT_EQ(pieces, c.pieces);
    }

    plinth::StringSplitter splitter("a b", " ");
    EXPECT_FALSE(splitter.textDiffers("a b"));
    splitter.setText("x y z");
    EXPECT_EQ(splitter.getNumPieces(), 3);
    // Replacing the separators applies to the text already set. The spaces are now ordinary
    // characters and stay in the pieces.
    splitter.setSeparators("y");
    auto it = splitter.begin();
    EXPECT_EQ(splitter.next(it), "x ");
    EXPECT_EQ(splitter.next(it), " z");
    EXPECT_TRUE(splitter.isEnd(it));
}

TEST(StringUtilities, LinesAndWhitespace)
{
    juce::StringArray lines;
    plinth::splitLines("a\r\nb", lines, true, false);
    EXPECT_EQ(toVector(lines), (std::vector<juce::String> { "a", "b" }));
    lines.clear();
    // With empty lines kept, \r and \n count as two breaks, so an empty line appears between a and
    // b, and another after the final \n.
    plinth::splitLines(" a \r\nb\n", lines, true, true);
    EXPECT_EQ(toVector(lines), (std::vector<juce::String> { "a", "", "b", "" }));

    juce::StringArray pieces;
    // Pieces that are empty or hold just whitespace are dropped, while the space in front of the 2
    // is kept.
    plinth::splitAtAnyOf("1, 2,, ,3", pieces, ",", false);
    EXPECT_EQ(toVector(pieces), (std::vector<juce::String> { "1", " 2", "3" }));

    // Each break character becomes one space, so \r\n gives two and the length stays the same.
    EXPECT_EQ(plinth::replaceLineBreaks("a\r\nb\nc"), "a  b c");
    EXPECT_EQ(plinth::collapseWhitespace(" a  \tb "), " a b ");
    EXPECT_EQ(plinth::collapseWhitespace("\n\n" + euro + "\r\n"), " " + euro + " ");

    // The second argument is a set of characters, removed from the end until one outside the set
    // is met; the dot inside take.wav is therefore kept.
    EXPECT_EQ(plinth::trimTrailingCharacters("take. . .", ". "), "take");
    EXPECT_EQ(plinth::trimTrailingCharacters("take.wav", ". "), "take.wav");
    EXPECT_EQ(plinth::trimTrailingCharacters(". . ", ". "), "");
}

TEST(StringUtilities, NamesAndPadding)
{
    EXPECT_TRUE(plinth::isIdentifier("a-b_1"));
    EXPECT_FALSE(plinth::isIdentifier("1a"));
    EXPECT_FALSE(plinth::isIdentifier(""));
    EXPECT_TRUE(plinth::isAlphanumericIdentifier("ab1"));
    EXPECT_FALSE(plinth::isAlphanumericIdentifier("a-b"));
    // The end index is exclusive: 2 to 4 covers just "ab", while starting at 1 takes in a hyphen.
    // An empty range counts as true.
    EXPECT_TRUE(plinth::isAlphanumeric("--ab--", 2, 4));
    EXPECT_FALSE(plinth::isAlphanumeric("--ab--", 1, 4));
    EXPECT_TRUE(plinth::isAlphanumeric("--", 1, 1));
    // An end of -1 means up to the end of the text.
    EXPECT_TRUE(plinth::isNameText("x_y-z", 0, -1));
    EXPECT_FALSE(plinth::isNameText("x y", 0, -1));

    EXPECT_EQ(plinth::zeroPad(7, 3), "007");
    EXPECT_EQ(plinth::zeroPad(1234, 3), "1234");
    EXPECT_EQ(plinth::zeroPad(0, 0), "0");
    // The fraction is cut off, not rounded, so 7.9 pads as 7.
    EXPECT_EQ(plinth::zeroPad(7.9, 3), "007");
    // Padding is capped: a width of 40 adds 16 zeros, giving 17 characters in all.
    EXPECT_EQ(plinth::zeroPad(static_cast<juce::uint64>(5), 40), juce::String::repeatedString("0", 16) + "5");

    // The result is random, so repeated draws make a wrong length or letter more likely to show.
    // The allowed letters end at y.
    for (int i = 0; i < 50; ++i)
    {
        const auto letters = plinth::randomLetters();
        EXPECT_TRUE(letters.length() >= 10 && letters.length() <= 29) << letters;
        EXPECT_TRUE(letters.containsOnly("abcdefghijklmnopqrstuvwxy")) << letters;
    }
}

TEST(StringUtilities, AppendIteratorsAndArrays)
{
    const std::vector<juce::juce_wchar> characters = { 'a', 0x20AC, 0x1D11E };
    juce::String text = ">";
    // std::copy takes its output iterator by value, so the iterator has to refer to the text
    // itself for the appended characters to arrive there.
    std::copy(characters.begin(), characters.end(), plinth::StringAppendIterator(text));
    EXPECT_EQ(text, ">a" + euro + utf8("\xf0\x9d\x84\x9e"));

    juce::StringArray array;
    const std::vector<juce::String> words = { "b", "a", "b" };
    std::copy(words.begin(), words.end(), plinth::StringArrayAppendIterator(array));
    EXPECT_EQ(toVector(array), words);
    EXPECT_EQ(plinth::countOccurrences(array, "b"), 2);
    EXPECT_EQ(plinth::countOccurrences(array, "B"), 0);

    juce::StringArray result;
    // Every occurrence of a listed string is left out, so both b entries go, and the c that is not
    // in the array has no effect. The array itself keeps its contents for the steps below.
    plinth::subtractStrings(result, array, juce::StringArray("b", "c"));
    EXPECT_EQ(toVector(result), (std::vector<juce::String> { "a" }));

    array.add("c");
    plinth::reverseStrings(array);
    EXPECT_EQ(toVector(array), (std::vector<juce::String> { "c", "b", "a", "b" }));
    plinth::swapStrings(array, 0, 2);
    EXPECT_EQ(toVector(array), (std::vector<juce::String> { "a", "b", "c", "b" }));
    EXPECT_TRUE(plinth::isEmptyArray(juce::StringArray()));
}
