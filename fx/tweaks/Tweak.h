#pragma once

#include <juce_core/juce_core.h>

namespace fx
{
/** The value of one tweak: one double, or two (one per axis of the X/Y pad). A value index is 0
    or 1 on a two-value tweak and ignored by a one-value tweak. Not thread-safe: a tweak belongs
    to its tweakable and is read and written by whoever drives that tweakable. */
class Tweak
{
public:
    Tweak() = default;
    Tweak(const Tweak&) = default;
    Tweak& operator=(const Tweak&) = default;
    virtual ~Tweak() = default;

    virtual int getNumValues() const = 0;
    /** True when the tweak holds one value. */
    virtual bool isSingle() const = 0;
    virtual const double* values(int valueIndex = 0) const = 0;
    virtual double* values(int valueIndex = 0) = 0;
    /** Copies other's values in; a two-value tweak needs a two-value other. */
    virtual void assign(const Tweak& other) = 0;
    /** Every value becomes x. */
    virtual void fill(double x) = 0;
    /** True when the value is exactly 1.0. */
    virtual bool getBool(int valueIndex = 0) const = 0;
    virtual void setBool(bool on, int valueIndex = 0) = 0;
    virtual double getValue(int valueIndex = 0) const = 0;
    virtual void setValue(int valueIndex, double x) = 0;
    virtual double getFirstValue() const = 0;
    virtual double* data() = 0;

private:
    JUCE_LEAK_DETECTOR(Tweak)
};

/** A tweak of N values (N = 1 or 2), all 0 at construction. */
template <int N>
class MultiTweak final : public Tweak
{
    static_assert(N == 1 || N == 2, "a tweak holds one value or one per pad axis");

public:
    MultiTweak() = default;
    explicit MultiTweak(double x) { fill(x); }
    MultiTweak(const MultiTweak&) = default;
    MultiTweak& operator=(const MultiTweak&) = default;

    int getNumValues() const override { return N; }
    bool isSingle() const override { return N == 1; }
    const double* values(int valueIndex = 0) const override { return &value[slot(valueIndex)]; }
    double* values(int valueIndex = 0) override { return &value[slot(valueIndex)]; }
    void assign(const Tweak& other) override
    {
        for (int i = 0; i < N; ++i)
            value[i] = *other.values(i);
    }
    void fill(double x) override
    {
        for (int i = 0; i < N; ++i)
            value[i] = x;
    }
    bool getBool(int valueIndex = 0) const override { return value[slot(valueIndex)] == 1.0; }
    void setBool(bool on, int valueIndex = 0) override { value[slot(valueIndex)] = on ? 1.0 : 0.0; }
    double getValue(int valueIndex = 0) const override { return value[slot(valueIndex)]; }
    void setValue(int valueIndex, double x) override { value[slot(valueIndex)] = x; }
    double getFirstValue() const override { return value[0]; }
    double* data() override { return value; }

    /** The values, in value-index order. */
    double value[N] = {};

private:
    // A one-value tweak ignores the index; a two-value tweak takes 0 or 1 (anything else is
    // clamped rather than read out of bounds).
    static int slot(int valueIndex) { return N == 1 ? 0 : (valueIndex == 1 ? 1 : 0); }

    JUCE_LEAK_DETECTOR(MultiTweak)
};

/** The shared tweak answered for an index outside a tweakable's list: reads 0, ignores writes. */
class InvalidTweak final : public Tweak
{
public:
    int getNumValues() const override { return 1; }
    bool isSingle() const override { return true; }
    const double* values(int = 0) const override { return &value; }
    double* values(int = 0) override { return &value; }
    void assign(const Tweak&) override {}
    void fill(double) override {}
    bool getBool(int = 0) const override { return false; }
    void setBool(bool, int = 0) override {}
    double getValue(int = 0) const override { return 0.0; }
    void setValue(int, double) override {}
    double getFirstValue() const override { return 0.0; }
    double* data() override { return &value; }

private:
    double value = 0.0; // never written by this class; reads of the tweak answer 0 regardless

    JUCE_LEAK_DETECTOR(InvalidTweak)
};

/** The one process-wide invalid tweak. */
InvalidTweak& getInvalidTweak();
} // namespace fx
