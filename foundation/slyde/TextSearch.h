#pragma once

#include "foundation/slyde/ObjectInterfaces.h"

namespace slyde
{
/** A search over texts: one comparison (equal to, starts with, contains, ends with) against a
    pattern, optionally case-sensitive and optionally with exact white space. Its text form is the
    operator, the marks of the set flags, then the pattern, e.g. *^_-"Main Out". */
class TextSearch : public Serializable
{
public:
    enum Operator : int32_t
    {
        undefined = -1,
        equalTo = 0,
        startsWith = 1,
        contains = 2,
        endsWith = 3
    };

    /** Undefined operator, both flags off, empty pattern. */
    TextSearch() = default;
    TextSearch(const juce::String& pattern, Operator op, bool caseSensitive, bool exactWhitespace);

    bool isDefined() const noexcept { return searchOperator != undefined; }
    Operator getOperator() const noexcept { return searchOperator; }
    juce::String getPattern() const { return pattern; }
    bool isCaseSensitive() const noexcept { return caseSensitive; }
    bool isExactWhitespace() const noexcept { return exactWhitespace; }

    /** Whether text passes the search. An empty pattern (after collapsing white space when that
        applies) matches every text; otherwise an undefined operator matches nothing. */
    bool matches(const juce::String& text) const;

    /** Operator text, "_" when white space is exact, "-" when case-sensitive, then the pattern:
        as it stands when it reads back as one identifier, otherwise double-quoted with \" and \\. */
    juce::String toString() const override;
    /** Reads what toString writes. False, taking nothing, when the next token is no operator;
        false after the operator and marks when no pattern follows (what was read stays set). */
    bool parse(TokenStream& stream) override;

private:
    struct FlagMark;
    static const FlagMark flagMarks[2];

    bool caseSensitive = false;   // false: letters compare without regard to case
    bool exactWhitespace = false; // false: runs of white space compare as one space
    Operator searchOperator = undefined;
    juce::String pattern;

    JUCE_LEAK_DETECTOR(TextSearch)
};
} // namespace slyde
