#pragma once

#include "foundation/slyde/Object.h"

#include <memory>

namespace slyde
{
class Configurable;
class Value;

/** An object that can copy its settings into a configurable. */
class Configurator : public ObjectInterface
{
public:
    virtual bool configure(Configurable& target) const = 0;
};

/** An object with named values. Values can also be addressed by position: the first such access
    takes a snapshot of the names, kept for the object's lifetime. Not thread-safe. */
class Configurable : public Configurator
{
public:
    Configurable() = default;
    /** A copy starts without a name snapshot. */
    Configurable(const Configurable& other) : Object(other), Configurator(other) {}
    Configurable& operator=(const Configurable&) = delete;
    ~Configurable() override;

    /** Copies every value into target by name, notifying target once per value; stops at the
        first refusal (values copied before it stay) and answers false. */
    bool configure(Configurable& target) const override;

    /** Appends the names; the default empties out. */
    virtual void getNames(juce::StringArray& out) const;
    /** The name at index in the snapshot; false (out unchanged) when index is out of range. */
    virtual bool getName(int index, juce::String& out) const;
    /** Reads the value with that name (UTF-8) into out; false (out unchanged) when absent. */
    virtual bool getValue(const char* name, Value& out) const;
    /** Reads the value at index of the name snapshot. */
    virtual bool getValue(int index, Value& out) const;
    /** False when the object refuses the name or the value. Tells no listener. */
    virtual bool setValue(const char* name, const Value& value);

    /** setValue, then objectChanged to the listeners when it was accepted. */
    bool setValueAndNotify(const char* name, const Value& value);

private:
    mutable std::unique_ptr<juce::StringArray> nameCache; // filled on first index access
};
} // namespace slyde
