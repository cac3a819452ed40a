#include "foundation/slyde/StringType.h"

#include "foundation/slyde/DrawnSize.h"
#include "foundation/slyde/StringEditors.h"
#include "foundation/slyde/Style.h"
#include "foundation/slyde/TextSearch.h"
#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"
#include "plinth/text/StringUtilities.h"

namespace slyde
{
namespace
{
bool isTrimmedCharacter(juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

const StringType& StringType::getInstance() { return typeInstance<StringType>(); }

bool StringType::isStringType(const Type* type) noexcept { return dynamic_cast<const StringType*>(type) != nullptr; }

const juce::String& StringType::getString(const ValueCell& cell) noexcept
{
    static const juce::String none;
    const juce::String* held = get(cell);
    return held != nullptr ? *held : none;
}

juce::String StringType::trim(const juce::String& text)
{
    auto start = text.getCharPointer();
    while (!start.isEmpty() && isTrimmedCharacter(*start))
        ++start;
    auto end = start.findTerminatingNull();
    while (end != start && isTrimmedCharacter(*(end - 1)))
        --end;
    return juce::String(start, end);
}

juce::String StringType::cut(const juce::String& text) { return text.substring(0, limitedLength); }

juce::String StringType::normalise(const juce::String& text, TypeChange change) const
{
    return plinth::replaceLineBreaks(change == TypeChange::no ? trim(text) : text);
}

void StringType::store(ValueCell& cell, const juce::String& text, TypeChange change) const
{
    getOrCreate(cell) = normalise(text, change);
}

int StringType::compare(const ValueCell& a, const ValueCell& b) const { return getString(a).compare(getString(b)); }

ValueEditor* StringType::createEditor(const ValueCell&) const { return new Editor(); }

bool StringType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<Editor>(editor);
}

void StringType::getDrawnSize(const ValueCell& cell, DrawnSize& out, const Style& style) const
{
    style.measure(getString(cell), out);
}

void StringType::draw(const ValueCell& cell, juce::Graphics& g, const juce::Rectangle<int>& area,
                      const juce::Rectangle<int>&, const Style& style) const
{
    style.draw(g, getString(cell), area);
}

juce::String StringType::present(const ValueCell& cell) const { return getString(cell); }

bool StringType::matchesSearch(const ValueCell& cell, const TextSearch& search) const
{
    return search.matches(getString(cell));
}

juce::String StringType::toString(const ValueCell& cell) const { return getString(cell); }

bool StringType::parse(ValueCell& cell, TokenStream& stream) const
{
    const int32_t next = stream.peekToken(1);
    if (next != ValueScanner::identifier && next != ValueScanner::quotedString)
        return false;

    juce::String text;
    stream.nextToken(text);
    if (next == ValueScanner::quotedString)
        text = plinth::unquoteString(text, '"', '\\');
    // The type's own rule, as for any store into a value of this type: a parsed text obeys the
    // same length limit and line-break rule as a set one.
    store(cell, text, TypeChange::no);
    return true;
}

const CaseInsensitiveStringType& CaseInsensitiveStringType::getInstance()
{
    return typeInstance<CaseInsensitiveStringType>();
}

ValueEditor* CaseInsensitiveStringType::createEditor(const ValueCell&) const { return new Editor(); }

bool CaseInsensitiveStringType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<Editor>(editor);
}

int CaseInsensitiveStringType::compare(const ValueCell& a, const ValueCell& b) const
{
    return getString(a).compareIgnoreCase(getString(b));
}

const AtomicStringType& AtomicStringType::getInstance() { return typeInstance<AtomicStringType>(); }

const WhitespaceInsensitiveStringType& WhitespaceInsensitiveStringType::getInstance()
{
    return typeInstance<WhitespaceInsensitiveStringType>();
}

const LimitedInsensitiveStringType& LimitedInsensitiveStringType::getInstance()
{
    return typeInstance<LimitedInsensitiveStringType>();
}

ValueEditor* LimitedInsensitiveStringType::createEditor(const ValueCell&) const { return new Editor(); }

bool LimitedInsensitiveStringType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<Editor>(editor);
}

juce::String LimitedInsensitiveStringType::normalise(const juce::String& text, TypeChange change) const
{
    if (change == TypeChange::yes)
        return plinth::replaceLineBreaks(cut(text));
    return plinth::replaceLineBreaks(trim(cut(trim(text))));
}

int LimitedInsensitiveStringType::compare(const ValueCell& a, const ValueCell& b) const
{
    return getString(a).compareIgnoreCase(getString(b));
}

Classifier* LimitedInsensitiveStringType::createClassifier(const ValueCell&) const
{
    return new CaseSensitiveStringClassifier();
}

const TextType& TextType::getInstance() { return typeInstance<TextType>(); }

ValueEditor* TextType::createEditor(const ValueCell&) const { return new Editor(); }

bool TextType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<Editor>(editor);
}

juce::String TextType::normalise(const juce::String& text, TypeChange) const { return text; }

const LimitedTextType& LimitedTextType::getInstance() { return typeInstance<LimitedTextType>(); }

ValueEditor* LimitedTextType::createEditor(const ValueCell&) const { return new Editor(); }

bool LimitedTextType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<Editor>(editor);
}

juce::String LimitedTextType::normalise(const juce::String& text, TypeChange change) const
{
    return cut(change == TypeChange::no ? trim(text) : text);
}
} // namespace slyde
