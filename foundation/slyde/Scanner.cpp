#include "foundation/slyde/Scanner.h"

#include "plinth/text/StringUtilities.h"

#include <algorithm>

namespace slyde
{
namespace
{
using RulePtr = Automaton::RulePtr;

RulePtr then(RulePtr first, RulePtr second)
{
    return std::make_unique<Automaton::ConcatenationRule>(std::move(first), std::move(second));
}

RulePtr either(RulePtr first, RulePtr second)
{
    return std::make_unique<Automaton::AlternationRule>(std::move(first), std::move(second));
}

RulePtr symbol(int32_t c) { return std::make_unique<Automaton::SymbolMatchingRule>(c); }

RulePtr anyNumberOf(RulePtr rule) { return std::make_unique<Automaton::RepetitionRule>(std::move(rule)); }

RulePtr hexDigit()
{
    return either(either(Automaton::range('0', '9'), Automaton::range('a', 'f')), Automaton::range('A', 'F'));
}

RulePtr unsignedInteger()
{
    return either(symbol('0'), then(Automaton::range('1', '9'), anyNumberOf(Automaton::digit())));
}

RulePtr integer()
{
    return either(symbol('0'), then(Automaton::optional(symbol('-')),
                                    then(Automaton::range('1', '9'), anyNumberOf(Automaton::digit()))));
}
} // namespace

Scanner::Scanner(int32_t endToken, int32_t errorToken) : automaton(endToken, errorToken) {}

Scanner::~Scanner() = default;

bool Scanner::selfCheck() { return true; }

int32_t Scanner::scan(core::Source<wchar_t>& source, juce::String& text)
{
    const int32_t token = automaton.run(source, symbols);
    text.clear();
    text.preallocateBytes(symbols.size());
    std::copy(symbols.begin(), symbols.end(), plinth::StringAppendIterator(text));
    return token;
}

void Scanner::addSkipCharacters(const juce::String& characters)
{
    automaton.addSkipRule(anyNumberOf(Automaton::anyOf(characters)));
}

void Scanner::addSymbol(int32_t id, int32_t c) { automaton.addRule(id, symbol(c)); }

void Scanner::addLiteral(int32_t id, const juce::String& text)
{
    automaton.addRule(id, text.length() == 1 ? symbol(static_cast<int32_t>(text[0])) : Automaton::literal(text));
}

void Scanner::addAlternatives(int32_t id, const juce::StringArray& texts)
{
    RulePtr rule;
    for (const auto& text : texts)
        rule = rule == nullptr ? Automaton::literal(text) : either(std::move(rule), Automaton::literal(text));
    jassert(rule != nullptr);
    if (rule != nullptr)
        automaton.addRule(id, std::move(rule));
}

void Scanner::addInteger(int32_t id) { automaton.addRule(id, integer()); }

void Scanner::addUnsignedInteger(int32_t id) { automaton.addRule(id, unsignedInteger()); }

void Scanner::addHexInteger(int32_t id)
{
    automaton.addRule(id, then(Automaton::literal("0x"), anyNumberOf(hexDigit())));
}

void Scanner::addHexByte(int32_t id)
{
    automaton.addRule(id, then(Automaton::literal("0x"), then(hexDigit(), hexDigit())));
}

void Scanner::addReal(int32_t id)
{
    auto fraction = Automaton::optional(then(Automaton::digit(), anyNumberOf(Automaton::digit())));
    automaton.addRule(id, then(integer(), then(symbol('.'), std::move(fraction))));
}

void Scanner::addQuotedString(int32_t id, int32_t quote, int32_t escape)
{
    automaton.addFallbackRule(id, Automaton::quotedString(quote, escape));
}

void Scanner::addIdentifier(int32_t id)
{
    automaton.addFallbackRule(id, then(Automaton::letter(), anyNumberOf(Automaton::letterOrDigit())));
}
} // namespace slyde
