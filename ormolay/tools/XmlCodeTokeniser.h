#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace ormolay
{
/** Colours skin documents (layouts and style sheets) in a code editor with C-family lexical rules:
    attribute values come out as strings, markup characters as operators, names as identifiers.
    Holds no state, so one instance can serve any number of editors. Message thread. */
class XmlCodeTokeniser : public juce::CodeTokeniser
{
public:
    /** Token kinds; each is its index in the default colour scheme. */
    enum TokenType
    {
        tokenType_error = 0,
        tokenType_comment,
        tokenType_keyword,
        tokenType_identifier,
        tokenType_integer,
        tokenType_float,
        tokenType_string,
        tokenType_operator,
        tokenType_bracket,
        tokenType_punctuation,
        tokenType_preprocessor
    };

    /** Skips whitespace, reads one token and leaves the iterator after it. */
    int readNextToken(juce::CodeDocument::Iterator& source) override;
    /** The eleven kinds in order, each with its name and colour. */
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

    /** Whether the text is one of the words coloured as keywords (case-sensitive). */
    static bool isKeyword(const juce::String& word);

    JUCE_LEAK_DETECTOR(XmlCodeTokeniser)
};
} // namespace ormolay
