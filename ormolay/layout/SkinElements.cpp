/*
 * Stateless helpers for reading skin XML: a lookup by tag path, a trim of both ends and a test for
 * tags that carry data.
 */
#include "ormolay/layout/SkinElements.h"

namespace ormolay::skinElements
{
const juce::XmlElement* getChildElementByPath(const juce::XmlElement* element, const juce::String& path)
{
    if (element == nullptr || path.isEmpty())
        return element;
    juce::StringArray steps;
    steps.addTokens(path, "/", "");
    const auto* current = element;
    for (const auto& step : steps)
    {
        const juce::XmlElement* found = nullptr;
        // Without backtracking: given "a/b" and two "a" children, a "b" that sits only in the
        // second "a" is not found, since the first "a" has been settled on already.
        for (const auto* child : current->getChildIterator())
            if (child->getTagName().equalsIgnoreCase(step))
            {
                found = child;
                break;
            }
        if (found == nullptr)
            return nullptr;
        current = found;
    }
    return current;
}

juce::String trimWhitespace(const juce::String& text)
{
    const juce::String blanks(" \t\n\r");
    return text.trimCharactersAtStart(blanks).trimCharactersAtEnd(blanks);
}

bool isDataElement(const juce::XmlElement& element)
{
    const auto& tag = element.getTagName();
    return tag == "option" || tag == "param" || tag == "popover" || tag == "pad-pin";
}
} // namespace ormolay::skinElements
