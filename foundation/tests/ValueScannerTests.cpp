/*
 * Feeds short texts through the value scanner by way of a token stream and compares the token ids,
 * and in places the token texts, with expected lists. One helper drives the stream up to its end
 * token and the tests supply the inputs: ordinary syntax, tie-breaks, text that cannot start a
 * token, and quoted strings beyond Latin-1. Ids are written as numbers, so renumbering a token
 * fails here.
 */
#include "foundation/slyde/StringTextSource.h"
#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using slyde::ValueScanner;

namespace
{
/** The ids of every token of the text, the end token included. */
std::vector<int32_t> idsOf(const juce::String& text, std::vector<juce::String>* texts = nullptr)
{
    // Declared before the stream that reads from it, and therefore destroyed after it.
    slyde::StringTextSource source(text);
    slyde::TokenStream stream(source, ValueScanner::getInstance());
    std::vector<int32_t> ids;
    // The limit ends the loop even if the scanner keeps returning tokens without reaching the end.
    while (ids.size() < 50)
    {
        juce::String tokenText;
        ids.push_back(stream.nextToken(tokenText));
        if (texts != nullptr)
            texts->push_back(tokenText);
        if (ids.back() == ValueScanner::endOfText)
            break;
    }
    return ids;
}
} // namespace

TEST(ValueScanner, TokensOfTheValueSyntaxInOrder)
{
    std::vector<juce::String> texts;
    // "007" becomes three numbers because a number does not run on after a leading zero. "min" is
    // a plain word (59), although "m" and "ms" are units. The string token keeps its quotes and
    // its backslash.
    const auto ids = idsOf(R"(@42 #-1 "a\"b" 007 m ms min <= < =)", &texts);
    EXPECT_EQ(ids, (std::vector<int32_t> { 4, 56, 3, 56, 60, 56, 56, 56, 51, 53, 59, 32, 31, 6, -1 }));
    EXPECT_EQ(texts, (std::vector<juce::String> { "@", "42", "#", "-1", R"("a\"b")", "0", "0", "7", "m", "ms", "min",
                                                  "<=", "<", "=", "" }));
}

TEST(ValueScanner, TieBreaksAndNumberForms)
{
    struct Case
    {
        const char* text;
        std::vector<int32_t> ids;
    };
    // The longest match wins, and a keyword beats a word of equal length: "true" is 54 but
    // "trueish" is 59. Case matters, so "M" is 47 and "Day" is 59. A minus joins a number that
    // directly follows, making "-5" one token, but "-0" stays two. "0x" without digits is already
    // 57.
    const Case cases[] = {
        { "@ 42", { 4, 56, -1 } },
        { "true True trueish false", { 54, 59, 59, 55, -1 } },
        { "year years Y Years", { 46, 46, 46, 59, -1 } },
        { "M months month W weeks week", { 47, 47, 47, 48, 48, 48, -1 } },
        { "D day days Day h hour s second", { 49, 49, 49, 59, 50, 50, 52, 52, -1 } },
        { "minute milliseconds millisecond", { 51, 53, 53, -1 } },
        { "n now nowhere next past", { 42, 44, 59, 45, 43, -1 } },
        { "<= == != > >=", { 32, 28, 27, 29, 30, -1 } },
        { "=x", { 6, 59, -1 } },
        { "#[ #] #{ #} %[ %] %{ %}", { 21, 22, 19, 20, 25, 26, 23, 24, -1 } },
        { "@[ @] @{ @} .[ .] .{ .}", { 15, 16, 17, 18, 11, 12, 13, 14, -1 } },
        { ", ` ; [ ] { }", { 1, 2, 5, 7, 8, 9, 10, -1 } },
        { "*= *^ */ *$ ** *. *~", { 33, 34, 35, 36, 37, 38, 39, -1 } },
        { "-5", { 56, -1 } },
        { "- 5", { 41, 56, -1 } },
        { "-x", { 41, 59, -1 } },
        { "-0", { 41, 56, -1 } },
        { "0x 0x1F", { 57, 57, -1 } },
        { "1. 1.5 -2.25", { 58, 58, 58, -1 } },
        { "a_b", { 59, 40, 59, -1 } },
        { "x1y2", { 59, -1 } },
        { "\"\"", { 60, -1 } },
        { "", { -1 } },
        { " \t\n \n", { -1 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(c.text), c.ids) << c.text;
}

TEST(ValueScanner, CharactersThatStartNoTokenEndTheScan)
{
    // The last two are a string with a backslash before a letter and one that is never closed. A
    // carriage return fails too, unlike the tab and line feed skipped above.
    for (const char* bad : { "*", "!", ".", "&", "|", "(", ")", "?", "\r", "\"a\\b\"", "\"open" })
    {
        std::vector<juce::String> texts;
        const auto ids = idsOf(juce::String("1 ") + bad + " 2", &texts);
        // The -2 token takes everything left, so the trailing 2 is not scanned and the end follows
        // directly.
        EXPECT_EQ(ids, (std::vector<int32_t> { 56, -2, -1 })) << bad;
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[1], juce::String(bad) + " 2") << bad;
    }
}

TEST(ValueScanner, QuotedStringWithCharactersBeyondLatin1IsOneToken)
{
    const juce::String euro = juce::String::charToString(0x20AC);
    const juce::String cjk = juce::String::charToString(0x97F3) + juce::String::charToString(0x697D); // 音楽
    // Lies beyond the 16-bit range. Below it is combined with an escaped quote, which must not
    // close the string early.
    const juce::String emoji = juce::String::charToString(0x1F3B5);
    for (const auto& inner : { euro, "12 " + euro, cjk, emoji + "\\\"" + cjk })
    {
        const auto quoted = "\"" + inner + "\"";
        std::vector<juce::String> texts;
        EXPECT_EQ(idsOf(quoted + " x", &texts), (std::vector<int32_t> { 60, 59, -1 })) << quoted;
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), quoted);
    }
    // Outside quotes such a character starts no token.
    EXPECT_EQ(idsOf(euro), (std::vector<int32_t> { -2, -1 }));
}
