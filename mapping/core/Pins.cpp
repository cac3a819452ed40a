#include "mapping/core/Pins.h"

namespace mapping
{
namespace
{
bool pinReadIntegerWithin(const juce::String& text, int64_t lowest, int64_t highest, int32_t& value)
{
    value = readInteger(text);
    return value >= lowest && value <= highest;
}

/** The text after the first blank; false when there is no blank or nothing follows it. */
bool pinTextAfterFirstBlank(const juce::String& text, juce::String& rest)
{
    const int blank = text.indexOfChar(' ');
    if (blank < 0 || blank + 1 >= text.length())
        return false;
    rest = text.substring(blank + 1);
    return true;
}
} // namespace

namespace detail
{
bool readIntegerPairText(const juce::String& text, int64_t lowest, int64_t highest, int32_t& first, int32_t& second)
{
    juce::String rest;
    return pinReadIntegerWithin(text, lowest, highest, first) && pinTextAfterFirstBlank(text, rest)
           && pinReadIntegerWithin(rest, lowest, highest, second);
}

bool readRealPairText(const juce::String& text, double& first, double& second)
{
    juce::String rest;
    if (!pinTextAfterFirstBlank(text, rest))
        return false;
    first = readReal(text);
    second = readReal(rest);
    return true;
}
} // namespace detail

bool TriggerPin::isCompatibleWith(const ChipPin* other) const
{
    return dynamic_cast<const TriggerPin*>(other) != nullptr;
}

bool TriggerPin::copyFrom(const ChipPin*)
{
    traverse();
    return true;
}

bool TriggerPin::setValueFromString(const juce::String&, bool shouldTraverse)
{
    if (shouldTraverse)
        traverse();
    return true;
}

bool TriggerPin::getValueAsString(juce::String& text) const
{
    text.clear();
    return true;
}

bool LogicPin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    if (text != "on" && text != "off")
        return false;
    return storeParsed(text == "on", shouldTraverse);
}

bool LogicPin::getValueAsString(juce::String& text) const
{
    text = getValue() ? "on" : "off";
    return true;
}

bool NormalPin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    const double value = readReal(text);
    if (!(value >= 0.0 && value <= 1.0))
        return false;
    return storeParsed(static_cast<float>(value), shouldTraverse);
}

bool NormalPin::getValueAsString(juce::String& text) const
{
    text = writeReal(getValue());
    return true;
}

bool PolarPin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    const double value = readReal(text);
    if (!(value >= -1.0 && value <= 1.0))
        return false;
    return storeParsed(value, shouldTraverse);
}

bool PolarPin::getValueAsString(juce::String& text) const
{
    text = writeReal(getValue());
    return true;
}

bool StringPin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    return storeParsed(text, shouldTraverse);
}

bool StringPin::getValueAsString(juce::String& text) const
{
    text = getValue();
    return true;
}

bool StringArrayPin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    juce::StringArray items;
    if (text.isNotEmpty())
    {
        for (int start = 0;;)
        {
            const int lineFeed = text.indexOfChar(start, '\n');
            items.add(text.substring(start, lineFeed < 0 ? text.length() : lineFeed));
            if (lineFeed < 0)
                break;
            start = lineFeed + 1;
        }
    }
    return storeParsed(items, shouldTraverse);
}

bool StringArrayPin::getValueAsString(juce::String& text) const
{
    text = getValue().joinIntoString("\n");
    return true;
}

void EnumPin::addItem(const juce::String& name)
{
    items.add(name);
    if (index == -1)
        index = 0;
}

bool EnumPin::isCompatibleWith(const ChipPin* other) const { return dynamic_cast<const EnumPin*>(other) != nullptr; }

bool EnumPin::copyFrom(const ChipPin* other)
{
    const auto* source = dynamic_cast<const EnumPin*>(other);
    if (source == nullptr || source->getIndex() >= getNumItems())
        return false;
    setIndex(source->getIndex());
    return true;
}

bool EnumPin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    int32_t found = items.isEmpty() ? -1 : 0;
    if (text.isNotEmpty())
    {
        found = items.indexOf(text);
        if (found < 0)
            return false;
    }
    index = found;
    if (shouldTraverse)
        traverse();
    return true;
}

bool EnumPin::getValueAsString(juce::String& text) const
{
    text = index >= 0 && index < getNumItems() ? items[index] : juce::String();
    return true;
}

bool UnsignedCharPin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    int32_t value = 0;
    if (!pinReadIntegerWithin(text, 0, 255, value))
        return false;
    return storeParsed(static_cast<unsigned char>(value), shouldTraverse);
}

bool UnsignedShortPin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    int32_t value = 0;
    if (!pinReadIntegerWithin(text, 0, 65535, value))
        return false;
    return storeParsed(static_cast<unsigned short>(value), shouldTraverse);
}

bool IntPin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    return storeParsed(readInteger(text), shouldTraverse);
}

bool DoublePin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    return storeParsed(readReal(text), shouldTraverse);
}

bool Double2Pin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    double first = 0.0, second = 0.0;
    if (!detail::readRealPairText(text, first, second))
        return false;
    return storeParsed({ first, second }, shouldTraverse);
}

bool IntArrayPin::parseElement(const juce::String& text, int32_t& element) const
{
    element = readInteger(text);
    return true;
}

bool IntArrayPin::elementToString(juce::String& text, int32_t element) const
{
    text = writeInteger(element);
    return true;
}

bool DoubleArrayPin::parseElement(const juce::String& text, double& element) const
{
    element = readReal(text);
    return true;
}

bool DoubleArrayPin::elementToString(juce::String& text, double element) const
{
    text = writeReal(element);
    return true;
}
} // namespace mapping
