#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace core
{
/** The holder of a process-wide object made on first use. get() answers the published pointer
    without a lock; otherwise it takes the holder's own mutex and makes the object only when the
    pointer is still null and no creation is under way, so that a constructor asking for its own
    singleton (on the creating thread) gets null instead of a second object or a deadlock. The
    object is published once its constructor has returned. destroy() takes the same mutex, clears
    the pointer first and then deletes the object, so nothing reached through the holder meets a
    half-destroyed object. Declare holders at namespace scope. */
template <typename T>
class LazySingleton
{
public:
    LazySingleton() = default;
    LazySingleton(const LazySingleton&) = delete;
    LazySingleton& operator=(const LazySingleton&) = delete;

    /** The object, made with make() (returning a new T*) when there is none; null while its own
        creation runs. Any thread. */
    template <typename Make>
    T* get(Make&& make)
    {
        if (auto* existing = instance.load(std::memory_order_acquire))
            return existing;
        const std::lock_guard<std::recursive_mutex> guard(lock);
        if (auto* existing = instance.load(std::memory_order_acquire); existing != nullptr || creating)
            return existing;
        creating = true;
        T* made = nullptr;
        try
        {
            made = std::forward<Make>(make)();
        }
        catch (...)
        {
            creating = false;
            throw;
        }
        creating = false;
        instance.store(made, std::memory_order_release);
        return made;
    }

    T* get()
    {
        return get([] { return new T(); });
    }

    /** The object, or null: never makes one. Any thread. */
    T* getWithoutCreating() const noexcept { return instance.load(std::memory_order_acquire); }

    /** Clears the pointer, then deletes the object (under the mutex). */
    void destroy()
    {
        const std::lock_guard<std::recursive_mutex> guard(lock);
        T* ending = instance.exchange(nullptr, std::memory_order_acq_rel);
        delete ending;
    }

private:
    std::recursive_mutex lock;
    std::atomic<T*> instance { nullptr };
    bool creating = false;
};
} // namespace core
