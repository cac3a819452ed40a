#include "plinth/text/StringUtilities.h"

#include <algorithm>
#include <cwctype>
#include <limits>

namespace plinth
{
namespace
{
juce::String charToString(juce::juce_wchar c) { return juce::String::charToString(c); }

bool isSpace(juce::juce_wchar c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

bool isLetter(juce::juce_wchar c) { return std::iswalpha(static_cast<wint_t>(c)) != 0; }

// Adds every piece of the text between separator characters; an empty text is one empty piece.
void addPieces(const juce::String& text, const juce::String& separators, juce::StringArray& pieces)
{
    StringSplitter splitter(text, separators);
    for (auto it = splitter.begin(); !splitter.isEnd(it);)
        pieces.add(splitter.next(it));
}

// [start, end) with end -1 meaning the length, clipped to the text.
template <typename Test>
bool allCharactersIn(const juce::String& text, int start, int end, Test test)
{
    const int length = text.length();
    if (end < 0 || end > length)
        end = length;
    start = std::max(start, 0);
    auto p = text.getCharPointer();
    p += start;
    for (int i = start; i < end; ++i)
        if (!test(p.getAndAdvance()))
            return false;
    return true;
}

template <typename Test>
bool isIdentifierWith(const juce::String& text, Test rest)
{
    if (text.isEmpty() || !isLetter(text[0]))
        return false;
    return allCharactersIn(text, 1, -1, rest);
}
} // namespace

//==============================================================================
Quoting::Quoting(juce::juce_wchar quoteCharacter, juce::juce_wchar escapeCharacter)
    : escape(escapeCharacter), quote(quoteCharacter), quoteText(charToString(quoteCharacter)),
      escapedQuote(charToString(escapeCharacter) + charToString(quoteCharacter)),
      escapeText(charToString(escapeCharacter)),
      escapedEscape(charToString(escapeCharacter) + charToString(escapeCharacter))
{
}

juce::String quoteString(const juce::String& text, juce::juce_wchar quote, juce::juce_wchar escape)
{
    const Quoting q(quote, escape);
    // Escapes first, so the escapes added before quotes are not doubled again.
    return q.quoteText + text.replace(q.escapeText, q.escapedEscape).replace(q.quoteText, q.escapedQuote) + q.quoteText;
}

juce::String unquoteString(const juce::String& text, juce::juce_wchar quote, juce::juce_wchar escape)
{
    const Quoting q(quote, escape);
    const int length = text.length();
    const auto inner = length >= 2 ? text.substring(1, length - 1) : juce::String();
    return inner.replace(q.escapedQuote, q.quoteText).replace(q.escapedEscape, q.escapeText);
}

//==============================================================================
StringSplitter::StringSplitter(const juce::String& initialText, const juce::String& initialSeparators)
    : separators(initialSeparators), text(initialText)
{
    findPositions();
}

void StringSplitter::setText(const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    findPositions();
}

void StringSplitter::setSeparators(const juce::String& newSeparators)
{
    if (newSeparators == separators)
        return;
    separators = newSeparators;
    findPositions();
}

void StringSplitter::findPositions()
{
    positions.clearQuick();
    for (int from = 0;;)
    {
        const int hit = text.indexOfAnyOf(separators, from, false);
        if (hit < 0)
            break;
        positions.add(hit);
        from = hit + 1;
    }
}

juce::String StringSplitter::next(Iterator& it) const
{
    if (it.next < 0 || it.next > positions.size())
    {
        it.next = -1;
        return {};
    }
    const int k = it.next;
    const int start = k == 0 ? 0 : positions.getUnchecked(k - 1) + 1;
    const int end = k < positions.size() ? positions.getUnchecked(k) : text.length();
    it.next = k < positions.size() ? k + 1 : -1;
    return text.substring(start, end);
}

//==============================================================================
void splitLines(const juce::String& text, juce::StringArray& lines, bool trimLines, bool keepEmptyLines)
{
    addPieces(text, "\r\n", lines);
    if (trimLines)
        lines.trim();
    if (!keepEmptyLines)
        lines.removeEmptyStrings(true);
}

void splitAtAnyOf(const juce::String& text, juce::StringArray& pieces, const juce::String& separators, bool keepEmpty)
{
    addPieces(text, separators, pieces);
    if (!keepEmpty)
        pieces.removeEmptyStrings(true);
}

int addQuotedTokens(juce::StringArray& tokens, const juce::String& text, bool preserveQuotedStrings, bool keepQuotes)
{
    if (!preserveQuotedStrings || keepQuotes)
        return tokens.addTokens(text, preserveQuotedStrings);
    if (text.isEmpty())
        return 0;

    const auto isSeparator = [](juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    int added = 0;
    bool inQuote = false;
    bool tokenHadQuote = false;
    juce::juce_wchar openingQuote = 0;
    int tokenStart = 0;

    const auto emit = [&](int end) {
        auto token = text.substring(tokenStart, end);
        if (tokenHadQuote)
            token = token.length() >= 2 ? token.substring(1, token.length() - 1) : juce::String();
        tokens.add(token);
        ++added;
        tokenHadQuote = false;
        tokenStart = end + 1;
    };

    const int length = text.length();
    auto p = text.getCharPointer();
    for (int i = 0; i < length; ++i)
    {
        const auto c = p.getAndAdvance();
        if (!inQuote && isSeparator(c))
            emit(i);
        else if (c == '"' && !inQuote)
        {
            inQuote = true;
            openingQuote = c;
            tokenHadQuote = true;
        }
        else if (c == '"' && c == openingQuote)
        {
            inQuote = false;
            tokenHadQuote = true;
        }
    }
    emit(length);
    return added;
}

//==============================================================================
juce::String replaceLineBreaks(const juce::String& text) { return text.replaceCharacters("\r\n", "  "); }

juce::String collapseWhitespace(const juce::String& text)
{
    juce::String result;
    result.preallocateBytes(text.getNumBytesAsUTF8());
    bool inRun = false;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isSpace(c))
        {
            if (!inRun)
                result += ' ';
            inRun = true;
        }
        else
        {
            result += c;
            inRun = false;
        }
    }
    return result;
}

juce::String trimTrailingCharacters(const juce::String& text, const juce::String& characters)
{
    return text.trimCharactersAtEnd(characters);
}

bool isAlphanumeric(juce::juce_wchar character) { return std::iswalnum(static_cast<wint_t>(character)) != 0; }

bool isNameCharacter(juce::juce_wchar character)
{
    return isAlphanumeric(character) || character == '_' || character == '-';
}

bool isAlphanumeric(const juce::String& text, int start, int end)
{
    return allCharactersIn(text, start, end, [](juce::juce_wchar c) { return isAlphanumeric(c); });
}

bool isNameText(const juce::String& text, int start, int end)
{
    return allCharactersIn(text, start, end, isNameCharacter);
}

bool containsAllWordsIgnoreCase(const juce::String& text, const juce::StringArray& words)
{
    for (const auto& word : words)
        if (word.isNotEmpty() && !text.containsIgnoreCase(word))
            return false;
    return true;
}

bool isAlphanumericIdentifier(const juce::String& text)
{
    return isIdentifierWith(text, [](juce::juce_wchar c) { return isAlphanumeric(c); });
}

bool isIdentifier(const juce::String& text) { return isIdentifierWith(text, isNameCharacter); }

juce::String zeroPadding(juce::uint64 number, int width)
{
    int digits = 1;
    for (auto n = number; n >= 10; n /= 10)
        ++digits;
    const int zeros = juce::jlimit(0, 16, width - digits);
    return juce::String::repeatedString("0", zeros);
}

juce::String zeroPad(juce::uint64 number, int width) { return zeroPadding(number, width) + juce::String(number); }

juce::String zeroPad(unsigned int number, int width) { return zeroPad(static_cast<juce::uint64>(number), width); }

juce::String zeroPad(int number, int width) { return zeroPad(static_cast<unsigned int>(number), width); }

juce::String zeroPad(double number, int width)
{
    // Converting a negative or out-of-range double to an unsigned integer is undefined.
    constexpr auto largest = static_cast<double>(std::numeric_limits<juce::uint64>::max());
    if (!(number > 0.0))
        return zeroPad(static_cast<juce::uint64>(0), width);
    if (number >= largest)
        return zeroPad(std::numeric_limits<juce::uint64>::max(), width);
    return zeroPad(static_cast<juce::uint64>(number), width);
}

juce::String randomLetters()
{
    auto& random = juce::Random::getSystemRandom();
    const int count = 10 + random.nextInt(20);
    juce::String letters;
    for (int i = 0; i < count; ++i)
        letters += static_cast<juce::juce_wchar>('a' + random.nextInt(25));
    return letters;
}

//==============================================================================
void swapStrings(juce::StringArray& array, int i, int j)
{
    if (juce::isPositiveAndBelow(i, array.size()) && juce::isPositiveAndBelow(j, array.size()))
        array.getReference(i).swapWith(array.getReference(j));
}

void reverseStrings(juce::StringArray& array) { std::reverse(array.begin(), array.end()); }

bool isEmptyArray(const juce::StringArray& array) { return array.isEmpty(); }

int countOccurrences(const juce::StringArray& array, const juce::String& text)
{
    return static_cast<int>(std::count(array.begin(), array.end(), text));
}

void subtractStrings(juce::StringArray& result, const juce::StringArray& source, const juce::StringArray& toRemove)
{
    juce::StringArray kept;
    for (const auto& s : source)
        if (!toRemove.contains(s, false))
            kept.add(s);
    result = std::move(kept);
}
} // namespace plinth
