/*
 * Turns a controller mapping into one line of text and back. Reading goes from left to right: upTo
 * takes the text before the next marker and after drops everything through it, so each step sees
 * just the unread rest. The markers as far as useOut must therefore come in the order toString
 * writes them. Running out of text ends the reading early.
 */
#include "settings/ControllerMappingPropertyValue.h"

#include <cstring>

namespace settings
{
namespace
{
// Markers are matched in any case; a missing marker means "the whole rest" before it and
// "nothing" after it.
juce::String upTo(const juce::String& text, const char* marker)
{
    const int at = text.indexOfIgnoreCase(marker);
    return at < 0 ? text : text.substring(0, at);
}

juce::String after(const juce::String& text, const char* marker)
{
    const int at = text.indexOfIgnoreCase(marker);
    return at < 0 ? juce::String() : text.substring(at + static_cast<int>(std::strlen(marker)));
}

bool contains(const juce::String& text, const char* marker) { return text.indexOfIgnoreCase(marker) >= 0; }
} // namespace

ControllerMappingPropertyValue::ControllerMappingPropertyValue(const juce::String& in, const juce::String& out,
                                                               int controllerId, bool useIn, bool useOut, bool forced)
    : in(in), out(out), controllerId(controllerId), useIn(useIn), useOut(useOut), forced(forced)
{
}

void ControllerMappingPropertyValue::fromString(const juce::String& text)
{
    // A marker with nothing behind it counts as missing too: the text "in:" leaves the input name
    // as it was.
    auto rest = after(text, "in:");
    if (rest.isEmpty())
        return;

    in = upTo(rest, " out:");
    rest = after(rest, " out:");
    if (rest.isEmpty())
        return;

    out = upTo(rest, " useIn:");
    rest = after(rest, " useIn:");
    if (rest.isEmpty())
        return;

    useIn = upTo(rest, " useOut:").getIntValue() == 1;
    rest = after(rest, " useOut:");
    if (rest.isEmpty())
        return;

    // In the older form "1 14bits:0 controllerId:5", useOut becomes true and "0 controllerId:5"
    // goes on to the shared code below.
    if (contains(rest, " 14bits:"))
    {
        useOut = upTo(rest, " 14bits:").getIntValue() == 1;
        rest = after(rest, " 14bits:");
    }
    else
    {
        useOut = upTo(rest, contains(rest, " forced:") ? " forced:" : " controllerId:").getIntValue() == 1;
    }

    // Unlike the other fields, this one does not keep its value when its marker is missing: a text
    // that gets this far without it sets false.
    forced = contains(rest, " forced:1");

    rest = after(rest, " controllerId:");
    if (rest.isNotEmpty())
        controllerId = rest.getIntValue();
}

juce::String ControllerMappingPropertyValue::toString() const
{
    juce::String text;
    // Flags must be written as 1 for true, the one number fromString accepts.
    text << "in:" << in << " out:" << out << " useIn:" << (useIn ? 1 : 0) << " useOut:" << (useOut ? 1 : 0)
         << " forced:" << (forced ? 1 : 0) << " controllerId:" << controllerId;
    return text;
}

const CustomPropertyValue& ControllerMappingPropertyValue::getPrototype() const
{
    static const ControllerMappingPropertyValue prototype;
    return prototype;
}
} // namespace settings
