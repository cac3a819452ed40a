#include "foundation/slyde/StringEditors.h"

namespace slyde
{
StringType::Editor::Editor(const StringType& editedType, int maxLength) : type(editedType)
{
    setMultiLine(false);
    if (maxLength > 0)
        setInputRestrictions(maxLength);
}

bool StringType::Editor::textToValue(const juce::String& text, Value& v)
{
    if (text != v.getString())
        v.setString(text, type);
    return true;
}

const Values& CaseSensitiveStringClassifier::getValues()
{
    values.clear();
    for (const auto& text : strings)
        values.add(Value(text));
    return values;
}

int CaseSensitiveStringClassifier::setValues(const Values& newValues)
{
    strings.clear();
    for (int i = 0; i < newValues.size(); ++i)
        if (newValues.get(i).holdsString())
            strings.insert(newValues.get(i).getString());
    return newValues.size();
}
} // namespace slyde
