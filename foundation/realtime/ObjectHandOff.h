#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace realtime
{
/** Hands objects from the message thread to the audio thread and back for deletion: the audio
    side swaps pointers only (no lock, no allocation, no free); everything is deleted on the
    message thread. One publishing thread (the message thread), one consuming (audio) thread.

    The audio thread gives back the object it replaced through a single slot; while that slot is
    still full it leaves the next offer waiting, so nothing is ever dropped or freed early.

    The audio side's steps, in this order and only this order (exchange does both):
      1. store the object it stops using into the return slot;
      2. take the offer out of the pending slot.
    Only the audio thread empties the pending slot, so between the two steps the offer cannot go;
    and a collector that finds the pending slot empty is sure to see the returned object. */
template <typename T>
class ObjectHandOff : private juce::Timer
{
public:
    static constexpr int collectIntervalMs = 20;

    ObjectHandOff() = default;

    /** Deletes an offer never taken and anything given back; the audio thread must have stopped. */
    ~ObjectHandOff() override
    {
        stopTimer();
        delete pending.exchange(nullptr, std::memory_order_acq_rel);
        delete retired.exchange(nullptr, std::memory_order_acq_rel);
    }

    /** Message thread: offers next (ownership passes; never null). An earlier offer the audio
        thread has not taken is deleted here; it never reached the audio thread. */
    void publish(T* next)
    {
        jassert(next != nullptr);
        if (next == nullptr)
            return;
        collect();
        delete pending.exchange(next, std::memory_order_acq_rel);
        startTimer(collectIntervalMs);
    }

    /** Audio thread: when an offer waits and the return slot is free, returns the offer and takes
        current (which the caller stops using now) for deletion on the message thread; otherwise
        returns null and current stays in use. */
    T* exchange(T* current) noexcept
    {
        if (retired.load(std::memory_order_acquire) != nullptr || pending.load(std::memory_order_acquire) == nullptr)
            return nullptr;
        retired.store(current, std::memory_order_release);
        return pending.exchange(nullptr, std::memory_order_acq_rel);
    }

    /** Message thread: deletes what the audio thread gave back. */
    void collect() { delete retired.exchange(nullptr, std::memory_order_acq_rel); }

    bool hasPending() const noexcept { return pending.load(std::memory_order_acquire) != nullptr; }
    bool hasRetired() const noexcept { return retired.load(std::memory_order_acquire) != nullptr; }

private:
    void timerCallback() override
    {
        collect();
        if (!hasPending() && !hasRetired())
            stopTimer();
    }

    std::atomic<T*> pending { nullptr };
    std::atomic<T*> retired { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ObjectHandOff)
};
} // namespace realtime
