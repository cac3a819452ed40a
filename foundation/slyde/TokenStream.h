#pragma once

#include "foundation/core/RefCounted.h"
#include "foundation/slyde/Scanner.h"
#include "foundation/slyde/TextSource.h"

#include <deque>

namespace slyde
{
/** A scanner paired with a text source, with a queue of tokens read ahead. Neither the scanner nor
    the source is owned; both must outlive the stream. One reader at a time. */
class TokenStreamInternals : public core::RefCounted
{
public:
    TokenStreamInternals(TextSource& source, Scanner& scanner);

    /** The id of the n-th token ahead (n counted from 1), scanning as far as needed; takes nothing.
        Past the end every token is the end token. */
    int32_t peekToken(int n);
    /** Takes the next token: returns its id and puts its characters into text. */
    int32_t nextToken(juce::String& text);

private:
    struct Token
    {
        int32_t id;
        juce::String text;
    };

    Scanner& scanner;
    TextSource& source;
    std::deque<Token> lookAhead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TokenStreamInternals)
};

/** Counted handle to a TokenStreamInternals. Copies share the one stream: reading through any copy
    advances all of them (a copy is no bookmark). */
class TokenStream
{
public:
    /** A new stream reading source with scanner; both must outlive every copy of the handle. */
    TokenStream(TextSource& source, Scanner& scanner);

    int32_t peekToken(int n) const { return internals->peekToken(n); }
    int32_t nextToken(juce::String& text) const { return internals->nextToken(text); }
    /** Takes the next token, dropping its text. */
    int32_t nextToken() const;

    TokenStreamInternals* operator->() const noexcept { return internals.get(); }
    TokenStreamInternals* get() const noexcept { return internals.get(); }

private:
    core::Ref<TokenStreamInternals> internals;

    JUCE_LEAK_DETECTOR(TokenStream)
};
} // namespace slyde
