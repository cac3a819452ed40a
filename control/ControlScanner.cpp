#include "control/ControlScanner.h"

#include <utility>

namespace control
{
namespace
{
using slyde::Automaton;
using RulePtr = Automaton::RulePtr;

RulePtr then(RulePtr first, RulePtr second)
{
    return std::make_unique<Automaton::ConcatenationRule>(std::move(first), std::move(second));
}

RulePtr either(RulePtr first, RulePtr second)
{
    return std::make_unique<Automaton::AlternationRule>(std::move(first), std::move(second));
}

RulePtr anyNumberOf(RulePtr rule) { return std::make_unique<Automaton::RepetitionRule>(std::move(rule)); }

RulePtr digits() { return anyNumberOf(Automaton::digit()); }

/** An optional "-", then "0" or 1-9 and any digits: so "-0" starts a real number like "-0.5". */
RulePtr realIntegerPart()
{
    return then(Automaton::optional(Automaton::literal("-")),
                either(Automaton::literal("0"), then(Automaton::range('1', '9'), digits())));
}

/** "e" or "E", an optional sign, at least one digit. */
RulePtr exponent()
{
    return then(Automaton::anyOf("eE"),
                then(Automaton::optional(Automaton::anyOf("+-")), then(Automaton::digit(), digits())));
}

/** What the number writer produces, which is what a C stream writes for a double: an integer part,
    then "." with any fraction digits (leading zeros allowed) and an optional exponent, or an
    exponent alone ("1e+20"). Plain integers stay integer tokens; the value readers accept both. */
RulePtr realNumber()
{
    auto pointForm = then(Automaton::literal("."), then(digits(), Automaton::optional(exponent())));
    return then(realIntegerPart(), either(std::move(pointForm), exponent()));
}
} // namespace

ControlScanner::ControlScanner() : Scanner(endOfText, noMatch)
{
    addSkipCharacters(" \t\n");

    // Declaration order decides ties between equally long matches: literals and keywords first.
    static constexpr std::pair<Token, const char*> literals[] = {
        { dot, "." },
        { at, "@" },
        { star, "*" },
        { tilde, "~" },
        { doubleQuote, "\"" },
        { openParen, "(" },
        { closeParen, ")" },
        { openBracket, "[" },
        { closeBracket, "]" },
        { openBrace, "{" },
        { closeBrace, "}" },
        { dotOpenBrace, ".{" },
        { dotOpenBracket, ".[" },
        { dotEquals, ".=" },
        { equalEquals, "==" },
        { nilWord, "nil" },
        { appWord, "app" },
        { catWord, "cat" },
        { cmdWord, "cmd" },
        { modWord, "mod" },
        { regWord, "reg" },
        { famWord, "fam" },
        { devWord, "dev" },
        { grpWord, "grp" },
        { ctlWord, "ctl" },
        { trueWord, "true" },
        { falseWord, "false" },
        { thWord, "th" },
        { comma, "," },
    };
    for (const auto& [id, text] : literals)
        addLiteral(id, text);

    addInteger(integer);
    addHexInteger(hexInteger);
    getAutomaton().addRule(real, realNumber());
    addQuotedString(quotedString, '"', '\\');
    addIdentifier(identifier);

    // Compiled now, so that a scan allocates no rule state later.
    getAutomaton().compile();
}

ControlScanner& ControlScanner::getInstance()
{
    // The automaton keeps marks while it runs, so sharing one instance across threads would race.
    thread_local ControlScanner instance;
    return instance;
}
} // namespace control
