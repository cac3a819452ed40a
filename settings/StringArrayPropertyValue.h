#pragma once

#include "settings/CustomPropertyValue.h"

namespace settings
{
/** A list of texts, written separated by blanks; an element holding a blank is put in double
    quotes. Elements must not contain tabs, line breaks or double quotes to read back unchanged. */
class StringArrayPropertyValue : public MonomorphicPropertyValue<StringArrayPropertyValue>
{
public:
    static constexpr const char* typeName = "StringArray";

    explicit StringArrayPropertyValue(const juce::StringArray& strings = {}) : strings(strings) {}
    StringArrayPropertyValue(const StringArrayPropertyValue&) = default;

    CustomPropertyValue* clone() const override { return new StringArrayPropertyValue(*this); }
    void fromString(const juce::String& text) override;
    juce::String toString() const override;
    const CustomPropertyValue& getPrototype() const override;

    const juce::StringArray& getStrings() const noexcept { return strings; }

private:
    juce::StringArray strings;

    JUCE_LEAK_DETECTOR(StringArrayPropertyValue)
};
} // namespace settings
