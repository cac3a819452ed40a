#pragma once

#include "mapping/core/Chip.h"
#include "mapping/core/PinNumbers.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace mapping
{
namespace detail
{
/** A pin that stores one value of type T and exchanges it with pins of its family class (that class
    and its subclasses): the family decides both compatibility and what copyFrom accepts. */
template <typename Family, typename T>
class StoredValuePin : public ChipPin
{
public:
    explicit StoredValuePin(Chip* owner) : ChipPin(owner) {}

    const T& getValue() const noexcept { return value; }
    void setValue(const T& newValue)
    {
        value = newValue;
        traverse();
    }
    void setValueNoTraverse(const T& newValue) { value = newValue; }

    bool isCompatibleWith(const ChipPin* other) const override { return dynamic_cast<const Family*>(other) != nullptr; }
    bool copyFrom(const ChipPin* other) override
    {
        const auto* source = dynamic_cast<const Family*>(other);
        if (source == nullptr)
            return false;
        setValue(static_cast<const StoredValuePin&>(*source).value);
        return true;
    }

protected:
    /** Stores a parsed value, traversing when asked; true. */
    bool storeParsed(const T& newValue, bool shouldTraverse)
    {
        value = newValue;
        if (shouldTraverse)
            traverse();
        return true;
    }

private:
    T value {};
};

bool readIntegerPairText(const juce::String& text, int64_t lowest, int64_t highest, int32_t& first, int32_t& second);
bool readRealPairText(const juce::String& text, double& first, double& second);
} // namespace detail

/** Carries no value: every arrival fires it. */
class TriggerPin : public ChipPin
{
public:
    explicit TriggerPin(Chip* owner) : ChipPin(owner) {}

    void trigger() { traverse(); }

    bool isCompatibleWith(const ChipPin* other) const override;
    bool copyFrom(const ChipPin* other) override;
    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    bool getValueAsString(juce::String& text) const override;
    juce::String getDefaultValueString() const override { return {}; }
};

/** On or off; the texts "on" and "off" exactly. */
class LogicPin : public detail::StoredValuePin<LogicPin, bool>
{
public:
    explicit LogicPin(Chip* owner) : StoredValuePin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    bool getValueAsString(juce::String& text) const override;
    juce::String getDefaultValueString() const override { return "off"; }
};

/** A 32-bit float in 0..1; the range is enforced only when reading text. */
class NormalPin : public detail::StoredValuePin<NormalPin, float>
{
public:
    explicit NormalPin(Chip* owner) : StoredValuePin(owner) {}

    double getValue() const noexcept { return StoredValuePin::getValue(); }
    void setValue(double newValue) { StoredValuePin::setValue(narrowToFloat(newValue)); }
    void setValueNoTraverse(double newValue) { StoredValuePin::setValueNoTraverse(narrowToFloat(newValue)); }

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    bool getValueAsString(juce::String& text) const override;
    juce::String getDefaultValueString() const override { return "0"; }
};

/** A double in -1..1; the range is enforced only when reading text. */
class PolarPin : public detail::StoredValuePin<PolarPin, double>
{
public:
    explicit PolarPin(Chip* owner) : StoredValuePin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    bool getValueAsString(juce::String& text) const override;
    juce::String getDefaultValueString() const override { return "0"; }
};

class StringPin : public detail::StoredValuePin<StringPin, juce::String>
{
public:
    explicit StringPin(Chip* owner) : StoredValuePin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    bool getValueAsString(juce::String& text) const override;
    juce::String getDefaultValueString() const override { return {}; }
};

/** Texts; as text, the items joined by line feeds. */
class StringArrayPin : public detail::StoredValuePin<StringArrayPin, juce::StringArray>
{
public:
    explicit StringArrayPin(Chip* owner) : StoredValuePin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    bool getValueAsString(juce::String& text) const override;
    juce::String getDefaultValueString() const override { return {}; }
};

/** An index into a list of item names; -1 selects nothing. Enumerations exchange indices, not names. */
class EnumPin : public ChipPin
{
public:
    explicit EnumPin(Chip* owner) : ChipPin(owner) {}

    /** Appends an item; the first one added becomes the selection when there was none. */
    void addItem(const juce::String& name);
    int32_t getNumItems() const noexcept { return items.size(); }
    juce::String getItem(int32_t itemIndex) const { return items[itemIndex]; }
    int32_t getIndex() const noexcept { return index; }
    void setIndex(int32_t newIndex)
    {
        index = newIndex;
        traverse();
    }
    void setIndexNoTraverse(int32_t newIndex) { index = newIndex; }

    bool isCompatibleWith(const ChipPin* other) const override;
    bool copyFrom(const ChipPin* other) override;
    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    bool getValueAsString(juce::String& text) const override;
    juce::String getDefaultValueString() const override { return items.isEmpty() ? juce::String() : items[0]; }

private:
    juce::StringArray items;
    int32_t index = -1;
};

/** One number; pins of the same number type exchange values. */
template <typename T>
class ValuePin : public detail::StoredValuePin<ValuePin<T>, T>
{
public:
    explicit ValuePin(Chip* owner) : detail::StoredValuePin<ValuePin<T>, T>(owner) {}

    bool getValueAsString(juce::String& text) const override
    {
        if constexpr (std::is_floating_point_v<T>)
            text = writeReal(this->getValue());
        else
            text = writeInteger(this->getValue());
        return true;
    }
};

class UnsignedCharPin : public ValuePin<unsigned char>
{
public:
    explicit UnsignedCharPin(Chip* owner) : ValuePin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    juce::String getDefaultValueString() const override { return "0"; }
};

class UnsignedShortPin : public ValuePin<unsigned short>
{
public:
    explicit UnsignedShortPin(Chip* owner) : ValuePin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    juce::String getDefaultValueString() const override { return "0"; }
};

class IntPin : public ValuePin<int32_t>
{
public:
    explicit IntPin(Chip* owner) : ValuePin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    juce::String getDefaultValueString() const override { return "0"; }
};

/** A modifier number: an integer of a class of its own, so that only modifier inputs ask for it. */
class ModPin : public IntPin
{
public:
    explicit ModPin(Chip* owner) : IntPin(owner) {}
};

class DoublePin : public ValuePin<double>
{
public:
    explicit DoublePin(Chip* owner) : ValuePin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    juce::String getDefaultValueString() const override { return "0"; }
};

/** Two numbers (first, second); as text, separated by one blank. */
template <typename T>
class Value2Pin : public detail::StoredValuePin<Value2Pin<T>, std::pair<T, T>>
{
public:
    using Base = detail::StoredValuePin<Value2Pin<T>, std::pair<T, T>>;

    explicit Value2Pin(Chip* owner) : Base(owner) {}

    using Base::setValue;
    using Base::setValueNoTraverse;
    void setValue(T first, T second) { Base::setValue({ first, second }); }
    void setValueNoTraverse(T first, T second) { Base::setValueNoTraverse({ first, second }); }
    T getFirst() const noexcept { return this->getValue().first; }
    T getSecond() const noexcept { return this->getValue().second; }

    bool getValueAsString(juce::String& text) const override
    {
        if constexpr (std::is_floating_point_v<T>)
            text = writeReal(getFirst()) + " " + writeReal(getSecond());
        else
            text = writeInteger(getFirst()) + " " + writeInteger(getSecond());
        return true;
    }
    juce::String getDefaultValueString() const override { return "0 0"; }

protected:
    /** Reads two integers within the limits of T. */
    bool readIntegers(const juce::String& text, bool shouldTraverse)
    {
        int32_t first = 0, second = 0;
        if (!detail::readIntegerPairText(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), first,
                                         second))
            return false;
        return this->storeParsed({ static_cast<T>(first), static_cast<T>(second) }, shouldTraverse);
    }
};

class UnsignedChar2Pin : public Value2Pin<unsigned char>
{
public:
    explicit UnsignedChar2Pin(Chip* owner) : Value2Pin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override
    {
        return readIntegers(text, shouldTraverse);
    }
};

class UnsignedShort2Pin : public Value2Pin<unsigned short>
{
public:
    explicit UnsignedShort2Pin(Chip* owner) : Value2Pin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override
    {
        return readIntegers(text, shouldTraverse);
    }
};

class Int2Pin : public Value2Pin<int32_t>
{
public:
    explicit Int2Pin(Chip* owner) : Value2Pin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override
    {
        return readIntegers(text, shouldTraverse);
    }
};

class Double2Pin : public Value2Pin<double>
{
public:
    explicit Double2Pin(Chip* owner) : Value2Pin(owner) {}

    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
};

/** A sequence of numbers; as text, "[" the elements joined by ", " "]". */
template <typename T>
class ValueArrayPin : public detail::StoredValuePin<ValueArrayPin<T>, std::vector<T>>
{
public:
    explicit ValueArrayPin(Chip* owner) : detail::StoredValuePin<ValueArrayPin<T>, std::vector<T>>(owner) {}

    virtual T getDefaultElement() const = 0;
    virtual bool parseElement(const juce::String& text, T& element) const = 0;
    virtual bool elementToString(juce::String& text, T element) const = 0;

    /** Reads the part between the first "[" and the first "]" after it, split at each ", ". */
    bool setValueFromString(const juce::String& text, bool shouldTraverse) override
    {
        const int open = text.indexOfChar('[');
        if (open < 0 || open + 1 >= text.length())
            return false;
        const juce::String rest = text.substring(open + 1);
        const int close = rest.indexOfChar(']');
        if (close < 0)
            return false;
        const juce::String inside = rest.substring(0, close);
        std::vector<T> elements;
        if (inside.isNotEmpty())
        {
            for (int start = 0;;)
            {
                const int separator = inside.indexOf(start, ", ");
                T element = getDefaultElement();
                if (!parseElement(inside.substring(start, separator < 0 ? inside.length() : separator), element))
                    return false;
                elements.push_back(element);
                if (separator < 0)
                    break;
                start = separator + 2;
            }
        }
        return this->storeParsed(elements, shouldTraverse);
    }

    bool getValueAsString(juce::String& text) const override
    {
        juce::StringArray pieces;
        for (const T element : this->getValue())
        {
            juce::String piece;
            elementToString(piece, element);
            pieces.add(piece);
        }
        text = "[" + pieces.joinIntoString(", ") + "]";
        return true;
    }

    juce::String getDefaultValueString() const override { return "[]"; }
};

class IntArrayPin : public ValueArrayPin<int32_t>
{
public:
    explicit IntArrayPin(Chip* owner) : ValueArrayPin(owner) {}

    int32_t getDefaultElement() const override { return 0; }
    bool parseElement(const juce::String& text, int32_t& element) const override;
    bool elementToString(juce::String& text, int32_t element) const override;
};

class DoubleArrayPin : public ValueArrayPin<double>
{
public:
    explicit DoubleArrayPin(Chip* owner) : ValueArrayPin(owner) {}

    double getDefaultElement() const override { return 0.0; }
    bool parseElement(const juce::String& text, double& element) const override;
    bool elementToString(juce::String& text, double element) const override;
};

/** Creates a pin of class P owned by the chip and adds it as an input set to the default text. */
template <typename P>
P* addInput(Chip& chip, const juce::String& name, const juce::String& defaultText)
{
    auto* pin = new P(&chip);
    chip.addInputPin(name, pin, defaultText);
    return pin;
}

/** The same with the pin class's own default text. */
template <typename P>
P* addInput(Chip& chip, const juce::String& name)
{
    auto* pin = new P(&chip);
    chip.addInputPin(name, pin, pin->getDefaultValueString());
    return pin;
}

template <typename P>
P* addOutput(Chip& chip, const juce::String& name)
{
    auto* pin = new P(&chip);
    chip.addOutputPin(name, pin);
    return pin;
}
} // namespace mapping
