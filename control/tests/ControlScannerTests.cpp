/*
 * Pins the token numbers that the scanner gives to punctuation, keywords, numbers, names and
 * quoted texts. A text runs through a token stream on the calling thread's scanner until -1 for
 * its end or -2 for no match, and the whole sequence is compared. Renumbering a token therefore
 * breaks these tables.
 */
#include "control/ControlScanner.h"
#include "foundation/slyde/StringTextSource.h"
#include "foundation/slyde/TokenStream.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using control::ControlScanner;

namespace
{
std::vector<int32_t> idsOf(const juce::String& text, std::vector<juce::String>* texts = nullptr)
{
    slyde::StringTextSource source(text);
    slyde::TokenStream stream(source, ControlScanner::getInstance());
    std::vector<int32_t> ids;
    // The limit ends the loop even if the scanner never reports an end.
    while (ids.size() < 50)
    {
        juce::String tokenText;
        ids.push_back(stream.nextToken(tokenText));
        // Stored before the stop check, so the closing token adds an entry too; it is the empty
        // last text in TokenTexts.
        if (texts != nullptr)
            texts->push_back(tokenText);
        if (ids.back() == ControlScanner::endOfText || ids.back() == ControlScanner::noMatch)
            break;
    }
    return ids;
}
} // namespace

TEST(ControlScanner, TokensAndTieBreaks)
{
    struct Case
    {
        const char* text;
        std::vector<int32_t> ids;
    };
    // The longest match wins: ".[" is the single token 13, not 1 and 8. A number takes no leading
    // zeros, so "007" yields three tokens of kind 30: 0, 0 and 7.
    const Case cases[] = {
        { ". @ * ~ ( ) [ ] { }", { 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, -1 } },
        { ".{ .[ .= ==", { 12, 13, 14, 15, -1 } },
        { "nil app cat cmd mod reg fam dev grp ctl true false th",
          { 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, -1 } },
        // Keywords win over identifiers of the same text only; longer identifiers win.
        { "nil null nils Nil trueish", { 16, 33, 33, 33, 33, -1 } },
        { "0 12 -7 007", { 30, 30, 30, 30, 30, 30, -1 } },
        { "0x 0x2a 0xFFFF", { 31, 31, 31, -1 } },
        { "1. 0.5 2.25 1e+20 1e-05 2.5E3 -0.5 0.05 -3.", { 32, 32, 32, 32, 32, 32, 32, 32, 32, -1 } },
        { "SetNormal(.[0.5])", { 33, 6, 13, 32, 9, 7, -1 } },
        { "@ctl[0x7][0x1][][0x2a] .= x", { 2, 25, 8, 31, 9, 8, 31, 9, 8, 9, 8, 31, 9, 14, 33, -1 } },
        { R"("a \" b" "" ,)", { 35, 35, 34, -1 } },
        { "\t\n a", { 33, -1 } },
        { "", { -1 } },
        { "%", { -2 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(c.text), c.ids) << c.text;
}

TEST(ControlScanner, TokenTexts)
{
    // Token texts are the raw source: quotes and backslashes stay in, and unescaping is left to
    // the reader of the token.
    std::vector<juce::String> texts;
    idsOf(R"(-0.5 "x\\y" 0x1F abc1)", &texts);
    EXPECT_EQ(texts, (std::vector<juce::String> { "-0.5", R"("x\\y")", "0x1F", "abc1", "" }));
}

TEST(ControlScanner, EachThreadReadsWithItsOwnScanner)
{
    const auto* here = &ControlScanner::getInstance();
    const ControlScanner* there = nullptr;
    std::vector<int32_t> idsThere;
    std::thread reader([&] {
        there = &ControlScanner::getInstance();
        idsThere = idsOf("@mod[0x3]");
    });
    tarvelion::test::ThreadJoiner joinReader(reader);
    const auto idsHere = idsOf("@mod[0x3]");
    // The join must come before the comparisons, as the other thread writes there and idsThere
    // without a lock.
    reader.join();
    EXPECT_NE(here, there);
    EXPECT_EQ(idsHere, idsThere);
    EXPECT_EQ(&ControlScanner::getInstance(), here);
}
