/*
 * Checks the token stream on a small scanner with two literal words, by looking ahead, taking
 * tokens and running past the end. The stream pulls text from the source, cuts it by the scanner's
 * rules and keeps tokens that were peeked at until they are taken.
 */
#include "foundation/slyde/StringTextSource.h"
#include "foundation/slyde/TokenStream.h"

#include <gtest/gtest.h>

namespace
{
// Negative, so the two cannot be mistaken for the literal ids 0 and 1.
constexpr int32_t streamEndToken = -1;
constexpr int32_t streamErrorToken = -2;

class BaseScanner : public slyde::Scanner
{
public:
    BaseScanner() : Scanner(streamEndToken, streamErrorToken)
    {
        addSkipCharacters(" \t\n");
        addLiteral(0, "base");
    }
};

// Declarations made after the base constructor are in force at the first scan.
class DerivedScanner : public BaseScanner
{
public:
    DerivedScanner() { addLiteral(1, "derived"); }
};
} // namespace

TEST(TokenStream, PeekLooksAheadAndCopiesShareOnePosition)
{
    DerivedScanner scanner;
    slyde::StringTextSource source("derived base derived");
    slyde::TokenStream stream(source, scanner);

    juce::String text;
    EXPECT_EQ(stream.nextToken(text), 1);
    EXPECT_EQ(text, "derived");
    // Distances count from 1, the token to be taken next. Peeking two ahead first must not lose
    // the nearer one.
    EXPECT_EQ(stream.peekToken(2), 1);
    EXPECT_EQ(stream.peekToken(1), 0);

    // A copy is the same stream: taking through it moves the original too.
    slyde::TokenStream copy(stream);
    EXPECT_EQ(copy.nextToken(text), 0);
    EXPECT_EQ(text, "base");
    EXPECT_EQ(stream.peekToken(1), 1);
    EXPECT_EQ(stream.nextToken(text), 1);
    EXPECT_EQ(text, "derived");
    EXPECT_EQ(copy.nextToken(text), streamEndToken);
}

TEST(TokenStream, EndOfInputLasts)
{
    DerivedScanner scanner;
    for (const char* input : { "", " \t\n ", "base" })
    {
        slyde::StringTextSource source(input);
        slyde::TokenStream stream(source, scanner);
        if (juce::String(input) == "base")
        {
            EXPECT_EQ(stream.nextToken(), 0);
        }

        juce::String text;
        EXPECT_EQ(stream.nextToken(text), streamEndToken) << input;
        EXPECT_EQ(stream.peekToken(3), streamEndToken);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(stream.nextToken(text), streamEndToken);
            EXPECT_TRUE(text.isEmpty());
        }
    }
}

TEST(TokenStream, UnknownTextIsOneErrorTokenThenTheEnd)
{
    DerivedScanner scanner;
    slyde::StringTextSource source("base ? derived");
    slyde::TokenStream stream(source, scanner);

    // The three tokens are base, the error and the end.
    EXPECT_EQ(stream.peekToken(3), streamEndToken);
    juce::String text;
    EXPECT_EQ(stream.nextToken(text), 0);
    EXPECT_EQ(stream.nextToken(text), streamErrorToken);
    // The error token swallows everything from the first unmatched character, even the word
    // derived, which would match by itself.
    EXPECT_EQ(text, "? derived");
    EXPECT_EQ(stream.nextToken(text), streamEndToken);
    EXPECT_EQ(stream.nextToken(text), streamEndToken);
}
