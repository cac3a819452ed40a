#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace core
{
/** Interface of objects that can make a newly allocated copy of themselves. */
template <typename T>
class Clonable
{
public:
    virtual ~Clonable() = default;
    virtual T* clone() const = 0;
};

/** Data-free base shared by every OwnedPtr instantiation. */
class OwnedPtrBase
{
protected:
    OwnedPtrBase() noexcept = default;
    ~OwnedPtrBase() = default;
    OwnedPtrBase(const OwnedPtrBase&) noexcept = default;

private:
    JUCE_LEAK_DETECTOR(OwnedPtrBase)
};

/** Owning pointer whose copy clones the pointee (T derives from Clonable<T>); moves transfer
    ownership and leave the source empty. */
template <typename T>
class OwnedPtr : private OwnedPtrBase
{
public:
    OwnedPtr() noexcept = default;
    OwnedPtr(std::nullptr_t) noexcept {}
    explicit OwnedPtr(T* object) noexcept : pointer(object) {}
    OwnedPtr(const OwnedPtr& other)
        : OwnedPtrBase(), pointer(other.pointer != nullptr ? other.pointer->clone() : nullptr)
    {
    }
    OwnedPtr(OwnedPtr&& other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
    ~OwnedPtr() { delete pointer; }

    OwnedPtr& operator=(const OwnedPtr& other)
    {
        if (this != &other)
            reset(other.pointer != nullptr ? other.pointer->clone() : nullptr);
        return *this;
    }
    OwnedPtr& operator=(OwnedPtr&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.pointer, nullptr));
        return *this;
    }

    void reset(T* object = nullptr) noexcept
    {
        T* old = std::exchange(pointer, object);
        delete old;
    }
    /** Gives up ownership without deleting. */
    T* release() noexcept { return std::exchange(pointer, nullptr); }

    T* get() const noexcept { return pointer; }
    T* operator->() const noexcept { return pointer; }
    T& operator*() const noexcept { return *pointer; }
    explicit operator bool() const noexcept { return pointer != nullptr; }

private:
    T* pointer = nullptr;

    JUCE_LEAK_DETECTOR(OwnedPtr)
};
} // namespace core
