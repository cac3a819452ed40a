#include "ormolay/tools/XmlCodeTokeniser.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ormolay
{
namespace
{
using Iterator = juce::CodeDocument::Iterator;
using Cpp = juce::CppTokeniserFunctions;

// Sorted for the binary search in isKeyword.
// clang-format off
const char* const xmlTokeniserKeywords[] = {
    "@class", "@dynamic", "@end", "@implementation", "@interface", "@private", "@property", "@protected", "@public",
    "@synthesize", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char",
    "class", "compl", "const", "const_cast", "continue", "default", "delete", "do", "double", "else", "enum",
    "explicit", "extern", "false", "float", "for", "friend", "goto", "id", "if", "inline", "int", "long", "mutable",
    "namespace", "new", "not", "not_eq", "operator", "or", "or_eq", "private", "protected", "public", "register",
    "reinterpret_cast", "return", "short", "signed", "sizeof", "static", "static_cast", "struct", "switch",
    "template", "this", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"
};
// clang-format on

bool keywordBefore(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

/** A literal after the token's start (the forms take no sign of their own: a minus is consumed by
    the caller); without one, consumes one character and gives an error. */
int readXmlNumber(Iterator& source)
{
    // The framework's parser numbers its kinds in its own order.
    if (source.peekNextChar() != '-')
        switch (Cpp::parseNumber(source))
        {
            case juce::CPlusPlusCodeTokeniser::tokenType_integer: return XmlCodeTokeniser::tokenType_integer;
            case juce::CPlusPlusCodeTokeniser::tokenType_float: return XmlCodeTokeniser::tokenType_float;
            default: break;
        }
    source.skip();
    return XmlCodeTokeniser::tokenType_error;
}

int readXmlIdentifier(Iterator& source)
{
    juce::String word;
    int length = 0;
    while (Cpp::isIdentifierBody(source.peekNextChar()))
    {
        const auto c = source.nextChar();
        if (++length <= 16)
            word += juce::String::charToString(c);
    }
    return length >= 2 && length <= 16 && XmlCodeTokeniser::isKeyword(word) ? XmlCodeTokeniser::tokenType_keyword
                                                                            : XmlCodeTokeniser::tokenType_identifier;
}

bool skipIfNext(Iterator& source, juce::juce_wchar c)
{
    if (source.peekNextChar() != c)
        return false;
    source.skip();
    return true;
}
} // namespace

bool XmlCodeTokeniser::isKeyword(const juce::String& word)
{
    const auto text = word.toRawUTF8();
    return std::binary_search(std::begin(xmlTokeniserKeywords), std::end(xmlTokeniserKeywords), text, keywordBefore);
}

int XmlCodeTokeniser::readNextToken(Iterator& source)
{
    source.skipWhitespace();
    const auto c = source.peekNextChar();

    switch (c)
    {
        case '"':
        case '\'': Cpp::skipQuotedString(source); return tokenType_string;

        case '#': source.skipToEndOfLine(); return tokenType_preprocessor;

        case '/':
            source.skip();
            if (skipIfNext(source, '='))
                return tokenType_operator;
            if (skipIfNext(source, '/'))
            {
                source.skipToEndOfLine();
                return tokenType_comment;
            }
            if (skipIfNext(source, '*'))
            {
                Cpp::skipComment(source);
                return tokenType_comment;
            }
            return tokenType_operator;

        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': return readXmlNumber(source);

        case '.':
        {
            const auto kind = readXmlNumber(source);
            return kind == tokenType_error ? tokenType_punctuation : kind;
        }

        case '-':
        {
            source.skip();
            if (const auto kind = readXmlNumber(source); kind != tokenType_error)
                return kind;
            if (!skipIfNext(source, '-'))
                skipIfNext(source, '=');
            return tokenType_operator;
        }

        case '&':
            source.skip();
            if (skipIfNext(source, '=') || !skipIfNext(source, '&'))
                return tokenType_operator;
            skipIfNext(source, '=');
            return tokenType_operator;

        case '!':
        case '%':
        case '*':
        case '=':
            source.skip();
            skipIfNext(source, '=');
            return tokenType_operator;

        case '+':
            source.skip();
            if (!skipIfNext(source, '+'))
                skipIfNext(source, '=');
            return tokenType_operator;

        case '?':
        case '~': source.skip(); return tokenType_operator;

        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}': source.skip(); return tokenType_bracket;

        case ',':
        case ':':
        case ';': source.skip(); return tokenType_punctuation;

        case '<':
        case '>':
            // Both accept a following '<', so "<<", "<<=" and "><" are single tokens while ">>" is two.
            source.skip();
            if (!skipIfNext(source, '=') && skipIfNext(source, '<'))
                skipIfNext(source, '=');
            return tokenType_operator;

        case '^':
        case '|':
            source.skip();
            if (!skipIfNext(source, '=') && skipIfNext(source, c))
                skipIfNext(source, '=');
            return tokenType_operator;

        default:
            if (Cpp::isIdentifierStart(c))
                return readXmlIdentifier(source);
            source.skip();
            return tokenType_error;
    }
}

juce::CodeEditorComponent::ColourScheme XmlCodeTokeniser::getDefaultColourScheme()
{
    struct Entry
    {
        const char* name;
        juce::uint32 colour;
    };
    static const Entry entries[] = {
        { "Error", 0xffcc0000 },       { "Comment", 0xff00aa00 },          { "Keyword", 0xff0000cc },
        { "Identifier", 0xff000000 },  { "Integer literal", 0xff880000 },  { "Float literal", 0xff885500 },
        { "String", 0xff990099 },      { "Operator", 0xff225500 },         { "Bracket", 0xff000055 },
        { "Punctuation", 0xff004400 }, { "Preprocessor Text", 0xff660000 }
    };

    juce::CodeEditorComponent::ColourScheme scheme;
    for (const auto& entry : entries)
        scheme.set(entry.name, juce::Colour(entry.colour));
    return scheme;
}
} // namespace ormolay
