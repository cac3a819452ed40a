#pragma once

namespace slyde
{
class Value;
class Values;

/** Collects values into classes and tells whether a value belongs. Owned by whoever created it. */
class Classifier
{
public:
    virtual ~Classifier() = default;

    virtual void addValue(const Value& value) = 0;
    /** The collected values, rebuilt on each call. */
    virtual const Values& getValues() = 0;
    /** Replaces the collected values; answers the number of values given. */
    virtual int setValues(const Values& values) = 0;
    virtual bool containsValue(const Value& value) const = 0;
};
} // namespace slyde
