#pragma once

#include "foundation/slyde/Scanner.h"

namespace control
{
/** The tokenizer of every control text: addresses, values, actions, commands and states.
    A scan changes a scanner's automaton, so each thread reads with its own instance. */
class ControlScanner : public slyde::Scanner
{
public:
    enum Token : int32_t
    {
        endOfText = -1,
        noMatch = -2,

        dot = 1,             // "."
        at = 2,              // "@"
        star = 3,            // "*"
        tilde = 4,           // "~"
        doubleQuote = 5,     // a lone double quote
        openParen = 6,       // "("
        closeParen = 7,      // ")"
        openBracket = 8,     // "["
        closeBracket = 9,    // "]"
        openBrace = 10,      // "{"
        closeBrace = 11,     // "}"
        dotOpenBrace = 12,   // ".{"
        dotOpenBracket = 13, // ".["
        dotEquals = 14,      // ".="
        equalEquals = 15,    // "=="
        nilWord = 16,        // keywords, compared exactly
        appWord = 17,
        catWord = 18,
        cmdWord = 19,
        modWord = 20,
        regWord = 21,
        famWord = 22,
        devWord = 23,
        grpWord = 24,
        ctlWord = 25,
        trueWord = 26,
        falseWord = 27,
        thWord = 28,
        integer = 30,      // "0", or an optional "-", 1-9 and any digits
        hexInteger = 31,   // "0x" and any (also no) hexadecimal digits
        real = 32,         // see the constructor
        identifier = 33,   // a letter, then letters and digits
        comma = 34,        // ","  (between the fields of a scratch value)
        quotedString = 35, // a double-quoted text with \" and \\ as escapes (string values)
    };

    ControlScanner();

    /** The calling thread's scanner, built on its first use there. */
    static ControlScanner& getInstance();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlScanner)
};
} // namespace control
