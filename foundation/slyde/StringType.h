#pragma once

#include "foundation/slyde/CustomCopyableType.h"

namespace slyde
{
/** Whether a string is stored into a value that already has the string's type, or into one that
    takes the type with this store. The two cases normalise the text differently. */
enum class TypeChange
{
    no,
    yes
};

/** Values holding a juce::String. Comparable (case-sensitive, by character code), drawn and
    presented as the string itself, searchable, and written as the string unquoted. Read from an
    identifier (as it stands) or a quoted string (quotes and escapes removed). Every text stored is
    normalised by the type's rule first (see normalise). */
class StringType : public CustomCopyableType<juce::String>
{
public:
    /** The length the limited string types cut their texts to, in characters. */
    static constexpr int limitedLength = 256;

    static const StringType& getInstance();

    /** Whether the type is StringType or one of its variants (all hold a juce::String). */
    static bool isStringType(const Type* type) noexcept;

    /** The held string; the empty text for a cell that holds none. */
    static const juce::String& getString(const ValueCell& cell) noexcept;

    /** The text as this type stores it. Plain strings are trimmed (only when the value already has
        the type) and have their line breaks replaced by spaces. */
    virtual juce::String normalise(const juce::String& text, TypeChange change) const;

    /** Stores the text, normalised, into a cell of this type (holding a string or nothing). */
    void store(ValueCell& cell, const juce::String& text, TypeChange change) const;

    bool isComparable(const ValueCell&) const override { return true; }
    /** True: the other cell is not looked at. */
    bool canCompare(const ValueCell&, const ValueCell&) const override { return true; }
    int compare(const ValueCell& a, const ValueCell& b) const override;

    bool isDrawable(const ValueCell&) const override { return true; }
    /** The string measured with the style. */
    void getDrawnSize(const ValueCell& cell, DrawnSize& out, const Style& style) const override;
    /** The string drawn into the area in the style's font, colour and justification. */
    void draw(const ValueCell& cell, juce::Graphics& g, const juce::Rectangle<int>& area,
              const juce::Rectangle<int>& fullArea, const Style& style) const override;

    bool isPresentable(const ValueCell&) const override { return true; }
    juce::String present(const ValueCell& cell) const override;

    bool isSearchable(const ValueCell&) const override { return true; }
    bool matchesSearch(const ValueCell& cell, const TextSearch& search) const override;

    bool isSerializable(const ValueCell&) const override { return true; }
    /** The string itself, unquoted and unescaped. */
    juce::String toString(const ValueCell& cell) const override;
    /** An identifier token or a quoted string; the text is stored as when the value already has
        the type (so the limited types cut it and the text types keep its line breaks). False for
        any other token, which is left in the stream. */
    bool parse(ValueCell& cell, TokenStream& stream) const override;

    /** Edits values of exactly this type (see StringEditors.h). */
    class Editor;

    bool isEditable(const ValueCell&) const override { return true; }
    /** A new StringType::Editor. */
    ValueEditor* createEditor(const ValueCell& cell) const override;
    /** Whether the editor's class is exactly the one createEditor makes. */
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;

protected:
    /** Removes tab, line feed, vertical tab, form feed, carriage return and space at both ends. */
    static juce::String trim(const juce::String& text);
    /** The first limitedLength characters. */
    static juce::String cut(const juce::String& text);
};

/** Strings compared without regard to case. */
class CaseInsensitiveStringType : public StringType
{
public:
    static const CaseInsensitiveStringType& getInstance();

    class Editor;
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;

    int compare(const ValueCell& a, const ValueCell& b) const override;
};

/** Case-insensitive strings that differ from CaseInsensitiveStringType only by their type. */
class AtomicStringType : public CaseInsensitiveStringType
{
public:
    static const AtomicStringType& getInstance();
};

/** Strings that differ from StringType only by their type. */
class WhitespaceInsensitiveStringType : public StringType
{
public:
    static const WhitespaceInsensitiveStringType& getInstance();
};

/** Case-insensitive single-line strings of at most limitedLength characters. */
class LimitedInsensitiveStringType : public StringType
{
public:
    static const LimitedInsensitiveStringType& getInstance();

    class Editor;
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;

    /** Cut to the limit (trimmed before and after when the value already has the type), line
        breaks replaced by spaces. */
    juce::String normalise(const juce::String& text, TypeChange change) const override;
    int compare(const ValueCell& a, const ValueCell& b) const override;

    bool isClassifiable(const ValueCell&) const override { return true; }
    /** A new, empty CaseSensitiveStringClassifier. */
    Classifier* createClassifier(const ValueCell& cell) const override;
};

/** Multi-line text, stored exactly as given. */
class TextType : public StringType
{
public:
    static const TextType& getInstance();

    class Editor;
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;

    juce::String normalise(const juce::String& text, TypeChange change) const override;
};

/** Multi-line text of at most limitedLength characters; line breaks stay. */
class LimitedTextType : public StringType
{
public:
    static const LimitedTextType& getInstance();

    class Editor;
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;

    /** Cut to the limit (trimmed first when the value already has the type). */
    juce::String normalise(const juce::String& text, TypeChange change) const override;
};
} // namespace slyde
