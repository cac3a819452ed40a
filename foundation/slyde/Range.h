#pragma once

#include "foundation/slyde/Id.h"
#include "foundation/slyde/Index.h"
#include "foundation/slyde/ObjectInterfaces.h"

namespace slyde
{
/** The text of a range limit's value: the value written by the type of its kind (the numeric
    types, StringType, IdType, IndexType). */
template <typename T>
juce::String rangeLimitText(const T& value);

template <>
juce::String rangeLimitText<unsigned char>(const unsigned char&);
template <>
juce::String rangeLimitText<unsigned short>(const unsigned short&);
template <>
juce::String rangeLimitText<unsigned int>(const unsigned int&);
template <>
juce::String rangeLimitText<unsigned long long>(const unsigned long long&);
template <>
juce::String rangeLimitText<signed char>(const signed char&);
template <>
juce::String rangeLimitText<short>(const short&);
template <>
juce::String rangeLimitText<int>(const int&);
template <>
juce::String rangeLimitText<long long>(const long long&);
template <>
juce::String rangeLimitText<float>(const float&);
template <>
juce::String rangeLimitText<double>(const double&);
template <>
juce::String rangeLimitText<juce::String>(const juce::String&);
template <>
juce::String rangeLimitText<Id>(const Id&);
template <>
juce::String rangeLimitText<Index>(const Index&);

/** An interval between two limits, each open (its value lies outside) or closed. Written as
    ]0, 255[ (open) or [0, 255] (closed); never read back from text. Immutable once built. */
template <typename T>
class Range : public Serializable
{
public:
    /** The lower end. */
    class LeftLimit : public Serializable
    {
    public:
        LeftLimit(const T& value, bool open) : open(open), value(value) {}
        LeftLimit(const LeftLimit& other) : Object(other), Serializable(other), open(other.open), value(other.value) {}
        LeftLimit& operator=(const LeftLimit& other)
        {
            open = other.open;
            value = other.value;
            return *this;
        }

        bool isOpen() const noexcept { return open; }
        const T& getValue() const noexcept { return value; }

        /** Whether x lies on the range's side of the limit: above it when open, not below it
            when closed. Not-a-number fails an open limit and passes a closed one. */
        bool admits(const T& x) const { return open ? value < x : !(x < value); }

        /** "]" then the value's text when open, "[" then the text when closed. */
        juce::String toString() const override { return (open ? "]" : "[") + rangeLimitText(value); }
        /** False: a limit is not read from text. */
        bool parse(TokenStream&) override { return false; }

    private:
        bool open;
        T value;

        JUCE_LEAK_DETECTOR(LeftLimit)
    };

    /** The upper end. */
    class RightLimit : public Serializable
    {
    public:
        RightLimit(const T& value, bool open) : open(open), value(value) {}
        RightLimit(const RightLimit& other) : Object(other), Serializable(other), open(other.open), value(other.value)
        {
        }
        RightLimit& operator=(const RightLimit& other)
        {
            open = other.open;
            value = other.value;
            return *this;
        }

        bool isOpen() const noexcept { return open; }
        const T& getValue() const noexcept { return value; }

        /** Whether x lies on the range's side of the limit: below it when open, not above it
            when closed. Not-a-number fails an open limit and passes a closed one. */
        bool admits(const T& x) const { return open ? x < value : !(value < x); }

        /** The value's text, then "[" when open, "]" when closed. */
        juce::String toString() const override { return rangeLimitText(value) + (open ? "[" : "]"); }
        /** False: a limit is not read from text. */
        bool parse(TokenStream&) override { return false; }

    private:
        bool open;
        T value;

        JUCE_LEAK_DETECTOR(RightLimit)
    };

    Range(const T& leftValue, bool leftOpen, const T& rightValue, bool rightOpen)
        : left(leftValue, leftOpen), right(rightValue, rightOpen)
    {
    }
    Range(const Range& other) : Object(other), Serializable(other), left(other.left), right(other.right) {}
    Range& operator=(const Range& other)
    {
        left = other.left;
        right = other.right;
        return *this;
    }

    const LeftLimit& getLeft() const noexcept { return left; }
    const RightLimit& getRight() const noexcept { return right; }

    /** Whether x lies in the range, each limit taken as open or closed. */
    bool contains(const T& x) const { return left.admits(x) && right.admits(x); }

    /** Whether x lies between the two limit values, both included whether open or closed; never
        for not-a-number. A kind's own range is open at its extreme values, yet a cell of the kind
        can hold them, so presenting a number asks this rather than contains. */
    bool isWithinLimits(const T& x) const { return left.getValue() <= x && x <= right.getValue(); }

    /** The left limit's text, ", ", the right limit's text. */
    juce::String toString() const override { return left.toString() + ", " + right.toString(); }
    /** False: a range is not read from text. */
    bool parse(TokenStream&) override { return false; }

private:
    LeftLimit left;
    RightLimit right;

    JUCE_LEAK_DETECTOR(Range)
};

/** The process-wide range ]0, 1[, built on first use (thread-safe) and destroyed at exit. */
const Range<double>& getUnitRange();
} // namespace slyde
