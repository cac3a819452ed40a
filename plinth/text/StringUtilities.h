#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <iterator>

namespace plinth
{
//==============================================================================
// Output iterators for the standard algorithms.

/** Output iterator that appends every character assigned to it to a string; copies append to
    the same string. */
class StringAppendIterator
{
public:
    using iterator_category = std::output_iterator_tag;
    using value_type = void;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = void;

    explicit StringAppendIterator(juce::String& target) noexcept : string(&target) {}

    /** Appends one Unicode character. */
    StringAppendIterator& operator=(juce::juce_wchar character)
    {
        *string += character;
        return *this;
    }
    StringAppendIterator& operator*() noexcept { return *this; }
    StringAppendIterator& operator++() noexcept { return *this; }
    StringAppendIterator& operator++(int) noexcept { return *this; }

private:
    juce::String* string;

    JUCE_LEAK_DETECTOR(StringAppendIterator)
};

/** Output iterator that adds every string assigned to it to a string array. */
class StringArrayAppendIterator
{
public:
    using iterator_category = std::output_iterator_tag;
    using value_type = void;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = void;

    explicit StringArrayAppendIterator(juce::StringArray& target) noexcept : array(&target) {}

    StringArrayAppendIterator& operator=(const juce::String& text)
    {
        array->add(text);
        return *this;
    }
    StringArrayAppendIterator& operator*() noexcept { return *this; }
    StringArrayAppendIterator& operator++() noexcept { return *this; }
    StringArrayAppendIterator& operator++(int) noexcept { return *this; }

private:
    juce::StringArray* array;

    JUCE_LEAK_DETECTOR(StringArrayAppendIterator)
};

//==============================================================================
// Quoting.

/** The characters of one quoting convention: a quote character and its escape character. */
struct Quoting
{
    Quoting(juce::juce_wchar quoteCharacter, juce::juce_wchar escapeCharacter);

    juce::juce_wchar escape;
    juce::juce_wchar quote;
    juce::String quoteText;     // q
    juce::String escapedQuote;  // e q
    juce::String escapeText;    // e
    juce::String escapedEscape; // e e

    JUCE_LEAK_DETECTOR(Quoting)
};

/** q + the text with every escape doubled and every quote escaped + q. */
juce::String quoteString(const juce::String& text, juce::juce_wchar quote, juce::juce_wchar escape);

/** Drops the first and last characters (whatever they are), then turns every escaped quote into a
    quote and every doubled escape into one; undoes quoteString. */
juce::String unquoteString(const juce::String& text, juce::juce_wchar quote, juce::juce_wchar escape);

//==============================================================================
// Splitting and tokens.

/** Cuts a text at every character that is one of the separators; there is always one piece more
    than separators found, so adjacent separators give empty pieces. */
class StringSplitter
{
public:
    /** The index of the next piece to take, or -1 once the last one has been taken. */
    struct Iterator
    {
        Iterator(int nextPiece, const StringSplitter* owner) noexcept : next(nextPiece), splitter(owner) {}

        int next;
        const StringSplitter* splitter;

        JUCE_LEAK_DETECTOR(Iterator)
    };

    StringSplitter(const juce::String& text, const juce::String& separators);

    /** Replace the text or the separators; the positions are recomputed only on a change. */
    void setText(const juce::String& newText);
    void setSeparators(const juce::String& newSeparators);

    bool textDiffers(const juce::String& other) const { return other != text; }
    const juce::String& getText() const noexcept { return text; }

    int getNumPieces() const noexcept { return positions.size() + 1; }

    Iterator begin() const noexcept { return { 0, this }; }
    bool isEnd(const Iterator& it) const noexcept { return it.next < 0; }
    /** Returns the iterator's piece and moves it on; empty once it is at the end. */
    juce::String next(Iterator& it) const;

private:
    void findPositions();

    juce::String separators;
    juce::String text;
    juce::Array<int> positions; // character indexes of separators, increasing

    JUCE_LEAK_DETECTOR(StringSplitter)
};

/** Adds every piece of the text between CR and LF characters (each one a separator), then trims
    every string of the array if asked, then removes empty or blank strings unless kept. */
void splitLines(const juce::String& text, juce::StringArray& lines, bool trimLines, bool keepEmptyLines);

/** Adds every piece between any of the separator characters; unless keepEmpty, then removes every
    empty or blank string of the array. */
void splitAtAnyOf(const juce::String& text, juce::StringArray& pieces, const juce::String& separators, bool keepEmpty);

/** Splits at space, tab, CR and LF. With preserveQuotedStrings and not keepQuotes, double-quoted
    parts keep their separators and lose their quotes; otherwise juce::StringArray::addTokens.
    Returns the number of tokens added. */
int addQuotedTokens(juce::StringArray& tokens, const juce::String& text, bool preserveQuotedStrings, bool keepQuotes);

//==============================================================================
// White space, names and padding. Character classes are the C library's (iswalpha, iswalnum,
// iswspace in the current locale).

/** Every CR and every LF replaced by one space each; the length stays the same. */
juce::String replaceLineBreaks(const juce::String& text);

/** Every run of white space (leading and trailing runs included) replaced by one space. */
juce::String collapseWhitespace(const juce::String& text);

/** The text without its trailing run of characters from the given set. */
juce::String trimTrailingCharacters(const juce::String& text, const juce::String& characters);

/** Whether the text holds every non-empty word, ignoring case (a search field's words). */
bool containsAllWordsIgnoreCase(const juce::String& text, const juce::StringArray& words);

bool isAlphanumeric(juce::juce_wchar character);
/** A letter, a digit, "_" or "-". */
bool isNameCharacter(juce::juce_wchar character);
/** Every character in [start, end) is a letter or digit; end -1 means the length. */
bool isAlphanumeric(const juce::String& text, int start = 0, int end = -1);
/** Every character in [start, end) is a name character; end -1 means the length. */
bool isNameText(const juce::String& text, int start = 0, int end = -1);
/** Not empty, a letter first, then letters or digits. */
bool isAlphanumericIdentifier(const juce::String& text);
/** Not empty, a letter first, then name characters. */
bool isIdentifier(const juce::String& text);

/** The zeros (at most 16) that make the number's decimal digits fill the width. */
juce::String zeroPadding(juce::uint64 number, int width);
/** The number's decimal digits, preceded by zeroPadding. */
juce::String zeroPad(juce::uint64 number, int width);
juce::String zeroPad(unsigned int number, int width);
juce::String zeroPad(int number, int width);
/** The double is cut to a whole number first (negative values count as 0). */
juce::String zeroPad(double number, int width);

/** 10 to 29 random letters from "a" to "y", from the shared system random generator. */
juce::String randomLetters();

//==============================================================================
// String arrays.

void swapStrings(juce::StringArray& array, int i, int j);
void reverseStrings(juce::StringArray& array);
bool isEmptyArray(const juce::StringArray& array);
/** The number of strings exactly equal to the text. */
int countOccurrences(const juce::StringArray& array, const juce::String& text);
/** result = source without every string exactly equal to one of toRemove. */
void subtractStrings(juce::StringArray& result, const juce::StringArray& source, const juce::StringArray& toRemove);
} // namespace plinth
