#pragma once

#include "foundation/slyde/TokenStream.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace control
{
class ControlAction;

/** The payload of a Scratch value: one jog-wheel or platter gesture. */
struct ScratchRecord
{
    bool touch = false;
    bool move = false;
    /** position is to be used instead of speed. */
    bool usePosition = false;
    double position = 0.0;
    double timeStamp = 0.0;
    /** The gesture bends the pitch instead of scratching. */
    bool shouldPitchBend = false;
    double speed = 1.0;
};

/** The typed value a control holds, an action carries and a state reports. A small record: the
    text of a String value is its only heap part (shared, so copies stay cheap). Behaviour per
    kind lives in one stateless Type singleton each. Not shared between threads; copy it. */
class ControlValue
{
public:
    enum TypeCode : int32_t
    {
        invalidType = -1,
        triggerType = 0,
        logicType = 1,
        integerType = 2,
        normalType = 3,
        polarType = 4,
        realType = 5,
        scratchType = 6,
        stringType = 7,
        modifierType = 8,
        numTypes = 9,
    };

    class Type;
    class ValueType;

    /** The invalid value. */
    ControlValue() noexcept;
    /** A value of the kind with the kind's default payload (a String kind has no text). */
    explicit ControlValue(int32_t type);
    /** A Logic value (integers, doubles and modifiers are made by the factories below). */
    explicit ControlValue(bool logic) noexcept;
    explicit ControlValue(const ScratchRecord& scratch) noexcept;
    /** A String value holding the text. */
    explicit ControlValue(const juce::String& text);
    /** A String value; without this a literal would pick the Logic constructor. */
    explicit ControlValue(const char* text);

    ControlValue(const ControlValue& other) = default;
    ControlValue(ControlValue&& other) noexcept = default;
    /** Assigning an invalid value leaves the target unchanged. */
    ControlValue& operator=(const ControlValue& other);
    ControlValue& operator=(ControlValue&& other) noexcept;

    static ControlValue trigger();
    static ControlValue logic(bool value);
    static ControlValue integer(int32_t value);
    /** Clamped to 0..1. */
    static ControlValue normal(double value);
    /** Clamped to -1..1. */
    static ControlValue polar(double value);
    static ControlValue real(double value);
    static ControlValue scratch(const ScratchRecord& value);
    static ControlValue string(const juce::String& text);
    static ControlValue modifier(int32_t value);

    /** Makes the value invalid (assigning an invalid value would leave it unchanged). */
    void invalidate() noexcept
    {
        type = invalidType;
        text.reset();
    }

    bool isValid() const noexcept { return type != invalidType; }
    bool isInvalid() const noexcept { return type == invalidType; }
    int32_t getType() const noexcept { return type; }
    bool isTrigger() const noexcept { return type == triggerType; }
    bool isLogic() const noexcept { return type == logicType; }
    bool isInteger() const noexcept { return type == integerType; }
    bool isNormal() const noexcept { return type == normalType; }
    bool isPolar() const noexcept { return type == polarType; }
    bool isReal() const noexcept { return type == realType; }
    bool isScratch() const noexcept { return type == scratchType; }
    bool isString() const noexcept { return type == stringType; }
    bool isModifier() const noexcept { return type == modifierType; }

    // Readers of a value of another kind convert between the numeric kinds (Logic, Integer,
    // Normal, Polar, Real, Modifier; doubles saturate into integers) and give the reader's
    // default for the others. Callers check the kind first.
    bool getLogic() const noexcept;
    int32_t getInteger() const noexcept;
    double getNormal() const noexcept;
    double getPolar() const noexcept;
    double getReal() const noexcept;
    ScratchRecord getScratch() const noexcept;
    /** The text of a String value; empty when absent or for other kinds. */
    juce::String getString() const;
    /** Whether a String value holds a text (an empty text counts); false for other kinds. */
    bool hasText() const noexcept { return type == stringType && text.has_value(); }
    int32_t getModifier() const noexcept;

    // Writers set both the kind and the payload.
    void setLogic(bool value) noexcept;
    void setInteger(int32_t value) noexcept;
    void setNormal(double value) noexcept;
    void setPolar(double value) noexcept;
    void setReal(double value) noexcept;
    void setScratch(const ScratchRecord& value) noexcept;
    void setString(const juce::String& value);
    void setModifier(int32_t value) noexcept;

    /** Applies the action; true when the value changed. */
    bool apply(const ControlAction& action);

    /** The kind's default; nothing for an invalid value. */
    void reset();
    bool hasRange() const noexcept;
    /** The kind's minimum; nothing for kinds without a range. */
    void setToMinimum();
    void setToMaximum();

    bool operator==(const ControlValue& other) const;
    bool operator!=(const ControlValue& other) const { return !operator==(other); }
    /** Invalid first, then by kind code, then by payload. Trigger values are equivalent here
        (though never equal), so the order stays a strict weak order. */
    bool operator<(const ControlValue& other) const;
    /** Negative, zero or positive by the kind's comparison; values of different kinds compare by code. */
    int compare(const ControlValue& other) const;

    /** nil, ., true, 12, .[0.5], .{-0.5}, 2.5 (a real always shows a "." or an exponent),
        ~{ 0, 0,0,1, 0, 0 }, "quoted text" (String() without text), Modifier(3). */
    juce::String toString() const;
    /** Reads a value from the start of the text; text after it is ignored. False, with the
        value unchanged, when the text starts with no value's form. */
    bool fromString(const juce::String& text);
    bool parse(const slyde::TokenStream& tokens);

    /** "Trigger", "Logic", ... "Modifier"; "Invalid" for other codes. */
    static juce::String getTypeName(int32_t type);
    static bool isValidType(int32_t type) noexcept { return type >= 0 && type < numTypes; }

private:
    friend class Type;

    union Payload
    {
        Payload() noexcept : scratch() {}

        bool logic;
        int32_t integer;
        double number;
        ScratchRecord scratch;
    };

    int32_t type = invalidType;
    std::optional<juce::String> text;
    Payload payload;

    JUCE_LEAK_DETECTOR(ControlValue)
};
} // namespace control
