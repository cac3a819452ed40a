#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <type_traits>

namespace realtime
{
/** Hands values from any thread to the audio thread without a lock or an allocation: one atomic
    value and one atomic pending flag per slot. Writers post; the audio thread takes what is
    pending at the start of its block and applies it. The last value posted before a take always
    arrives; earlier ones may be skipped. */
template <typename T>
class ValueMailbox
{
public:
    static_assert(std::atomic<T>::is_always_lock_free, "mailbox values must be lock-free");

    ValueMailbox() = default;

    /** Room for count slots, every value initial and nothing pending. Not while the audio thread takes. */
    void allocate(int newCount, T initial = T {})
    {
        slots.reset(newCount > 0 ? new Slot[(size_t) newCount] : nullptr);
        count = newCount > 0 ? newCount : 0;
        for (int i = 0; i < count; ++i)
            slots[i].value.store(initial, std::memory_order_relaxed);
    }

    int size() const noexcept { return count; }

    /** Stores value as slot index's latest and marks it pending (any thread). */
    void post(int index, T value) noexcept
    {
        if (index < 0 || index >= count)
            return;
        slots[index].value.store(value, std::memory_order_relaxed);
        slots[index].pending.store(true, std::memory_order_release);
    }

    /** The latest value posted (or set) for index, T {} outside the range (any thread). */
    T latest(int index) const noexcept
    {
        return index >= 0 && index < count ? slots[index].value.load(std::memory_order_relaxed) : T {};
    }

    /** Sets the latest value without marking it pending: for mirroring what the receiver already
        holds. */
    void setLatest(int index, T value) noexcept
    {
        if (index >= 0 && index < count)
            slots[index].value.store(value, std::memory_order_relaxed);
    }

    /** Audio thread: calls apply(index, value) for every pending slot, in index order. */
    template <typename Apply>
    void take(Apply&& apply)
    {
        for (int i = 0; i < count; ++i)
            if (slots[i].pending.load(std::memory_order_relaxed)
                && slots[i].pending.exchange(false, std::memory_order_acquire))
                apply(i, slots[i].value.load(std::memory_order_relaxed));
    }

    /** Audio thread: the value of one slot when it is pending (clearing the flag). */
    bool take(int index, T& out) noexcept
    {
        if (index < 0 || index >= count || !slots[index].pending.load(std::memory_order_relaxed)
            || !slots[index].pending.exchange(false, std::memory_order_acquire))
            return false;
        out = slots[index].value.load(std::memory_order_relaxed);
        return true;
    }

    bool isPending(int index) const noexcept
    {
        return index >= 0 && index < count && slots[index].pending.load(std::memory_order_acquire);
    }

private:
    struct Slot
    {
        std::atomic<T> value { T {} };
        std::atomic<bool> pending { false };
    };

    std::unique_ptr<Slot[]> slots;
    int count = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ValueMailbox)
};

/** One value handed to the audio thread: a ValueMailbox of a single slot, for a member that is
    "the latest setting plus whether it changed" (a value-plus-flag pair). */
template <typename T>
class PendingValue
{
public:
    static_assert(std::atomic<T>::is_always_lock_free, "pending values must be lock-free");

    explicit PendingValue(T initial = T {}) noexcept : value(initial) {}

    /** Any thread: stores value as the latest and marks it pending. */
    void post(T newValue) noexcept
    {
        value.store(newValue, std::memory_order_relaxed);
        pending.store(true, std::memory_order_release);
    }

    /** Any thread: the latest value posted (or set). */
    T latest() const noexcept { return value.load(std::memory_order_relaxed); }
    /** Sets the latest value without marking it pending. */
    void setLatest(T newValue) noexcept { value.store(newValue, std::memory_order_relaxed); }

    /** Receiving thread: true (and the value in out) when a value was posted since the last take. */
    bool take(T& out) noexcept
    {
        if (!pending.load(std::memory_order_relaxed) || !pending.exchange(false, std::memory_order_acquire))
            return false;
        out = value.load(std::memory_order_relaxed);
        return true;
    }

    bool isPending() const noexcept { return pending.load(std::memory_order_acquire); }

    /** Posting thread: takes back what it posted and the receiver has not taken; true if something
        was withdrawn (then the receiver never sees it), false if it was taken or nothing waited. */
    bool withdraw() noexcept { return pending.exchange(false, std::memory_order_acq_rel); }

    /** For a bit set (integral T), posting thread: ORs bits into what waits and marks it pending,
        so requests made between two takes add up. */
    void postBits(T bits) noexcept
    {
        static_assert(std::is_integral_v<T>, "bits need an integral value");
        value.fetch_or(bits, std::memory_order_relaxed);
        pending.store(true, std::memory_order_release);
    }

    /** For a bit set, receiving thread: like take, but leaves no bits behind, so the next
        postBits starts from none. */
    bool takeBits(T& out) noexcept
    {
        static_assert(std::is_integral_v<T>, "bits need an integral value");
        if (!pending.load(std::memory_order_relaxed) || !pending.exchange(false, std::memory_order_acquire))
            return false;
        out = value.exchange(T {}, std::memory_order_acq_rel);
        return true;
    }

private:
    std::atomic<T> value;
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE(PendingValue)
};
} // namespace realtime
