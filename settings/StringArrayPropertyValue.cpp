#include "settings/StringArrayPropertyValue.h"

#include "plinth/text/StringUtilities.h"

namespace settings
{
void StringArrayPropertyValue::fromString(const juce::String& text)
{
    strings.clear();
    plinth::addQuotedTokens(strings, text, true, false);
}

juce::String StringArrayPropertyValue::toString() const
{
    juce::String text;
    for (int i = 0; i < strings.size(); ++i)
    {
        if (i > 0)
            text << ' ';
        const auto& element = strings[i];
        if (element.containsChar(' '))
            text << '"' << element << '"';
        else
            text << element;
    }
    return text;
}

const CustomPropertyValue& StringArrayPropertyValue::getPrototype() const
{
    static const StringArrayPropertyValue prototype;
    return prototype;
}
} // namespace settings
