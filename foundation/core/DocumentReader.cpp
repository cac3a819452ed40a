#include "foundation/core/DocumentReader.h"

#include "foundation/core/FileKind.h"
#include "foundation/core/Utf8.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace core
{
namespace
{
juce::String describeBytes(juce::int64 bytes)
{
    return bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0 ? juce::String(bytes / (1024 * 1024)) + " MB"
           : bytes >= 1024 && bytes % 1024 == 0               ? juce::String(bytes / 1024) + " KB"
                                                              : juce::String(bytes) + " bytes";
}

const char* const refusalPrefix = "Refused as damaged: ";

juce::Result refuse(const juce::String& reason) { return juce::Result::fail(refusalPrefix + reason); }

/** The most digits in a row outside the strings of a JSON document. */
constexpr int maxNumberDigits = 18;
/** The most digits of a number's exponent (a double's reach is three). */
constexpr int maxExponentDigits = 4;

// What the framework's parsers may spend on the work that grows with the square of a count: bytes
// copied, or keys compared.
constexpr juce::int64 workBudget = juce::int64(1) << 28;

juce::Result tooManyNames(const DocumentBounds& bounds)
{
    return refuse("more than " + juce::String(bounds.names) + " different names");
}

juce::Result tooLarge(const DocumentBounds& bounds) { return refuse("larger than " + describeBytes(bounds.bytes)); }

juce::Result tooDeep(const DocumentBounds& bounds)
{
    return refuse("nested deeper than " + juce::String(bounds.depth) + " levels");
}

bool isTooLarge(const juce::String& text, const DocumentBounds& bounds)
{
    return static_cast<juce::int64>(text.getNumBytesAsUTF8()) > bounds.bytes;
}

//==============================================================================
/** Follows the framework's XML reader step by step (same primitives, same order, same recovery
    after an error), counting the depth where it would recurse, until the document element ends,
    the text ends or a refusal. Where the reader would go on in ways not followed here, the
    document is refused instead. */
class XmlScan
{
public:
    XmlScan(const juce::String& text, const DocumentBounds& documentBounds)
        : input(text.getCharPointer()), bounds(documentBounds)
    {
    }

    juce::Result run()
    {
        if (input.isEmpty())
            return juce::Result::ok();

        // The header.
        skipNextWhiteSpace();
        if (juce::CharacterFunctions::compareUpTo(input, juce::CharPointer_ASCII("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find(input, juce::CharPointer_ASCII("?>"));
            if (headerEnd.isEmpty())
                return juce::Result::ok();
            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        // The document type declaration, to its '>' as the reader counts them.
        if (juce::CharacterFunctions::compareUpTo(input, juce::CharPointer_ASCII("<!DOCTYPE"), 9) == 0)
        {
            input += 9;
            for (int open = 1; open > 0;)
            {
                const auto c = readNextChar();
                if (outOfData)
                    return juce::Result::ok();
                if (c == '&' || (c == '<' && *input != '!'))
                    return refuse("a document type declaration holding markup "
                                  "or entity references");
                if (c == '<')
                    ++open;
                else if (c == '>')
                    --open;
            }
        }

        // The document element and everything in it.
        auto tag = readStartTag();
        if (tag != Tag::opened)
            return refusal;
        int depth = 1;
        if (depth > bounds.depth)
            return tooDeep(bounds);
        while (depth > 0)
        {
            const auto beforeWhiteSpace = input;
            skipNextWhiteSpace();
            if (outOfData)
                return juce::Result::ok(); // every level ends here: "unmatched tags"

            if (*input == '<')
            {
                if (input[1] == '/')
                {
                    const auto closeTag = input.indexOf(static_cast<juce::juce_wchar>('>'));
                    if (closeTag >= 0)
                        input += closeTag + 1;
                    --depth;
                    continue;
                }
                if (input[1] == '!'
                    && juce::CharacterFunctions::compareUpTo(input + 2, juce::CharPointer_ASCII("[CDATA["), 7) == 0)
                {
                    input += 9;
                    if (!skipPast("]]>"))
                        return juce::Result::ok(); // "unterminated CDATA section"
                    continue;
                }
                tag = readStartTag();
                if (refusal.failed())
                    return refusal;
                if (tag == Tag::none)
                    --depth; // the reader leaves the parent's children there
                else if (tag == Tag::opened && ++depth > bounds.depth)
                    return tooDeep(bounds);
                continue;
            }

            // Text, from before the white space, up to the next element.
            input = beforeWhiteSpace;
            for (;;)
            {
                const auto c = *input;
                if (c == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        input += 4;
                        if (!skipPast("-->"))
                            return juce::Result::ok(); // "unterminated comment"
                        continue;
                    }
                    break;
                }
                if (c == 0)
                    return juce::Result::ok(); // "unmatched tags"
                if (c == '&')
                {
                    if (!readReference())
                        return refusal;
                    continue;
                }
                while (*input != 0 && *input != '<' && *input != '&')
                    ++input;
            }
            if (input == beforeWhiteSpace)
                return refuse("a processing instruction followed by text");
        }
        return juce::Result::ok();
    }

private:
    enum class Tag
    {
        none,   // no element: the reader's null
        closed, // an element whose children are not read ("/>", or an attribute the reader stops at)
        opened  // an element whose children come next
    };

    juce::String::CharPointerType input;
    const DocumentBounds& bounds;
    bool outOfData = false;
    juce::Result refusal = juce::Result::ok();
    std::unordered_set<std::string> names;

    static bool isIdentifierChar(juce::juce_wchar c) noexcept
    {
        // The reader's table for the first 160 characters, letters and digits above.
        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
        return static_cast<int>(c) < static_cast<int>(juce::numElementsInArray(legalChars)) * 32
                   ? (legalChars[c >> 5] & static_cast<juce::uint32>(1 << (c & 31))) != 0
                   : juce::CharacterFunctions::isLetterOrDigit(c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static juce::String::CharPointerType findEndOfToken(juce::String::CharPointerType p) noexcept
    {
        while (isIdentifierChar(*p))
            ++p;
        return p;
    }

    juce::juce_wchar readNextChar() noexcept
    {
        const auto c = input.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            --input;
        }
        return c;
    }

    /** Moves the input past the next close; false, the input where it was, when there is none. */
    bool skipPast(const char* close)
    {
        const auto at = input.indexOf(juce::CharPointer_ASCII(close));
        if (at < 0)
            return false;
        input += at + static_cast<int>(std::strlen(close));
        return true;
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();
            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }
            if (*input != '<')
                return;
            if (input[1] == '!' && input[2] == '-' && input[3] == '-')
            {
                input += 4;
                if (!skipPast("-->"))
                {
                    outOfData = true;
                    return;
                }
                continue;
            }
            if (input[1] == '?')
            {
                input += 2;
                if (!skipPast("?>"))
                {
                    outOfData = true;
                    return;
                }
                continue;
            }
            return;
        }
    }

    /** A reference, from its '&', as the reader consumes it; false (with the refusal set) for
        any other '&'. */
    bool readReference()
    {
        ++input;
        for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = static_cast<int>(std::strlen(name));
            if (input.compareIgnoreCaseUpTo(juce::CharPointer_ASCII(name), length) == 0)
            {
                input += length;
                return true;
            }
        }
        int digits = 0;
        if (*input == '#')
        {
            ++input;
            const bool hex = *input == 'x' || *input == 'X';
            if (hex)
                ++input;
            for (; *input != ';'; ++input)
                if (++digits > (hex ? 8 : 12)
                    || (hex ? juce::CharacterFunctions::getHexDigitValue(*input) < 0 : (*input < '0' || *input > '9')))
                    return strayAmpersand();
            if (!hex && digits == 0)
                return strayAmpersand();
            ++input;
            return true;
        }
        const auto end = findEndOfToken(input);
        if (end == input || *end != ';')
            return strayAmpersand();
        input = end + 1;
        return true;
    }

    /** The reader takes any run of its identifier characters as a name, but the element it then
        makes takes only an XML name (it asserts on any other). */
    bool isName(juce::String::CharPointerType start, juce::String::CharPointerType end)
    {
        if (!juce::XmlElement::isValidXmlName(juce::String(start, end)))
        {
            refusal = refuse("\"" + juce::String(start, end).substring(0, 40) + "\" is no element or attribute name");
            return false;
        }
        names.emplace(start.getAddress(), static_cast<size_t>(end.getAddress() - start.getAddress()));
        if (static_cast<juce::int64>(names.size()) > bounds.names)
        {
            refusal = tooManyNames(bounds);
            return false;
        }
        return true;
    }

    bool strayAmpersand()
    {
        refusal = refuse("an '&' that starts no reference (write &amp;)");
        return false;
    }

    /** A quoted attribute value, from its quote. The reader appends each reference and each run
        between two to the value by copying the value read so far. */
    bool readQuotedString()
    {
        const auto quote = readNextChar();
        const auto start = input;
        juce::int64 work = 0;
        while (!outOfData)
        {
            const auto c = *input;
            if (c == 0)
            {
                outOfData = true; // "unmatched quotes"
                return true;
            }
            if (c == quote)
            {
                ++input;
                return true;
            }
            if (c == '&')
            {
                work += 2 * (input.getAddress() - start.getAddress());
                if (work > workBudget)
                {
                    refusal = refuse("too many references in one attribute value");
                    return false;
                }
                if (!readReference())
                    return false;
            }
            else
                ++input;
        }
        return true;
    }

    /** An element's start tag, from the white space before it, as the reader takes it. */
    Tag readStartTag()
    {
        skipNextWhiteSpace();
        if (outOfData || *input != '<')
            return Tag::none;
        ++input;
        auto endOfToken = findEndOfToken(input);
        if (endOfToken == input)
        {
            skipNextWhiteSpace(); // the reader allows a gap after the '<'
            endOfToken = findEndOfToken(input);
            if (endOfToken == input)
                return Tag::none; // "tag name missing"
        }
        if (!isName(input, endOfToken))
            return Tag::none;
        input = endOfToken;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;
            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Tag::closed;
            }
            if (c == '>')
            {
                ++input;
                return Tag::opened;
            }
            if (!isIdentifierChar(c))
                return Tag::closed; // "illegal character", or the end
            const auto attributeNameEnd = findEndOfToken(input);
            if (!isName(input, attributeNameEnd))
                return Tag::none;
            input = attributeNameEnd;
            skipNextWhiteSpace();
            if (readNextChar() != '=')
                return Tag::closed; // "expected '='": the reader returns the element as it stands
            skipNextWhiteSpace();
            if (*input != '"' && *input != '\'')
                return Tag::closed; // an unquoted value: the reader stops reading the element there
            if (!readQuotedString())
                return Tag::none;
        }
    }
};
} // namespace

//==============================================================================
juce::Result checkJson(const juce::String& text, const DocumentBounds& bounds)
{
    if (isTooLarge(text, bounds))
        return tooLarge(bounds);
    // Brackets are counted outside strings; a string is quoted as the parser takes it (" or ', a
    // backslash escaping the next character). The parser stops at the first character out of
    // place, so up to there the count is its own depth. A string followed by ':' is a key: the
    // parser pools its name and looks it up among the keys its object already has.
    std::vector<juce::int64> keysOfLevel; // the keys of each open level so far
    std::unordered_set<std::string> keys;
    juce::int64 work = 0;
    for (const char* p = text.toRawUTF8(); *p != 0;)
    {
        const char c = *p++;
        if (c == '"' || c == '\'')
        {
            const char* const start = p;
            while (*p != 0 && *p != c)
                if (*p++ == '\\' && *p != 0)
                    ++p;
            if (*p == 0)
                break;
            const char* const end = p++;
            const char* next = p;
            // White space as the parser's (an ASCII control from tab to carriage return, a space,
            // or any character past ASCII, some of which it takes for space).
            while (*next == ' ' || (*next >= '\t' && *next <= '\r') || static_cast<unsigned char>(*next) >= 0x80)
                ++next;
            if (*next != ':' || keysOfLevel.empty())
                continue;
            work += keysOfLevel.back()++;
            if (work > workBudget)
                return refuse("too many keys in one object");
            keys.emplace(start, static_cast<size_t>(end - start));
            if (static_cast<juce::int64>(keys.size()) > bounds.names)
                return tooManyNames(bounds);
        }
        else if (c == '[' || c == '{')
        {
            if (static_cast<int>(keysOfLevel.size()) >= bounds.depth)
                return tooDeep(bounds);
            keysOfLevel.push_back(0);
        }
        else if ((c == ']' || c == '}') && !keysOfLevel.empty())
            keysOfLevel.pop_back();
        else if (c >= '0' && c <= '9')
        {
            // The parser gathers a number's leading digits in a 64-bit integer without a check:
            // past 18 of them the sum overflows, which is undefined; its exponent goes into an int,
            // which ten digits overflow.
            const char* before = p - 2;
            if (before >= text.toRawUTF8() && (*before == '+' || *before == '-'))
                --before;
            const bool exponent = before >= text.toRawUTF8() && (*before == 'e' || *before == 'E');
            const int most = exponent ? maxExponentDigits : maxNumberDigits;
            int digits = 1;
            for (; *p >= '0' && *p <= '9'; ++p)
                if (++digits > most)
                    return refuse(exponent ? "an exponent of more than " + juce::String(most) + " digits"
                                           : "a number of more than " + juce::String(most) + " digits");
        }
    }
    return juce::Result::ok();
}

juce::Result readJson(const juce::String& text, juce::var& result, const DocumentBounds& bounds)
{
    result = juce::var();
    const auto check = checkJson(text, bounds);
    if (check.failed())
        return check;
    const auto parsed = juce::JSON::parse(text, result);
    if (parsed.failed())
        result = juce::var();
    return parsed;
}

juce::var readJson(const juce::String& text, const DocumentBounds& bounds)
{
    juce::var result;
    return readJson(text, result, bounds).wasOk() ? result : juce::var();
}

juce::Result readJsonFile(const juce::File& file, juce::var& result, const DocumentBounds& bounds)
{
    result = juce::var();
    juce::String text;
    const auto read = readTextFile(file, text, bounds.bytes);
    return read.failed() ? read : readJson(text, result, bounds);
}

//==============================================================================
juce::Result checkXml(const juce::String& text, const DocumentBounds& bounds)
{
    if (isTooLarge(text, bounds))
        return tooLarge(bounds);
    return XmlScan(text, bounds).run();
}

std::unique_ptr<juce::XmlElement> readXml(const juce::String& text, juce::String* error, const DocumentBounds& bounds)
{
    const auto check = checkXml(text, bounds);
    if (check.failed())
    {
        if (error != nullptr)
            *error = check.getErrorMessage();
        return nullptr;
    }
    juce::XmlDocument document(text);
    auto element = document.getDocumentElement();
    if (error != nullptr)
        *error = element != nullptr ? juce::String() : document.getLastParseError();
    return element;
}

bool isRefusal(const juce::String& error) { return error.startsWith(refusalPrefix); }

juce::Result readText(juce::InputStream& stream, juce::String& text, juce::int64 maxBytes)
{
    text.clear();
    juce::MemoryBlock content;
    const auto limit = static_cast<size_t>(juce::jmax<juce::int64>(0, maxBytes));
    if (stream.readIntoMemoryBlock(content, static_cast<ssize_t>(limit + 1)) > limit)
        return refuse("larger than " + describeBytes(maxBytes));
    text = juce::String::createStringFromData(content.getData(), static_cast<int>(content.getSize()));
    return juce::Result::ok();
}

juce::Result readTextFile(const juce::File& file, juce::String& text, juce::int64 maxBytes)
{
    text.clear();
    juce::MemoryBlock content;
    const auto limit = static_cast<size_t>(juce::jmax<juce::int64>(0, maxBytes));
    if (const auto read = readRegularFile(file, content, limit); read.failed())
        return read;
    if (content.getSize() > limit)
        return refuse(file.getFullPathName() + " is larger than " + describeBytes(maxBytes));
    juce::MemoryInputStream stream(content, false);
    return readText(stream, text, maxBytes);
}

juce::Result checkXmlFile(const juce::File& file, const DocumentBounds& bounds)
{
    juce::MemoryBlock content;
    const auto limit = static_cast<size_t>(juce::jmax<juce::int64>(0, bounds.bytes));
    if (const auto read = readRegularFile(file, content, limit); read.failed())
        return read;
    if (content.getSize() > limit)
        return refuse(file.getFullPathName() + " is larger than " + describeBytes(bounds.bytes));
    // The reader that takes the file decodes its bytes itself: on a byte that starts no UTF-8
    // sequence it lost its place and never ended, where the text this scan reads had been
    // decoded already. A file in UTF-16 (its byte order mark first) is read as such by both.
    const auto* bytes = static_cast<const unsigned char*>(content.getData());
    const auto size = content.getSize();
    const bool utf16 = size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
    const size_t skip = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    if (!utf16 && !isWellFormedUtf8(reinterpret_cast<const char*>(bytes) + skip, size - skip))
        return refuse(file.getFullPathName() + " is not UTF-8 text");
    return checkXml(juce::String::createStringFromData(content.getData(), static_cast<int>(size)), bounds);
}

std::unique_ptr<juce::XmlElement> readXmlFile(const juce::File& file, juce::String* error, const DocumentBounds& bounds)
{
    juce::String text;
    const auto read = readTextFile(file, text, bounds.bytes);
    if (read.failed())
    {
        if (error != nullptr)
            *error = read.getErrorMessage();
        return nullptr;
    }
    return readXml(text, error, bounds);
}
} // namespace core
