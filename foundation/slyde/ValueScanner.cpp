/*
 * Declares the tokens of the value text syntax to the Scanner base class and compiles them into
 * one automaton. Fixed texts come first, then the time units with their spellings, then the open
 * patterns for numbers, quoted strings and identifiers. The longest match wins, so the order
 * matters where two tokens match the same text.
 */
#include "foundation/slyde/ValueScanner.h"

namespace slyde
{
ValueScanner::ValueScanner() : Scanner(endOfText, noMatch)
{
    addSkipCharacters(" \t\n");

    // Declaration order decides ties between equally long matches.
    static constexpr std::pair<Token, const char*> literals[] = {
        { comma, "," },
        { backQuote, "`" },
        { hash, "#" },
        { at, "@" },
        { semicolon, ";" },
        { equals, "=" },
        { openBracket, "[" },
        { closeBracket, "]" },
        { openBrace, "{" },
        { closeBrace, "}" },
        { dotOpenBracket, ".[" },
        { dotCloseBracket, ".]" },
        { dotOpenBrace, ".{" },
        { dotCloseBrace, ".}" },
        { atOpenBracket, "@[" },
        { atCloseBracket, "@]" },
        { atOpenBrace, "@{" },
        { atCloseBrace, "@}" },
        { hashOpenBracket, "#[" },
        { hashCloseBracket, "#]" },
        { hashOpenBrace, "#{" },
        { hashCloseBrace, "#}" },
        { percentOpenBracket, "%[" },
        { percentCloseBracket, "%]" },
        { percentOpenBrace, "%{" },
        { percentCloseBrace, "%}" },
        { notEqual, "!=" },
        { equalEqual, "==" },
        { greater, ">" },
        { greaterOrEqual, ">=" },
        { less, "<" },
        { lessOrEqual, "<=" },
        { matchEquals, "*=" },
        { matchStartsWith, "*^" },
        { matchContains, "*/" },
        { matchEndsWith, "*$" },
        { starStar, "**" },
        { starDot, "*." },
        { starTilde, "*~" },
        { underscore, "_" },
        { minus, "-" },
        { n, "n" },
        { past, "past" },
        { now, "now" },
        { next, "next" },
    };
    for (const auto& [id, text] : literals)
        addLiteral(id, text);

    // The spellings of a unit share one token id. Case matters in the short forms: "M" is months
    // and "m" is minutes. "ms" gives one milliseconds token, as it is longer than "m".
    addAlternatives(years, { "Y", "years", "year" });
    addAlternatives(months, { "M", "months", "month" });
    addAlternatives(weeks, { "W", "weeks", "week" });
    addAlternatives(days, { "D", "days", "day" });
    addAlternatives(hours, { "h", "hours", "hour" });
    addAlternatives(minutes, { "m", "minutes", "minute" });
    addAlternatives(seconds, { "s", "seconds", "second" });
    addAlternatives(milliseconds, { "ms", "milliseconds", "millisecond" });

    // These words also fit the identifier pattern, so they must be declared before it; "trueish"
    // is still an identifier, being the longer match.
    addLiteral(trueWord, "true");
    addLiteral(falseWord, "false");
    // Length separates the number tokens: in "12.5" real takes four characters where integer takes
    // two, and "-5" is one integer, not minus and 5.
    addInteger(integer);
    addHexInteger(hexInteger);
    addReal(real);
    addQuotedString(quotedString, '"', '\\');
    addIdentifier(identifier);

    // Built here rather than at the first scan, so that nothing of the shared instance is allocated
    // after its construction: the leak counters of its parts then outlive it at exit.
    getAutomaton().compile();
}

ValueScanner& ValueScanner::getInstance()
{
    static ValueScanner instance; // one-time initialisation is thread-safe
    return instance;
}
} // namespace slyde
