#include "foundation/slyde/TextSearch.h"

#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"
#include "plinth/text/StringUtilities.h"

namespace slyde
{
namespace
{
struct OperatorText
{
    TextSearch::Operator op;
    int32_t token;
    const char* text;
};

constexpr OperatorText operatorTexts[] = {
    { TextSearch::equalTo, ValueScanner::matchEquals, "*=" },
    { TextSearch::startsWith, ValueScanner::matchStartsWith, "*^" },
    { TextSearch::contains, ValueScanner::matchContains, "*/" },
    { TextSearch::endsWith, ValueScanner::matchEndsWith, "*$" },
};

// Identifier-shaped words that the value scanner reads as tokens of their own, so a pattern equal
// to one of them must be quoted to read back as a string.
constexpr const char* scannerWords[] = {
    "n",      "past", "now",          "next",        "Y",    "years", "year", "M", "months",  "month",  "W", "weeks",
    "week",   "D",    "days",         "day",         "h",    "hours", "hour", "m", "minutes", "minute", "s", "seconds",
    "second", "ms",   "milliseconds", "millisecond", "true", "false",
};

bool isAsciiLetter(juce::juce_wchar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(juce::juce_wchar c) { return c >= '0' && c <= '9'; }

/** Whether the value scanner reads the text, standing alone, as exactly one identifier token. */
bool readsBackAsIdentifier(const juce::String& text)
{
    if (text.isEmpty() || !isAsciiLetter(text[0]))
        return false;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (!isAsciiLetter(*p) && !isAsciiDigit(*p))
            return false;
    for (const char* word : scannerWords)
        if (text == word)
            return false;
    return true;
}
} // namespace

// One table for writing and reading the flag marks, so the two directions cannot disagree.
struct TextSearch::FlagMark
{
    int32_t token;
    const char* text;
    bool TextSearch::*flag;
};

const TextSearch::FlagMark TextSearch::flagMarks[2] = {
    { ValueScanner::underscore, "_", &TextSearch::exactWhitespace },
    { ValueScanner::minus, "-", &TextSearch::caseSensitive },
};

TextSearch::TextSearch(const juce::String& searchPattern, Operator op, bool isCaseSensitive, bool isExactWhitespace)
    : caseSensitive(isCaseSensitive), exactWhitespace(isExactWhitespace), searchOperator(op), pattern(searchPattern)
{
}

bool TextSearch::matches(const juce::String& text) const
{
    juce::String preparedPattern = pattern;
    juce::String preparedText = text;
    if (!exactWhitespace)
    {
        preparedPattern = plinth::collapseWhitespace(preparedPattern);
        preparedText = plinth::collapseWhitespace(preparedText);
    }
    if (preparedPattern.isEmpty())
        return true;

    switch (searchOperator)
    {
        case equalTo:
            return caseSensitive ? preparedText == preparedPattern : preparedText.equalsIgnoreCase(preparedPattern);
        case startsWith:
            return caseSensitive ? preparedText.startsWith(preparedPattern)
                                 : preparedText.startsWithIgnoreCase(preparedPattern);
        case contains:
            return caseSensitive ? preparedText.contains(preparedPattern)
                                 : preparedText.containsIgnoreCase(preparedPattern);
        case endsWith:
            return caseSensitive ? preparedText.endsWith(preparedPattern)
                                 : preparedText.endsWithIgnoreCase(preparedPattern);
        case undefined: break;
    }
    return false;
}

juce::String TextSearch::toString() const
{
    juce::String text;
    for (const auto& entry : operatorTexts)
        if (entry.op == searchOperator)
            text << entry.text;
    for (const auto& mark : flagMarks)
        if (this->*mark.flag)
            text << mark.text;

    // A pattern that is not one identifier (white space, punctuation, a leading digit, a word of the
    // syntax, the empty text) would not read back unquoted, so it is written as a quoted string.
    if (readsBackAsIdentifier(pattern))
        text << pattern;
    else
        text << plinth::quoteString(pattern, '"', '\\');
    return text;
}

bool TextSearch::parse(TokenStream& stream)
{
    const int32_t opToken = stream.peekToken(1);
    const OperatorText* found = nullptr;
    for (const auto& entry : operatorTexts)
        if (entry.token == opToken)
            found = &entry;
    if (found == nullptr)
        return false;
    stream.nextToken();
    searchOperator = found->op;

    // Either mark, or both in any order; a flag already set stays set.
    for (bool tookMark = true; tookMark;)
    {
        tookMark = false;
        const int32_t next = stream.peekToken(1);
        for (const auto& mark : flagMarks)
        {
            if (mark.token == next)
            {
                stream.nextToken();
                this->*mark.flag = true;
                tookMark = true;
            }
        }
    }

    // The string forms of the value syntax: an identifier as it stands, a quoted string unescaped.
    juce::String text;
    switch (stream.peekToken(1))
    {
        case ValueScanner::identifier:
            stream.nextToken(text);
            pattern = text;
            return true;
        case ValueScanner::quotedString:
            stream.nextToken(text);
            pattern = plinth::unquoteString(text, '"', '\\');
            return true;
        default: return false;
    }
}
} // namespace slyde
