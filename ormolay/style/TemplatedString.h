#pragma once

#include <juce_core/juce_core.h>

namespace ormolay
{
/** A skin text with {{name}} placeholders, the values of its placeholders (its template arguments)
    and the text they give. Six function placeholders turn an operand into a display form:
    {{APP_friendlyDuration:ms}}, {{APP_friendlyNumber:n}}, {{APP_friendlyDate:seconds}},
    {{APP_friendlyFilesize:bytes}}, {{APP_isEmpty:text}} and {{APP_isNotEmpty:text}}; an argument
    set switches one on by holding its key ("APP_friendlyNumber:"). Copied by value. */
class TemplatedString
{
public:
    TemplatedString() = default;
    TemplatedString(const juce::String& text); // NOLINT: assigned from texts throughout the skin code
    TemplatedString(const char* text);         // NOLINT

    /** Not empty and holding both "{{" and "}}". */
    static bool containsTemplate(const juce::String& text);
    /** Appends the placeholder names, innermost and last first; true when it found any. A "{{"
        without a "}}" after it ends the search. */
    static bool extractTemplateArgumentNames(const juce::String& text, juce::StringArray& names);
    /** The text with the plain placeholders replaced, in the argument set's order, and then the
        functions the set names applied to what that left. */
    static juce::String substituteArguments(const juce::String& text, const juce::StringPairArray& arguments);

    /** Takes the text (unless it equals the current one and force is false) and substitutes the
        current arguments into it; true when it took it. */
    bool set(const juce::String& newText, bool force);
    TemplatedString& operator=(const juce::String& newText);

    /** Replaces the arguments and re-substitutes from the source text; true when the string has
        placeholders at all. */
    bool setTemplateArguments(const juce::StringPairArray& newArguments);
    bool hasTemplateArguments() const { return !argumentNames.isEmpty(); }
    juce::StringArray getTemplateArgumentNames() const { return argumentNames; }
    /** The text holds neither "{{" nor "}}". */
    bool isResolved() const noexcept { return resolved; }

    juce::String toString() const { return text; }
    operator juce::String() const { return text; } // NOLINT
    const juce::String& getText() const noexcept { return text; }
    bool isEmpty() const noexcept { return text.isEmpty(); }
    bool isNotEmpty() const noexcept { return text.isNotEmpty(); }

private:
    juce::String text;
    juce::String sourceText;
    bool resolved = true;
    juce::StringArray argumentNames;
    juce::StringPairArray arguments { true };
};

/** Whitespace-separated templated strings (a component's style classes). */
class TemplatedStringArray : public juce::Array<TemplatedString>
{
public:
    /** Splits at blanks, line feeds, carriage returns and tabs (double quotes group when asked);
        consecutive separators give empty entries. The number added. */
    int addTokens(const juce::String& text, bool preserveQuotedStrings);
    int addTokens(const juce::String& text, const juce::String& breakCharacters, const juce::String& quoteCharacters);
    /** Removes every entry whose current text equals the text. */
    void removeString(const juce::String& textToRemove, bool ignoreCase);
    bool contains(const juce::String& textToFind) const;
    bool contains(const TemplatedString& other) const { return contains(other.getText()); }
    bool contains(const char* textToFind) const { return contains(juce::String(textToFind)); }
    /** Hands the arguments to every entry; true when any has placeholders. */
    bool setTemplateArguments(const juce::StringPairArray& arguments);
    juce::StringArray getTemplateArgumentNames() const;
};
} // namespace ormolay
