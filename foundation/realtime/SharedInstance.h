#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace realtime
{
/** The one holder of the process-wide object of type T: made on first use under the holder's
    lock, found without creating, ended explicitly, by the framework at shut-down (a
    juce::DeletedAtShutdown T) or by the object itself. Any thread may call everything here.

    Creation runs under the lock with a re-entrancy guard: a call made on the creating thread while
    the object is being constructed (a constructor that asks for its own instance) gets null; other
    threads wait for the creation to finish. A T's destructor calls forget(this), so that nobody
    finds it any more. The holder's state is constant-initialised and never destroyed, so it may be
    used from static initialisers and during static destruction. */
template <typename T>
class SharedInstance
{
public:
    SharedInstance() = delete;

    /** The object, made by create() (which returns a new T) when there is none. */
    template <typename Create>
    static T* get(Create&& create)
    {
        if (auto* existing = instance.load(std::memory_order_acquire))
            return existing;
        const juce::ScopedLock sl(getLock());
        if (auto* existing = instance.load(std::memory_order_acquire))
            return existing;
        if (creating)
            return nullptr;
        creating = true;
        T* created = create();
        instance.store(created, std::memory_order_release);
        creating = false;
        return created;
    }

    /** The object if it exists; null otherwise (never creates). */
    static T* getWithoutCreating() noexcept { return instance.load(std::memory_order_acquire); }

    /** Calls use(object) under the holder's lock, making the object first when there is none;
        false when there is none (a nested creation). The object is not ended meanwhile. */
    template <typename Create, typename Use>
    static bool use(Create&& create, Use&& useIt)
    {
        const juce::ScopedLock sl(getLock());
        T* object = get(create);
        if (object == nullptr)
            return false;
        useIt(*object);
        return true;
    }

    /** Calls use(object) under the holder's lock when the object exists; false when it does not. */
    template <typename Use>
    static bool useIfExists(Use&& useIt)
    {
        const juce::ScopedLock sl(getLock());
        T* object = instance.load(std::memory_order_acquire);
        if (object == nullptr)
            return false;
        useIt(*object);
        return true;
    }

    /** Deletes the object if there is one, outside the lock (its destructor may wait for threads
        that use the holder); a later get makes a new one. */
    static void end()
    {
        T* old = nullptr;
        {
            const juce::ScopedLock sl(getLock());
            old = instance.exchange(nullptr, std::memory_order_acq_rel);
        }
        delete old;
    }

    /** From T's destructor, or before an object deletes itself: the holder lets go of self when it
        holds it (a stale object never hides a newer one). */
    static void forget(T* self) noexcept
    {
        const juce::ScopedLock sl(getLock());
        T* expected = self;
        instance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }

    /** The holder's lock (re-entrant): held by get, use, useIfExists, end and forget. */
    static juce::CriticalSection& getLock()
    {
        // Never destroyed: objects may be ended during static destruction.
        static auto* lock = new juce::CriticalSection();
        return *lock;
    }

private:
    static constinit inline std::atomic<T*> instance { nullptr };
    static constinit inline bool creating = false; // under getLock()
};
} // namespace realtime
