#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace core
{
class RefCounted;

/** Told when a shared object's count drops back to one (the owner then holds the only reference). */
class RefCountedOwner
{
public:
    virtual ~RefCountedOwner() = default;
    virtual void referenceCountReturnedToOne(RefCounted* object) = 0;
};

/** Base of every object shared by intrusive reference counting. Holders delete the object when
    their release returns true; the object never deletes itself. */
class RefCounted
{
public:
    RefCounted() noexcept = default;
    RefCounted(const RefCounted&) noexcept {}
    RefCounted& operator=(const RefCounted&) noexcept { return *this; }
    virtual ~RefCounted();

    void incReferenceCount() noexcept;
    /** Releases one reference; true when it was the last one and the caller must delete. */
    bool decReferenceCount() noexcept;
    /** Plain decrement for single-threaded use; true when the count is then 0. */
    bool decReferenceCountNonAtomic() noexcept;
    int32_t getReferenceCount() const noexcept { return count; }
    bool hasReferences() const noexcept { return count > 0; }
    void setOwner(RefCountedOwner* newOwner) noexcept { owner = newOwner; }
    void clearOwner() noexcept { owner = nullptr; }

private:
    RefCountedOwner* owner = nullptr;
    int32_t count = 0;

    JUCE_LEAK_DETECTOR(RefCounted)
};

/** Counted pointer to a RefCounted object; null is legal everywhere. */
template <typename T>
class Ref
{
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* object) noexcept : pointer(object) { retain(pointer); }
    Ref(const Ref& other) noexcept : pointer(other.pointer) { retain(pointer); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept : pointer(other.get())
    {
        retain(pointer);
    }
    Ref(Ref&& other) noexcept : pointer(other.pointer) { other.pointer = nullptr; }
    ~Ref() { release(pointer); }

    // Takes the new reference before releasing the old one, so self-assignment is safe.
    Ref& operator=(T* object) noexcept
    {
        retain(object);
        T* old = pointer;
        pointer = object;
        release(old);
        return *this;
    }
    Ref& operator=(const Ref& other) noexcept { return operator=(other.pointer); }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other)
        {
            T* old = pointer;
            pointer = other.pointer;
            other.pointer = nullptr;
            release(old);
        }
        return *this;
    }

    T* get() const noexcept { return pointer; }
    T* operator->() const noexcept { return pointer; }
    T& operator*() const noexcept { return *pointer; }
    explicit operator bool() const noexcept { return pointer != nullptr; }
    bool operator==(const Ref& other) const noexcept { return pointer == other.pointer; }
    bool operator==(const T* other) const noexcept { return pointer == other; }

private:
    static void retain(T* object) noexcept
    {
        if (object != nullptr)
            object->incReferenceCount();
    }
    static void release(T* object)
    {
        if (object != nullptr && object->decReferenceCount())
            delete object;
    }

    T* pointer = nullptr;

    JUCE_LEAK_DETECTOR(Ref)
};
} // namespace core
