#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace control
{
/** How a modifier takes part in a mask: not at all, as one bit (held or not), or as a 3-bit
    selector value. */
enum class ModifierKind : int32_t
{
    None = 0,
    Latch = 1,
    Selector = 2,
};

/** A condition on modifiers 1 to 10, packed into the low 12 bits: each modifier's field follows
    those of the modifiers below it (a latch takes 1 bit, any other kind 3). 0 is no condition.
    The kinds are one process-wide table, set during start-up. */
class ModifierMask
{
public:
    static constexpr int firstModifier = 1;
    static constexpr int lastModifier = 10;
    static constexpr uint32_t fullMask = 4095;

    ModifierMask() noexcept = default;
    explicit ModifierMask(uint32_t rawValue) noexcept : value(rawValue & fullMask) {}

    void clear() noexcept { value = 0; }
    bool isEmpty() const noexcept { return value == 0; }
    uint32_t getValue() const noexcept { return value; }

    bool operator==(const ModifierMask& other) const noexcept { return value == other.value; }
    bool operator!=(const ModifierMask& other) const noexcept { return value != other.value; }

    /** None for numbers outside 1..10. */
    static ModifierKind getModifierKind(int modifier) noexcept;
    /** Stores the kind unless some defined field would then end above bit 11, in which case the
        previous kind stays; numbers outside 1..10 change nothing. True when the kind was stored. */
    static bool setModifierKind(int modifier, ModifierKind kind) noexcept;
    static uint32_t getFullMask() noexcept { return fullMask; }

    bool getLatch(int modifier) const noexcept;
    void setLatch(int modifier, bool on) noexcept;
    /** 0 to 7. */
    int getSelector(int modifier) const noexcept;
    void setSelector(int modifier, int selectorValue) noexcept;

    /** "ML1, MS2=3": set latches and non-zero selectors in modifier order; empty for no condition. */
    juce::String toString() const;
    /** Reads the text form, starting from no condition. False on the first item it cannot read,
        keeping the conditions read before it; items of another kind than "ML" and "MS" are skipped. */
    bool fromString(const juce::String& text);

    /** fromString of the element's "modifiers" attribute (absent = empty). */
    bool readFromXml(const juce::XmlElement& element);
    /** Writes the text as the "modifiers" attribute, only when it is not empty. */
    void writeToXml(juce::XmlElement& element) const;

private:
    uint32_t value = 0;

    JUCE_LEAK_DETECTOR(ModifierMask)
};
} // namespace control
