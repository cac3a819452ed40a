#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace fx
{
/** Hands parameter values from any thread to the audio thread without a lock or an allocation:
    one atomic value and one atomic pending flag per parameter. Writers post; the audio thread
    takes what is pending at the start of its block and applies it to its unit. The last value
    posted before a take always arrives; earlier ones may be skipped. */
class ParameterMailbox
{
public:
    ParameterMailbox() = default;

    /** Room for count parameters, every value initial and nothing pending. Not while processing. */
    void allocate(int count, double initial = 0.0);
    int size() const { return count; }

    /** Stores value as parameter index's latest and marks it pending (any thread). */
    void post(int index, double value)
    {
        if (index < 0 || index >= count)
            return;
        slots[index].value.store(value, std::memory_order_relaxed);
        slots[index].pending.store(true, std::memory_order_release);
    }

    /** The latest value posted (or set) for index, 0 outside the range (any thread). */
    double latest(int index) const
    {
        return index >= 0 && index < count ? slots[index].value.load(std::memory_order_relaxed) : 0.0;
    }

    /** Sets the latest value without marking it pending: for mirroring what the unit already
        holds (construction). */
    void setLatest(int index, double value)
    {
        if (index >= 0 && index < count)
            slots[index].value.store(value, std::memory_order_relaxed);
    }

    /** Audio thread: calls apply(index, value) for every pending parameter, in index order. */
    template <typename Apply>
    void take(Apply&& apply)
    {
        for (int i = 0; i < count; ++i)
            if (slots[i].pending.load(std::memory_order_relaxed)
                && slots[i].pending.exchange(false, std::memory_order_acquire))
                apply(i, slots[i].value.load(std::memory_order_relaxed));
    }

    bool isPending(int index) const
    {
        return index >= 0 && index < count && slots[index].pending.load(std::memory_order_acquire);
    }

private:
    struct Slot
    {
        std::atomic<double> value { 0.0 };
        std::atomic<bool> pending { false };
    };

    static_assert(std::atomic<double>::is_always_lock_free, "parameter values must be lock-free");

    std::unique_ptr<Slot[]> slots;
    int count = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterMailbox)
};
} // namespace fx
