#pragma once

#include "foundation/slyde/Automaton.h"

namespace slyde
{
/** Turns text into tokens. A derived scanner declares its whole token set in its constructor; among
    tokens matching the same text the first declared wins, except that quoted strings and identifiers
    rank after every other declaration. White space is skipped only when skip characters are declared.
    Not thread-safe: a scan changes the automaton; users of a shared scanner take turns. */
class Scanner
{
public:
    /** endToken is returned at the end of input, errorToken when no declaration matches. */
    Scanner(int32_t endToken, int32_t errorToken);
    virtual ~Scanner();

    /** Checks of a derived scanner's own token set; scanning never calls it. */
    virtual bool selfCheck();

    /** Reads one token: returns its id and replaces text with the characters it consumed. A failed
        match returns the error token with the rest of the input as its text. */
    int32_t scan(core::Source<wchar_t>& source, juce::String& text);

    int32_t getEndToken() const noexcept { return automaton.getEndToken(); }
    int32_t getErrorToken() const noexcept { return automaton.getErrorToken(); }

    /** Any run of the (ASCII) characters is dropped between tokens. */
    void addSkipCharacters(const juce::String& characters);
    void addSymbol(int32_t id, int32_t symbol);
    /** An exact (ASCII) text. */
    void addLiteral(int32_t id, const juce::String& text);
    /** Any of the (ASCII) texts gives the same id. */
    void addAlternatives(int32_t id, const juce::StringArray& texts);
    /** "0", or an optional "-" followed by 1-9 and any digits. */
    void addInteger(int32_t id);
    /** "0", or 1-9 followed by any digits. */
    void addUnsignedInteger(int32_t id);
    /** "0x" and any hexadecimal digits. */
    void addHexInteger(int32_t id);
    /** "0x" and exactly two hexadecimal digits. */
    void addHexByte(int32_t id);
    /** An integer as addInteger, ".", then optionally digits. */
    void addReal(int32_t id);
    /** quote, characters with escape + quote and escape + escape as escapes, quote; ranks as a fallback. */
    void addQuotedString(int32_t id, int32_t quote, int32_t escape);
    /** A letter, then letters or digits; ranks as a fallback. */
    void addIdentifier(int32_t id);

protected:
    Automaton& getAutomaton() noexcept { return automaton; }

private:
    Automaton automaton;
    Automaton::Symbols symbols; // scratch of scan, kept for its capacity

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Scanner)
};
} // namespace slyde
