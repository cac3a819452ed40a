#pragma once

#include "foundation/slyde/ObjectInterfaces.h"
#include "foundation/slyde/Value.h"

#include <vector>

namespace slyde
{
/** An ordered list of values, each held by value. Written as text in braces, never read back.
    No lock: one thread at a time. */
class Values : public Serializable, public ClonableObject
{
public:
    Values() = default;
    /** Copies every element; the copy has no listeners and count 0. */
    Values(const Values& other);
    /** The elements of a that are not in b; both must be sorted ascending. */
    Values(const Values& a, const Values& b);
    /** Copies the elements; this list's own listeners and count stay. */
    Values& operator=(const Values& other);
    ~Values() override;

    /** The process-wide undefined value that stands for missing elements. */
    static const Value& getUndefined();

    int size() const noexcept { return static_cast<int>(elements.size()); }
    bool isValidIndex(int index) const noexcept { return index >= 0 && index < size(); }
    /** The element, or getUndefined () out of range. Valid until the list changes. */
    const Value& get(int index) const;
    /** Assigns the value to a valid index's element; false (nothing changes) otherwise. */
    bool set(int index, const Value& value);
    /** Inserts a copy before the first element; true. */
    bool insertFirst(const Value& value);
    /** Appends a copy; true. */
    bool add(const Value& value);
    /** Destroys every element; true. */
    bool clear();

    /** Ascending by Value's operator<, exchanging elements with swap; not stable. */
    void sort();
    /** Removes every element equal to the one kept before it: a sorted list keeps distinct values. */
    void removeAdjacentDuplicates();
    bool contains(const Value& value) const;
    /** The first element that compares equal, or -1. */
    int indexOf(const Value& value) const;

    /** A new list of copies of the elements, owned by the caller. */
    Values* clone() const override;
    /** "{}" when empty, else "{ ", the elements' texts joined by ", ", then " }". */
    juce::String toString() const override;
    /** Always false, taking nothing: a list is not read back from text. */
    bool parse(TokenStream& stream) override;

private:
    std::vector<Value> elements;

    JUCE_LEAK_DETECTOR(Values)
};
} // namespace slyde
