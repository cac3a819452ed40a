#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

namespace task
{
/** Coalesces update requests from any thread into one handleAsyncUpdate on the message thread:
    requests made while one is pending are absorbed. Create it while the message manager exists. */
class ThreadSafeAsyncUpdater
{
public:
    ThreadSafeAsyncUpdater();
    virtual ~ThreadSafeAsyncUpdater() = default;

    /** Message thread (or the thread of handleUpdateNowIfNeeded). */
    virtual void handleAsyncUpdate() = 0;

    /** Any thread: posts one message unless one is pending already. */
    void triggerAsyncUpdate();
    /** A message already posted then does nothing. */
    void cancelPendingUpdate() noexcept;
    /** Handles a pending update at once on the calling thread. */
    void handleUpdateNowIfNeeded();
    bool isUpdatePending() const noexcept { return pending.load() != 0; }

private:
    class ThreadSafeAsyncUpdaterInternal final : public juce::MessageListener
    {
    public:
        explicit ThreadSafeAsyncUpdaterInternal(ThreadSafeAsyncUpdater& updater) : owner(updater) {}
        void handleMessage(const juce::Message&) override { owner.handleUpdateNowIfNeeded(); }

    private:
        ThreadSafeAsyncUpdater& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ThreadSafeAsyncUpdaterInternal)
    };

    ThreadSafeAsyncUpdaterInternal messageListener;
    std::atomic<int32_t> pending { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ThreadSafeAsyncUpdater)
};
} // namespace task
