#pragma once

#include "foundation/core/RefCounted.h"
#include "fx/tweaks/Tweak.h"

namespace fx
{
/** The inputs of one combination: one optional value per contributing axis. */
class CombinableTweak
{
public:
    /** Merges the present inputs into one value for the target tweak. Reference counted; owned
        by whoever asked the target tweakable for it. */
    class Combinator : public core::RefCounted
    {
    public:
        ~Combinator() override = default;
        /** Sets out from the present inputs; true when out holds a result to write to the target. */
        virtual bool combine(const CombinableTweak& inputs, double& out) const = 0;

    private:
        JUCE_LEAK_DETECTOR(Combinator)
    };

    CombinableTweak() = default;
    virtual ~CombinableTweak() = default;

    /** False for every combinable of this library. */
    virtual bool isSingle() const = 0;
    virtual int getNumInputs() const = 0;
    /** Every input becomes absent. */
    virtual void clearInputs() = 0;
    /** Marks the axis present with value x. */
    virtual void setInput(int axis, double x) = 0;
    virtual bool hasInput(int axis) const = 0;
    virtual const double* input(int axis) const = 0;
    virtual double* input(int axis) = 0;
    /** True when the axis' input is exactly 1.0. */
    virtual bool getBoolInput(int axis) const = 0;
    virtual const Tweak& getInputs() const = 0;
    virtual Tweak& getInputs() = 0;

private:
    JUCE_LEAK_DETECTOR(CombinableTweak)
};

/** Inputs from the two pad axes. */
template <int N>
class MultiCombinableTweak;

template <>
class MultiCombinableTweak<2> final : public CombinableTweak
{
public:
    bool isSingle() const override { return false; }
    int getNumInputs() const override { return 2; }
    void clearInputs() override { present[0] = present[1] = false; }
    void setInput(int axis, double x) override
    {
        present[slot(axis)] = true;
        inputs.setValue(slot(axis), x);
    }
    bool hasInput(int axis) const override { return present[slot(axis)]; }
    const double* input(int axis) const override { return inputs.values(slot(axis)); }
    double* input(int axis) override { return inputs.values(slot(axis)); }
    bool getBoolInput(int axis) const override { return inputs.getBool(slot(axis)); }
    const MultiTweak<2>& getInputs() const override { return inputs; }
    MultiTweak<2>& getInputs() override { return inputs; }

    bool present[2] = { false, false };
    MultiTweak<2> inputs;

private:
    static int slot(int axis) { return axis == 1 ? 1 : 0; }

    JUCE_LEAK_DETECTOR(MultiCombinableTweak)
};

/** Input 0 when present (out untouched otherwise); always true. */
class FakeTweakCombinator final : public CombinableTweak::Combinator
{
public:
    bool combine(const CombinableTweak& inputs, double& out) const override;

private:
    JUCE_LEAK_DETECTOR(FakeTweakCombinator)
};

/** Arithmetic mean of the present inputs; false (out = 0) when none. */
class MeanTweakCombinator final : public CombinableTweak::Combinator
{
public:
    bool combine(const CombinableTweak& inputs, double& out) const override;

private:
    JUCE_LEAK_DETECTOR(MeanTweakCombinator)
};

/** Root of the mean of the squares of the present inputs; false (out = 0) when none. */
class RMSTweakCombinator final : public CombinableTweak::Combinator
{
public:
    bool combine(const CombinableTweak& inputs, double& out) const override;

private:
    JUCE_LEAK_DETECTOR(RMSTweakCombinator)
};

/** Product of the present inputs; false (out = 1) when none. */
class DefaultTweakCombinator final : public CombinableTweak::Combinator
{
public:
    bool combine(const CombinableTweak& inputs, double& out) const override;

private:
    JUCE_LEAK_DETECTOR(DefaultTweakCombinator)
};

/** 1 when any present input is 1.0, else 0; the result says whether any input was present. */
class BoolTweakCombinator final : public CombinableTweak::Combinator
{
public:
    bool combine(const CombinableTweak& inputs, double& out) const override;

private:
    JUCE_LEAK_DETECTOR(BoolTweakCombinator)
};

/** numItems times the mean of the present inputs; false (out = 0) when none. */
class EnumerableTweakCombinator final : public CombinableTweak::Combinator
{
public:
    explicit EnumerableTweakCombinator(int32_t itemCount) : numItems(itemCount) {}
    bool combine(const CombinableTweak& inputs, double& out) const override;

    const int32_t numItems;

private:
    JUCE_LEAK_DETECTOR(EnumerableTweakCombinator)
};
} // namespace fx
