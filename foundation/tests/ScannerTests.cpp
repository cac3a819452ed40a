/*
 * Declares tokens on a scanner, runs it over a short text and compares the full list of token ids
 * and texts with an expected one. scanAll drives that loop for the three tests, and NumberScanner
 * supplies a scanner with a single number form declared. Declarations come before the first scan,
 * and one scanner can then read several texts in turn. Where nothing matches, the error token
 * takes the rest of the text, so the end token follows it.
 */
#include "foundation/slyde/Scanner.h"
#include "foundation/slyde/StringTextSource.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Tokens = std::vector<std::pair<int32_t, juce::String>>;

// Unscoped with a fixed underlying type, so the values pass as int32_t ids without a cast. Those
// after integer count up from 2, which keeps them apart from the two negative ids.
enum : int32_t
{
    endToken = -1,
    errorToken = -2,
    integer = 1,
    unsignedInteger,
    hexInteger,
    hexByte,
    real,
    minus,
    keyword,
    identifier,
    quoted,
};

Tokens scanAll(slyde::Scanner& scanner, const juce::String& text)
{
    slyde::StringTextSource source(text);
    Tokens tokens;
    // The cap ends the loop for a scanner that fails to reach the end. Its list then lacks the end
    // token and the comparison fails instead of hanging.
    while (tokens.size() < 50)
    {
        juce::String tokenText;
        const auto id = scanner.scan(source, tokenText);
        tokens.emplace_back(id, tokenText);
        if (id == endToken)
            break;
    }
    return tokens;
}

/** One number declaration, with "-" and "." as literals around it, and spaces skipped. */
class NumberScanner : public slyde::Scanner
{
public:
    // The member pointer picks which number form is declared, so one class serves every row of the
    // table below.
    explicit NumberScanner(void (slyde::Scanner::*declare)(int32_t), int32_t id) : Scanner(endToken, errorToken)
    {
        addSkipCharacters(" ");
        addLiteral(minus, "-");
        (this->*declare)(id);
    }
};
} // namespace

TEST(Scanner, NumberDeclarations)
{
    struct Case
    {
        void (slyde::Scanner::*declare)(int32_t);
        int32_t id;
        const char* text;
        Tokens expected;
    };
    // A sign belongs to an integer only before a non-zero digit: "-7" is one token, "-0" is two. A
    // leading zero stands alone, so "007" gives three. A hex byte takes exactly two digits:
    // "0xabc" yields "0xab" and leaves "c" as an error.
    const Case cases[] = {
        { &slyde::Scanner::addInteger,
          integer,
          "0 42 -7",
          { { integer, "0" }, { integer, "42" }, { integer, "-7" }, { endToken, "" } } },
        { &slyde::Scanner::addInteger,
          integer,
          "007",
          { { integer, "0" }, { integer, "0" }, { integer, "7" }, { endToken, "" } } },
        { &slyde::Scanner::addInteger, integer, "-0", { { minus, "-" }, { integer, "0" }, { endToken, "" } } },
        { &slyde::Scanner::addUnsignedInteger,
          unsignedInteger,
          "-12 30",
          { { minus, "-" }, { unsignedInteger, "12" }, { unsignedInteger, "30" }, { endToken, "" } } },
        { &slyde::Scanner::addHexInteger,
          hexInteger,
          "0x 0x1fA",
          { { hexInteger, "0x" }, { hexInteger, "0x1fA" }, { endToken, "" } } },
        { &slyde::Scanner::addHexInteger, hexInteger, "0X1", { { errorToken, "0X1" }, { endToken, "" } } },
        { &slyde::Scanner::addHexByte,
          hexByte,
          "0x0F 0xab",
          { { hexByte, "0x0F" }, { hexByte, "0xab" }, { endToken, "" } } },
        { &slyde::Scanner::addHexByte,
          hexByte,
          "0xabc",
          { { hexByte, "0xab" }, { errorToken, "c" }, { endToken, "" } } },
        { &slyde::Scanner::addHexByte, hexByte, "0xa", { { errorToken, "0xa" }, { endToken, "" } } },
        { &slyde::Scanner::addReal,
          real,
          "1. 1.5 1.05 -2.0",
          { { real, "1." }, { real, "1.5" }, { real, "1.05" }, { real, "-2.0" }, { endToken, "" } } },
        { &slyde::Scanner::addReal, real, "1", { { errorToken, "1" }, { endToken, "" } } },
        { &slyde::Scanner::addReal, real, ".5", { { errorToken, ".5" }, { endToken, "" } } },
    };
    for (const auto& c : cases)
    {
        NumberScanner scanner(c.declare, c.id);
        EXPECT_EQ(scanAll(scanner, c.text), c.expected) << c.text;
    }
}

TEST(Scanner, KeywordsBeatIdentifiersWhateverTheOrder)
{
    for (bool identifierFirst : { false, true })
    {
        slyde::Scanner scanner(endToken, errorToken);
        scanner.addSkipCharacters(" \t\n");
        if (identifierFirst)
            scanner.addIdentifier(identifier);
        scanner.addLiteral(keyword, "true");
        scanner.addAlternatives(minus, { "neg", "minus" });
        if (!identifierFirst)
            scanner.addIdentifier(identifier);

        // "true" fits both declarations at equal length and the keyword wins; "trueish" is longer
        // as an identifier, so that wins. "True" shows that case counts.
        const Tokens expected { { keyword, "true" },  { identifier, "trueish" }, { identifier, "True" },
                                { minus, "minus" },   { minus, "neg" },          { identifier, "x1" },
                                { errorToken, "_y" }, { endToken, "" } };
        EXPECT_EQ(scanAll(scanner, "true trueish\tTrue\nminus neg x1 _y"), expected) << identifierFirst;
    }
}

TEST(Scanner, QuotedStringKeepsEscapesAndCharactersBeyondLatin1)
{
    slyde::Scanner scanner(endToken, errorToken);
    scanner.addSkipCharacters(" ");
    scanner.addQuotedString(quoted, '"', '\\');
    scanner.addSymbol(keyword, 0x20AC); // a declared symbol outside ASCII

    juce::String cjk;
    // The second character is also the declared symbol; inside quotes it must stay part of the
    // string.
    cjk << "\"" << juce::String::charToString(0x4E2D) << juce::String::charToString(0x20AC) << "\"";
    const Tokens expected {
        { quoted, "\"a\\\"b\\\\\"" }, { quoted, cjk }, { keyword, juce::String::charToString(0x20AC) }, { endToken, "" }
    };
    EXPECT_EQ(scanAll(scanner, "\"a\\\"b\\\\\" " + cjk + " " + juce::String::charToString(0x20AC)), expected);
    // A backslash before n is no accepted escape here, so the error swallows the intact "ok"
    // string as well.
    EXPECT_EQ(scanAll(scanner, "\"a\\nb\" \"ok\""), (Tokens { { errorToken, "\"a\\nb\" \"ok\"" }, { endToken, "" } }));
    EXPECT_TRUE(scanner.selfCheck());
}
