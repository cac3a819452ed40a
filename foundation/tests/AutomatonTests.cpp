#include "foundation/slyde/Automaton.h"
#include "foundation/slyde/LineWriter.h"
#include "foundation/slyde/StringTextSource.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using slyde::Automaton;

namespace
{
constexpr int32_t automatonEndToken = -1;
constexpr int32_t automatonErrorToken = -2;

using Token = std::pair<int32_t, std::vector<int32_t>>;

std::vector<int32_t> symbolsOf(const juce::String& text)
{
    std::vector<int32_t> symbols;
    for (auto c : text)
        symbols.push_back(static_cast<int32_t>(c));
    return symbols;
}

Token token(int32_t id, const juce::String& text) { return { id, symbolsOf(text) }; }

/** Every token of the text, the end token included (at most 50, in case a run never ends). */
std::vector<Token> runAll(Automaton& automaton, const juce::String& text)
{
    slyde::StringTextSource source(text);
    std::vector<Token> tokens;
    while (tokens.size() < 50)
    {
        Token t;
        t.first = automaton.run(source, t.second);
        tokens.push_back(t);
        if (t.first == automatonEndToken)
            break;
    }
    return tokens;
}

Automaton::RulePtr symbolRule(int32_t c) { return std::make_unique<Automaton::SymbolMatchingRule>(c); }

Automaton::RulePtr identifierRule()
{
    return std::make_unique<Automaton::ConcatenationRule>(
        Automaton::letter(), std::make_unique<Automaton::RepetitionRule>(Automaton::letterOrDigit()));
}

juce::String fromCodePoints(std::initializer_list<juce::juce_wchar> codePoints)
{
    juce::String text;
    for (auto c : codePoints)
        text += c;
    return text;
}
} // namespace

TEST(Automaton, EndOfInputAndSkippedText)
{
    Automaton automaton(automatonEndToken, automatonErrorToken);
    automaton.addSkipRule(std::make_unique<Automaton::RepetitionRule>(Automaton::anyOf(" \t\n")));
    automaton.addRule(1, Automaton::literal("ab"));

    EXPECT_EQ(runAll(automaton, ""), (std::vector<Token> { token(automatonEndToken, "") }));
    // Only skipped characters: the end token, carrying what was skipped.
    EXPECT_EQ(runAll(automaton, " \t\n "), (std::vector<Token> { token(automatonEndToken, " \t\n ") }));
    EXPECT_EQ(runAll(automaton, " ab\tab "),
              (std::vector<Token> { token(1, "ab"), token(1, "ab"), token(automatonEndToken, " ") }));

    // Without rules every run is a failed match that consumes nothing.
    Automaton empty(automatonEndToken, automatonErrorToken);
    slyde::StringTextSource source("ab");
    std::vector<int32_t> text { 1, 2 };
    EXPECT_EQ(empty.run(source, text), automatonErrorToken);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(source.next(), 'a');
}

TEST(Automaton, LongestMatchLooksOneSymbolAhead)
{
    Automaton automaton(automatonEndToken, automatonErrorToken);
    automaton.addRule(1, Automaton::literal("1"));
    automaton.addRule(2, Automaton::literal("123"));
    automaton.addRule(3, symbolRule('='));
    automaton.addRule(4, Automaton::literal("=="));
    automaton.addFallbackRule(5, identifierRule());

    struct Case
    {
        const char* text;
        std::vector<Token> expected;
    };
    const Case cases[] = {
        { "123", { token(2, "123"), token(automatonEndToken, "") } },
        // "1" accepted earlier is not remembered: 12 is neither token.
        { "12", { token(automatonErrorToken, "12"), token(automatonEndToken, "") } },
        { "1=", { token(1, "1"), token(3, "="), token(automatonEndToken, "") } },
        { "==", { token(4, "=="), token(automatonEndToken, "") } },
        { "===", { token(4, "=="), token(3, "="), token(automatonEndToken, "") } },
        { "=x", { token(3, "="), token(5, "x"), token(automatonEndToken, "") } },
        // The dead state: the first symbol nothing accepts takes the rest of the input with it.
        { "=!==", { token(3, "="), token(automatonErrorToken, "!=="), token(automatonEndToken, "") } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(runAll(automaton, c.text), c.expected) << c.text;
}

TEST(Automaton, EarlierDeclarationsWinTiesAndRulesBeatFallbacks)
{
    // The identifier is declared first, but as a fallback it still ranks after the keyword.
    Automaton automaton(automatonEndToken, automatonErrorToken);
    automaton.addSkipRule(std::make_unique<Automaton::RepetitionRule>(symbolRule(' ')));
    automaton.addFallbackRule(9, identifierRule());
    automaton.addRule(1, Automaton::literal("if"));
    automaton.addRule(2, Automaton::literal("if")); // shadowed by the first declaration

    EXPECT_EQ(runAll(automaton, "if iffy i"),
              (std::vector<Token> { token(1, "if"), token(9, "iffy"), token(9, "i"), token(automatonEndToken, "") }));
    EXPECT_FALSE(automaton.isTokenFree(2));
    EXPECT_FALSE(automaton.isTokenFree(9));
    EXPECT_TRUE(automaton.isTokenFree(3));
}

TEST(Automaton, RepetitionAtTheStartOfATokenAfterSkippedText)
{
    // x* y: the token may begin with the repeated part or with y itself.
    Automaton automaton(automatonEndToken, automatonErrorToken);
    automaton.addSkipRule(std::make_unique<Automaton::RepetitionRule>(symbolRule(' ')));
    automaton.addRule(1, std::make_unique<Automaton::ConcatenationRule>(
                             std::make_unique<Automaton::RepetitionRule>(symbolRule('x')), symbolRule('y')));
    EXPECT_EQ(runAll(automaton, "xxy y  xy"),
              (std::vector<Token> { token(1, "xxy"), token(1, "y"), token(1, "xy"), token(automatonEndToken, "") }));
    EXPECT_EQ(runAll(automaton, "xx"),
              (std::vector<Token> { token(automatonErrorToken, "xx"), token(automatonEndToken, "") }));
}

TEST(Automaton, QuotedStringTakesEscapesAndEveryCodePoint)
{
    Automaton automaton(automatonEndToken, automatonErrorToken);
    automaton.addRule(1, Automaton::quotedString('"', '\\'));

    const auto euro = fromCodePoints({ '"', 0x20AC, ' ', 0x4E2D, 0x6587, 0x1F600, 0x10FFFF, '"' });
    struct Case
    {
        juce::String text;
        int32_t expected;
    };
    const Case cases[] = {
        { "\"\"", 1 },
        { "\"plain text\"", 1 },
        { "\"a\\\"b\"", 1 },                 // "a\"b"
        { "\"a\\\\\"", 1 },                  // "a\\"
        { "\"\\\\\\\"\"", 1 },               // "\\\""
        { euro, 1 },                         // beyond U+00FF, up to the largest code point
        { "\"a\\b\"", automatonErrorToken }, // an escape before anything but quote or escape
        { "\"open", automatonErrorToken },
        { "\"a\\\"", automatonErrorToken }, // the escaped quote does not close
    };
    for (const auto& c : cases)
    {
        const auto tokens = runAll(automaton, c.text);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.front(), token(c.expected, c.text)) << c.text;
    }
}

TEST(Automaton, AnyExceptCoversTheWholeCodePointRange)
{
    struct Case
    {
        int32_t symbol;
        bool single; // matched by anyExcept('b')
        bool pair;   // matched by anyExcept('b', 'a')
    };
    const Case cases[] = {
        { 0, true, true },      { 'a', true, false },     { 'b', false, false },
        { 'c', true, true },    { 0xFF, true, true },     { 0x100, true, true },
        { 0x20AC, true, true }, { 0x10FFFF, true, true }, { 0x110000, false, false },
    };
    for (bool usePair : { false, true })
    {
        Automaton automaton(automatonEndToken, automatonErrorToken);
        automaton.addRule(1, usePair ? Automaton::anyExcept('b', 'a') : Automaton::anyExcept('b'));
        for (const auto& c : cases)
        {
            const wchar_t text[] = { static_cast<wchar_t>(c.symbol) };
            core::IteratorRangeSource<wchar_t const*> source(text, text + 1);
            std::vector<int32_t> symbols;
            EXPECT_EQ(automaton.run(source, symbols), (usePair ? c.pair : c.single) ? 1 : automatonErrorToken)
                << "symbol " << c.symbol << (usePair ? " (pair)" : "");
        }
        // Three range states at most, not one state per symbol.
        EXPECT_LT(automaton.getNumStates(), 10u);
    }

    // Neighbouring excluded symbols leave no empty range in between.
    Automaton adjacent(automatonEndToken, automatonErrorToken);
    adjacent.addRule(1, Automaton::anyExcept(0, 1));
    EXPECT_EQ(runAll(adjacent, "2"), (std::vector<Token> { token(1, "2"), token(automatonEndToken, "") }));
}

TEST(Automaton, AddingARuleToAUsedAutomatonRebuilds)
{
    Automaton automaton(automatonEndToken, automatonErrorToken);
    automaton.addRule(1, Automaton::literal("a"));
    EXPECT_EQ(runAll(automaton, "b"),
              (std::vector<Token> { token(automatonErrorToken, "b"), token(automatonEndToken, "") }));

    automaton.addRule(2, Automaton::range('b', 'd'));
    EXPECT_EQ(runAll(automaton, "adb"),
              (std::vector<Token> { token(1, "a"), token(2, "d"), token(2, "b"), token(automatonEndToken, "") }));

    automaton.clear();
    EXPECT_TRUE(automaton.isTokenFree(1));
    EXPECT_TRUE(automaton.isTokenFree(2));
    EXPECT_EQ(automaton.getNumStates(), 0u);
    automaton.addRule(3, Automaton::literal("a"));
    EXPECT_EQ(runAll(automaton, "a"), (std::vector<Token> { token(3, "a"), token(automatonEndToken, "") }));
}

TEST(Automaton, PrintDumpsEachTokenRuleIndented)
{
    Automaton automaton(automatonEndToken, automatonErrorToken);
    automaton.addFallbackRule(7, std::make_unique<Automaton::RepetitionRule>(Automaton::optional(symbolRule('x'))));
    automaton.addRule(3, Automaton::literal("ab"));

    juce::StringArray lines;
    slyde::StringArrayLineWriter writer(&lines);
    automaton.print(writer);
    const juce::StringArray expected {
        "TokenRule(",
        " 3,",
        " ConcatenationRule(",
        "  SymbolMatchingRule(97)",
        "  ,",
        "  SymbolMatchingRule(98)",
        " )",
        ")",
        "TokenRule(",
        " 7,",
        " RepetitionRule(",
        "  AlternationRule(",
        "   SymbolMatchingRule(120)",
        "   ,",
        "   EmptyRule",
        "  )",
        " )",
        ")",
    };
    EXPECT_EQ(lines, expected);
}

TEST(Automaton, ClonedRuleMatchesLikeTheOriginal)
{
    const auto original = Automaton::quotedString('\'', '\\');
    Automaton automaton(automatonEndToken, automatonErrorToken);
    automaton.addRule(1, Automaton::RulePtr(original->clone()));
    EXPECT_EQ(runAll(automaton, "'it\\'s'"),
              (std::vector<Token> { token(1, "'it\\'s'"), token(automatonEndToken, "") }));
}
