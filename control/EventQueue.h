#pragma once

#include <juce_events/juce_events.h>

#include <utility>
#include <vector>

namespace control
{
/** Hands controller events from the threads that deliver them to the message thread: events are
    added in arrival order under a lock, and the message thread takes the whole list at once and
    processes each, in order, outside the lock. */
template <typename T>
class EventQueue : protected juce::AsyncUpdater
{
public:
    EventQueue() = default;
    ~EventQueue() override { cancelPendingUpdate(); }

    /** Any thread. */
    void addEvent(T event)
    {
        {
            const juce::ScopedLock l(lock);
            pending.push_back(std::move(event));
        }
        triggerAsyncUpdate();
    }

    /** Any thread: prepare (event) runs under the queue's lock before the event is added, so that
        what it reads and the order of arrival agree. */
    template <typename Prepare>
    void addEvent(T event, Prepare&& prepare)
    {
        {
            const juce::ScopedLock l(lock);
            prepare(event);
            pending.push_back(std::move(event));
        }
        triggerAsyncUpdate();
    }

protected:
    /** Message thread, once per event in arrival order. */
    virtual void processEvent(T& event) = 0;

    /** The lock the list is guarded by, for state read with the events as they arrive. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    void handleAsyncUpdate() override
    {
        std::vector<T> arrived;
        {
            const juce::ScopedLock l(lock);
            arrived.swap(pending);
        }
        for (auto& event : arrived)
            processEvent(event);
    }

private:
    juce::CriticalSection lock;
    std::vector<T> pending;

    JUCE_DECLARE_NON_COPYABLE(EventQueue)
};
} // namespace control
