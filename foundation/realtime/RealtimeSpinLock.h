#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace realtime
{
/** A lock for the few places where the audio path shares a structure with another thread and no
    hand-off fits: an atomic flag and nothing else, so no call ever enters the system.
    Audio thread: try_lock only (and unlock after a success); when it fails, do without this
    block's work. Other threads: lock (spins, yielding) and unlock; hold it only for a few steps.
    Meets BasicLockable and Lockable, so std::scoped_lock, std::unique_lock and std::try_to_lock work. */
class RealtimeSpinLock
{
public:
    RealtimeSpinLock() = default;

    /** Any thread, never waits. */
    bool try_lock() noexcept
    {
        return !flag.load(std::memory_order_relaxed) && !flag.exchange(true, std::memory_order_acquire);
    }

    /** Not on the audio thread: spins until the lock is taken, yielding after a few rounds. */
    void lock() noexcept
    {
        for (int spins = 0; !try_lock(); ++spins)
            if (spins >= spinsBeforeYield)
                std::this_thread::yield();
    }

    void unlock() noexcept { flag.store(false, std::memory_order_release); }

    bool isLocked() const noexcept { return flag.load(std::memory_order_relaxed); }

private:
    static constexpr int spinsBeforeYield = 64;
    std::atomic<bool> flag { false };

    JUCE_DECLARE_NON_COPYABLE(RealtimeSpinLock)
};
} // namespace realtime
