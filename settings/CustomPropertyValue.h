#pragma once

#include "foundation/core/OwnedPtr.h"

#include <juce_core/juce_core.h>

#include <typeinfo>

namespace settings
{
/** A value of a class the program defines, held by a settings::PropertyValue of the custom type.
    It converts itself to and from text; copies are made with clone. */
class CustomPropertyValue : public core::Clonable<CustomPropertyValue>
{
public:
    ~CustomPropertyValue() override = default;

    CustomPropertyValue* clone() const override = 0;
    /** Reads the text form; never fails (fields the text does not give keep their values). */
    virtual void fromString(const juce::String& text) = 0;
    virtual juce::String toString() const = 0;
    /** The class's process-wide default instance, created on first use. */
    virtual const CustomPropertyValue& getPrototype() const = 0;
    virtual const juce::String& getTypeName() const = 0;
    /** True when the name is this class's type name (case-sensitive). */
    virtual bool isOfType(const juce::String& name) const = 0;
    /** True when both objects are of the same class. */
    virtual bool hasSameTypeAs(const CustomPropertyValue& other) const = 0;

private:
    JUCE_LEAK_DETECTOR(CustomPropertyValue)
};

/** Supplies the type queries of a custom value class T, which names itself in the constant
    T::typeName. */
template <typename T>
class MonomorphicPropertyValue : public CustomPropertyValue
{
public:
    const juce::String& getTypeName() const override { return getStaticTypeName(); }
    bool isOfType(const juce::String& name) const override { return name == getStaticTypeName(); }
    bool hasSameTypeAs(const CustomPropertyValue& other) const override { return typeid(*this) == typeid(other); }

    static const juce::String& getStaticTypeName()
    {
        static const juce::String name(T::typeName); // built once, lives until the process ends
        return name;
    }

private:
    JUCE_LEAK_DETECTOR(MonomorphicPropertyValue)
};
} // namespace settings
