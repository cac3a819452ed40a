#pragma once

#include "settings/CustomPropertyValue.h"

namespace settings
{
/** Two integers, written "first,second" (a window position or size). */
class IntPairPropertyValue : public MonomorphicPropertyValue<IntPairPropertyValue>
{
public:
    static constexpr const char* typeName = "IntPair";

    IntPairPropertyValue(int first, int second) noexcept : first(first), second(second) {}
    IntPairPropertyValue(const IntPairPropertyValue&) = default;

    CustomPropertyValue* clone() const override { return new IntPairPropertyValue(*this); }
    /** first = the number before the first comma (0 without one); second = the number after it
        (the whole text without a comma). */
    void fromString(const juce::String& text) override;
    juce::String toString() const override;
    const CustomPropertyValue& getPrototype() const override;

    int getFirst() const noexcept { return first; }
    int getSecond() const noexcept { return second; }

private:
    juce::int32 first;
    juce::int32 second;

    JUCE_LEAK_DETECTOR(IntPairPropertyValue)
};
} // namespace settings
