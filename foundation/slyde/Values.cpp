#include "foundation/slyde/Values.h"

namespace slyde
{
namespace
{
// Built by this unit's static initialisation; its type singleton is created on the way, so the
// type outlives it (types are never destroyed anyway).
const Value undefinedValue;
} // namespace

Values::Values(const Values& other)
    : Object(other), Serializable(other), ClonableObject(other), elements(other.elements)
{
}

Values::Values(const Values& a, const Values& b)
{
    // Set difference of two sorted lists: one cursor on each.
    size_t i = 0;
    size_t j = 0;
    while (i < a.elements.size() && j < b.elements.size())
    {
        const Value& x = a.elements[i];
        const Value& y = b.elements[j];
        if (x < y)
        {
            elements.push_back(x);
            ++i;
        }
        else if (y < x)
        {
            ++j;
        }
        else
        {
            ++i;
            ++j;
        }
    }
    elements.insert(elements.end(), a.elements.begin() + static_cast<std::ptrdiff_t>(i), a.elements.end());
}

Values& Values::operator=(const Values& other)
{
    if (this != &other)
        elements = other.elements;
    return *this;
}

Values::~Values() = default;

const Value& Values::getUndefined() { return undefinedValue; }

const Value& Values::get(int index) const
{
    return isValidIndex(index) ? elements[static_cast<size_t>(index)] : undefinedValue;
}

bool Values::set(int index, const Value& value)
{
    if (!isValidIndex(index))
        return false;
    elements[static_cast<size_t>(index)] = value;
    return true;
}

bool Values::insertFirst(const Value& value)
{
    elements.insert(elements.begin(), value);
    return true;
}

bool Values::add(const Value& value)
{
    elements.push_back(value);
    return true;
}

bool Values::clear()
{
    elements.clear();
    return true;
}

void Values::sort()
{
    // Heap sort: only compares and swaps, no copies, and O(n log n) on any input.
    const size_t n = elements.size();
    auto siftDown = [this](size_t root, size_t end) {
        for (;;)
        {
            size_t child = 2 * root + 1;
            if (child >= end)
                return;
            if (child + 1 < end && elements[child] < elements[child + 1])
                ++child;
            if (!(elements[root] < elements[child]))
                return;
            elements[root].swap(elements[child]);
            root = child;
        }
    };
    for (size_t start = n / 2; start-- > 0;)
        siftDown(start, n);
    for (size_t end = n; end > 1; --end)
    {
        elements[0].swap(elements[end - 1]);
        siftDown(0, end - 1);
    }
}

void Values::removeAdjacentDuplicates()
{
    if (elements.empty())
        return;
    size_t kept = 0;
    for (size_t i = 1; i < elements.size(); ++i)
    {
        if (elements[i] == elements[kept])
            continue;
        if (++kept != i)
            elements[kept].swap(elements[i]);
    }
    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(kept + 1), elements.end());
}

bool Values::contains(const Value& value) const { return indexOf(value) >= 0; }

int Values::indexOf(const Value& value) const
{
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i] == value)
            return static_cast<int>(i);
    return -1;
}

Values* Values::clone() const { return new Values(*this); }

juce::String Values::toString() const
{
    if (elements.empty())
        return "{}";
    juce::String text("{ ");
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (i > 0)
            text << ", ";
        text << elements[i].getType()->toString(elements[i].getCell());
    }
    return text << " }";
}

bool Values::parse(TokenStream&) { return false; }
} // namespace slyde
