/*
 * Reads tokens from a scanner with any amount of look-ahead: peeking scans into a queue, and
 * taking empties that queue before scanning again, so tokens come out in source order.
 */
#include "foundation/slyde/TokenStream.h"

namespace slyde
{
TokenStreamInternals::TokenStreamInternals(TextSource& textSource, Scanner& tokenScanner)
    : scanner(tokenScanner), source(textSource)
{
}

int32_t TokenStreamInternals::peekToken(int n)
{
    jassert(n >= 1);
    // With one token queued, peekToken(3) scans two more and returns the third's id; all three
    // stay queued.
    while (lookAhead.size() < static_cast<size_t>(std::max(n, 1)))
    {
        Token token;
        token.id = scanner.scan(source, token.text);
        lookAhead.push_back(std::move(token));
    }
    return lookAhead[static_cast<size_t>(std::max(n, 1)) - 1].id;
}

int32_t TokenStreamInternals::nextToken(juce::String& text)
{
    // Scanning directly is right only with an empty queue, as queued tokens come earlier in the
    // source.
    if (lookAhead.empty())
        return scanner.scan(source, text);

    auto token = std::move(lookAhead.front());
    lookAhead.pop_front();
    text = std::move(token.text);
    return token.id;
}

TokenStream::TokenStream(TextSource& source, Scanner& scanner) : internals(new TokenStreamInternals(source, scanner)) {}

int32_t TokenStream::nextToken() const
{
    juce::String ignored;
    return internals->nextToken(ignored);
}
} // namespace slyde
