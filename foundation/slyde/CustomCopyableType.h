#pragma once

#include "foundation/slyde/Type.h"

namespace slyde
{
/** A type whose cell owns a heap copy of a T under the pointer tag (T is juce::String or
    juce::File). A cell of this type may also be empty (no T yet): readers then see null and
    writers create the T on first use. */
template <typename T>
class CustomCopyableType : public EmptyType
{
public:
    /** The held T, or null when the cell holds none. */
    static T* get(const ValueCell& cell) noexcept
    {
        return cell.isPointer() ? static_cast<T*>(cell.getPointer()) : nullptr;
    }

    /** The held T, created (default-constructed) when the cell holds none. */
    static T& getOrCreate(ValueCell& cell)
    {
        if (T* held = get(cell))
            return *held;
        auto* created = new T();
        cell.setPointer(created);
        return *created;
    }

    /** Makes the cell own a new copy of v; whatever it held before is not freed (see destroyData). */
    static void create(ValueCell& cell, const T& v) { cell.setPointer(new T(v)); }

    void copyData(const ValueCell& source, ValueCell& target) const override
    {
        if (const T* held = get(source))
            create(target, *held);
        else
            target.clear();
    }

    void destroyData(ValueCell& cell) const override
    {
        delete get(cell);
        cell.clear();
    }
};
} // namespace slyde
