#pragma once

#include "foundation/slyde/Scanner.h"

namespace slyde
{
/** The scanner of the value text syntax: tokens separated by optional spaces, tabs and line feeds.
    One instance serves the process; a scan changes its state, so its users take turns. */
class ValueScanner : public Scanner
{
public:
    /** Token ids of the value syntax. */
    enum Token : int32_t
    {
        endOfText = -1,
        noMatch = -2,

        comma = 1,                // ","
        backQuote = 2,            // "`"
        hash = 3,                 // "#"  (index values)
        at = 4,                   // "@"  (id values)
        semicolon = 5,            // ";"
        equals = 6,               // "="
        openBracket = 7,          // "["
        closeBracket = 8,         // "]"
        openBrace = 9,            // "{"
        closeBrace = 10,          // "}"
        dotOpenBracket = 11,      // ".["
        dotCloseBracket = 12,     // ".]"
        dotOpenBrace = 13,        // ".{"
        dotCloseBrace = 14,       // ".}"
        atOpenBracket = 15,       // "@["
        atCloseBracket = 16,      // "@]"
        atOpenBrace = 17,         // "@{"
        atCloseBrace = 18,        // "@}"
        hashOpenBrace = 19,       // "#{"
        hashCloseBrace = 20,      // "#}"
        hashOpenBracket = 21,     // "#["
        hashCloseBracket = 22,    // "#]"
        percentOpenBrace = 23,    // "%{"
        percentCloseBrace = 24,   // "%}"
        percentOpenBracket = 25,  // "%["
        percentCloseBracket = 26, // "%]"
        notEqual = 27,            // "!="
        equalEqual = 28,          // "=="
        greater = 29,             // ">"
        greaterOrEqual = 30,      // ">="
        less = 31,                // "<"
        lessOrEqual = 32,         // "<="
        matchEquals = 33,         // "*=" (text search operators)
        matchStartsWith = 34,     // "*^"
        matchContains = 35,       // "*/"
        matchEndsWith = 36,       // "*$"
        starStar = 37,            // "**"
        starDot = 38,             // "*."
        starTilde = 39,           // "*~"
        underscore = 40,          // "_"  (text search flag)
        minus = 41,               // "-"  (text search flag)
        n = 42,                   // "n"
        past = 43,                // "past"
        now = 44,                 // "now"
        next = 45,                // "next"
        years = 46,               // "Y", "years", "year"
        months = 47,              // "M", "months", "month"
        weeks = 48,               // "W", "weeks", "week"
        days = 49,                // "D", "days", "day"
        hours = 50,               // "h", "hours", "hour"
        minutes = 51,             // "m", "minutes", "minute"
        seconds = 52,             // "s", "seconds", "second"
        milliseconds = 53,        // "ms", "milliseconds", "millisecond"
        trueWord = 54,            // "true"
        falseWord = 55,           // "false"
        integer = 56,             // "0", or an optional "-", 1-9, any digits
        hexInteger = 57,          // "0x", any hexadecimal digits
        real = 58,                // an integer, ".", optional digits
        identifier = 59,          // a letter, then letters or digits
        quotedString = 60,        // "...", with \" and \\ as escapes (quotes and escapes kept in the text)
    };

    ValueScanner();

    /** The process-wide scanner, built on the first call (thread-safe) and destroyed at exit. */
    static ValueScanner& getInstance();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ValueScanner)
};
} // namespace slyde
