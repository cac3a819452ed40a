#pragma once

#include <juce_core/juce_core.h>

namespace ormolay::skinElements
{
/** Steps down by tag names ("head/style"), the first child matching each step ignoring case;
    consecutive slashes give empty steps. The element itself for an empty path; null when a step
    finds nothing or there is no element. */
const juce::XmlElement* getChildElementByPath(const juce::XmlElement* element, const juce::String& path);
/** Without blanks, tabs, line feeds and carriage returns at both ends. */
juce::String trimWhitespace(const juce::String& text);
/** Children that are data of their parent's component, not components: "option", "param",
    "popover", "pad-pin" (exact case). */
bool isDataElement(const juce::XmlElement& element);
} // namespace ormolay::skinElements
