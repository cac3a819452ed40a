#pragma once

#include "foundation/core/OwnedPtr.h"
#include "foundation/core/RefCounted.h"
#include "foundation/slyde/Type.h"

namespace slyde
{
/** A type whose cells share one T through a counted record under the pointer tag: copying a cell
    takes another reference, destroying it releases one, and the last release deletes the T.
    The count is atomic; the T itself is not locked. */
template <typename T>
class SharedPointerType : public EmptyType
{
public:
    /** The shared record: owns the T. */
    class RefCountedCustomData : public core::RefCounted
    {
    public:
        /** Takes the object out of the caller's pointer (left null). */
        explicit RefCountedCustomData(core::OwnedPtr<T>& object) : data(object.release()) {}

        T* get() const noexcept { return data.get(); }

    private:
        core::OwnedPtr<T> data;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RefCountedCustomData)
    };

    /** The cell's record, or null when it holds none. */
    static RefCountedCustomData* getRecord(const ValueCell& cell) noexcept
    {
        return cell.isPointer() ? static_cast<RefCountedCustomData*>(cell.getPointer()) : nullptr;
    }

    /** The shared T, or null. */
    static T* get(const ValueCell& cell) noexcept
    {
        auto* record = getRecord(cell);
        return record != nullptr ? record->get() : nullptr;
    }

    /** Stores a new record holding the object (taken out of the pointer) with its first reference;
        whatever the cell held before is not released (see destroyData). */
    static void create(ValueCell& cell, core::OwnedPtr<T>& object)
    {
        auto* record = new RefCountedCustomData(object);
        record->incReferenceCount();
        cell.setPointer(record);
    }

    void copyData(const ValueCell& source, ValueCell& target) const override
    {
        if (auto* record = getRecord(source))
        {
            record->incReferenceCount();
            target.setPointer(record);
        }
        else
        {
            target.clear();
        }
    }

    void destroyData(ValueCell& cell) const override
    {
        if (auto* record = getRecord(cell); record != nullptr && record->decReferenceCount())
            delete record;
        cell.clear();
    }
};
} // namespace slyde
