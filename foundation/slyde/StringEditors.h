#pragma once

#include "foundation/slyde/Classifier.h"
#include "foundation/slyde/StringType.h"
#include "foundation/slyde/TextValueEditor.h"
#include "foundation/slyde/Values.h"

#include <set>

namespace slyde
{
/** A single-line field for values of exactly StringType; a text that differs from the value's
    (case-sensitive) is stored, normalised by the type. Never rejects a text. The other string
    editors are this one for their own type. */
class StringType::Editor : public TextValueEditor
{
public:
    Editor() : Editor(StringType::getInstance()) {}

    bool canEditType(const Value& value) const override { return value.getType() == &type; }
    juce::String valueToText(const Value& value) const override { return value.getString(); }
    bool textToValue(const juce::String& text, Value& value) override;

protected:
    /** Edits values of exactly that type; single-line, at most the given number of characters
        (0: no limit). */
    explicit Editor(const StringType& editedType, int maxLength = 0);

private:
    const StringType& type;

    JUCE_LEAK_DETECTOR(Editor)
};

class CaseInsensitiveStringType::Editor : public StringType::Editor
{
public:
    Editor() : StringType::Editor(CaseInsensitiveStringType::getInstance()) {}
};

/** At most limitedLength characters. */
class LimitedInsensitiveStringType::Editor : public StringType::Editor
{
public:
    Editor() : StringType::Editor(LimitedInsensitiveStringType::getInstance(), limitedLength) {}
};

/** Multi-line with word wrap. */
class TextType::Editor : public StringType::Editor
{
public:
    Editor() : StringType::Editor(TextType::getInstance()) { setMultiLine(true, true); }
};

/** Multi-line with word wrap, at most limitedLength characters. */
class LimitedTextType::Editor : public StringType::Editor
{
public:
    Editor() : StringType::Editor(LimitedTextType::getInstance(), limitedLength) { setMultiLine(true, true); }
};

/** Collects the text forms of values, told apart case-sensitively (so "abc" and "ABC" are two
    classes even where their type compares them as equal). */
class CaseSensitiveStringClassifier : public Classifier
{
public:
    void addValue(const Value& value) override { strings.insert(value.toString()); }
    /** One StringType value per text, in ascending case-sensitive order. */
    const Values& getValues() override;
    /** The strings of the values (values of other types are skipped). */
    int setValues(const Values& newValues) override;
    bool containsValue(const Value& value) const override { return strings.count(value.toString()) != 0; }

private:
    std::set<juce::String> strings;
    Values values;

    JUCE_LEAK_DETECTOR(CaseSensitiveStringClassifier)
};
} // namespace slyde
