/*
 * Runs short texts through the tokeniser and compares the token lists with expected ones held in a
 * table. The helper tokenise loads a text into a JUCE code document, walks an iterator over it and
 * records each read as an XmlToken, a token type with the characters it covers. Lists compare
 * through XmlToken's equality, and PrintTo renders a mismatch. The second test looks up colour
 * scheme entries with the same token type values, so the scheme's order has to follow the enum.
 */
#include "ormolay/tools/XmlCodeTokeniser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ormolay
{
namespace
{
using Kind = XmlCodeTokeniser::TokenType;

struct XmlToken
{
    int kind;
    std::string text;
    bool operator==(const XmlToken& other) const { return kind == other.kind && text == other.text; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// XmlToken. The kind is printed as its number, and the quotes make whitespace at the edge of a
// token visible.
void PrintTo(const XmlToken& token, std::ostream* out) { *out << token.kind << ":\"" << token.text << "\""; }

/** Every token of the text with the characters it covers, whitespace before it left out. */
std::vector<XmlToken> tokenise(const juce::String& text)
{
    juce::CodeDocument document;
    document.replaceAllContent(text);
    XmlCodeTokeniser tokeniser;
    juce::CodeDocument::Iterator source(document);
    std::vector<XmlToken> tokens;
    while (!source.isEOF())
    {
        // Whitespace is skipped before the start is noted, so leading blanks stay out of the
        // token's text. The end has to be tested again afterwards: with "a " the loop is entered
        // once more for the trailing space, and without the second test a token would be requested
        // at the end of the text.
        source.skipWhitespace();
        if (source.isEOF())
            break;
        const auto start = source.getPosition();
        const auto kind = tokeniser.readNextToken(source);
        const auto end = source.getPosition();
        // A read that consumes nothing would repeat forever. The expectation records the failure
        // without ending the test, and the break below leaves the loop with the tokens gathered so
        // far.
        EXPECT_GT(end, start) << "no progress in " << text;
        if (end <= start)
            break;
        // Iterator positions count characters in the document and serve directly as offsets into
        // text, which works while both hold the same characters.
        tokens.push_back({ kind, text.substring(start, end).toStdString() });
    }
    return tokens;
}
} // namespace

TEST(XmlCodeTokeniserTest, SplitsTextIntoTheTokensOfItsLexicalRules)
{
    const XmlToken error0 { Kind::tokenType_error, "0" };
    struct Case
    {
        const char* text;
        std::vector<XmlToken> tokens;
    };
    // The rows show where one read stops and the next begins. In "42abc" the number fails at 4,
    // which becomes a one-character error, the next read starts at 2 and fails the same way, and
    // abc is then an identifier. Open strings and comments run to the end of the text, line break
    // included.
    const Case cases[] = {
        { "0x1F", { { Kind::tokenType_integer, "0x1F" } } },
        { "017", { { Kind::tokenType_integer, "017" } } },
        { "09", { { Kind::tokenType_integer, "09" } } }, // not octal, so decimal
        { "42u", { { Kind::tokenType_integer, "42u" } } },
        { "0x", { error0, { Kind::tokenType_identifier, "x" } } },
        { "42abc",
          { { Kind::tokenType_error, "4" }, { Kind::tokenType_error, "2" }, { Kind::tokenType_identifier, "abc" } } },
        { "1.", { { Kind::tokenType_float, "1." } } },
        { ".5", { { Kind::tokenType_float, ".5" } } },
        { "1e5", { { Kind::tokenType_float, "1e5" } } },
        { "2f", { { Kind::tokenType_float, "2f" } } },
        { "1e", { { Kind::tokenType_error, "1" }, { Kind::tokenType_identifier, "e" } } },
        { ". 1", { { Kind::tokenType_punctuation, "." }, { Kind::tokenType_integer, "1" } } },
        { "-3", { { Kind::tokenType_integer, "-3" } } },
        { "-1.5e-2", { { Kind::tokenType_float, "-1.5e-2" } } },
        // The failed number after the minus takes the b with it.
        { "a-b", { { Kind::tokenType_identifier, "a" }, { Kind::tokenType_operator, "-b" } } },
        { "--3", { { Kind::tokenType_operator, "--" }, { Kind::tokenType_integer, "3" } } },
        { "x-=", { { Kind::tokenType_identifier, "x" }, { Kind::tokenType_operator, "-=" } } },
        { "@end @class wchar_t id Id",
          { { Kind::tokenType_keyword, "@end" },
            { Kind::tokenType_keyword, "@class" },
            { Kind::tokenType_keyword, "wchar_t" },
            { Kind::tokenType_keyword, "id" },
            { Kind::tokenType_identifier, "Id" } } },
        { "nullptr reinterpret_cast", // outside the list; the longest word in it
          { { Kind::tokenType_identifier, "nullptr" }, { Kind::tokenType_keyword, "reinterpret_cast" } } },
        { "<block id=\"a \\\" b\"/>",
          { { Kind::tokenType_operator, "<" },
            { Kind::tokenType_identifier, "block" },
            { Kind::tokenType_keyword, "id" },
            { Kind::tokenType_operator, "=" },
            { Kind::tokenType_string, "\"a \\\" b\"" },
            { Kind::tokenType_operator, "/" },
            { Kind::tokenType_operator, ">" } } },
        { "<!-- c",
          { { Kind::tokenType_operator, "<" },
            { Kind::tokenType_operator, "!" },
            { Kind::tokenType_operator, "--" },
            { Kind::tokenType_identifier, "c" } } },
        { "'open \n end", { { Kind::tokenType_string, "'open \n end" } } },
        { "/* open \n end", { { Kind::tokenType_comment, "/* open \n end" } } },
        { "/*/ x */y", { { Kind::tokenType_comment, "/*/ x */" }, { Kind::tokenType_identifier, "y" } } },
        { "// line\nz", { { Kind::tokenType_comment, "// line\n" }, { Kind::tokenType_identifier, "z" } } },
        { "#if x\n/=", { { Kind::tokenType_preprocessor, "#if x\n" }, { Kind::tokenType_operator, "/=" } } },
        { "<<= >> >< &&= &x ||= ^^ ++ += !=",
          { { Kind::tokenType_operator, "<<=" },
            { Kind::tokenType_operator, ">" },
            { Kind::tokenType_operator, ">" },
            { Kind::tokenType_operator, "><" },
            { Kind::tokenType_operator, "&&=" },
            { Kind::tokenType_operator, "&" },
            { Kind::tokenType_identifier, "x" },
            { Kind::tokenType_operator, "||=" },
            { Kind::tokenType_operator, "^^" },
            { Kind::tokenType_operator, "++" },
            { Kind::tokenType_operator, "+=" },
            { Kind::tokenType_operator, "!=" } } },
        { "({[,;:]}) $",
          { { Kind::tokenType_bracket, "(" },
            { Kind::tokenType_bracket, "{" },
            { Kind::tokenType_bracket, "[" },
            { Kind::tokenType_punctuation, "," },
            { Kind::tokenType_punctuation, ";" },
            { Kind::tokenType_punctuation, ":" },
            { Kind::tokenType_bracket, "]" },
            { Kind::tokenType_bracket, "}" },
            { Kind::tokenType_bracket, ")" },
            { Kind::tokenType_error, "$" } } },
    };
    // The text in the message names the failing row, and EXPECT rather than ASSERT lets the
    // remaining rows run.
    for (const auto& c : cases)
        EXPECT_EQ(tokenise(c.text), c.tokens) << c.text;
}

TEST(XmlCodeTokeniserTest, ColourSchemeNamesEachKindAtItsIndex)
{
    const auto scheme = XmlCodeTokeniser().getDefaultColourScheme();
    // An ASSERT, since the lookups below index the array by token type and need those entries to
    // exist.
    ASSERT_EQ(scheme.types.size(), 11);
    EXPECT_EQ(scheme.types[Kind::tokenType_error].name, "Error");
    EXPECT_EQ(scheme.types[Kind::tokenType_error].colour, juce::Colour(0xffcc0000));
    EXPECT_EQ(scheme.types[Kind::tokenType_string].name, "String");
    EXPECT_EQ(scheme.types[Kind::tokenType_string].colour, juce::Colour(0xff990099));
    EXPECT_EQ(scheme.types[Kind::tokenType_preprocessor].name, "Preprocessor Text");
    EXPECT_EQ(scheme.types[Kind::tokenType_preprocessor].colour, juce::Colour(0xff660000));
}
} // namespace ormolay
