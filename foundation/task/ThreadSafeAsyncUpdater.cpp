#include "foundation/task/ThreadSafeAsyncUpdater.h"

namespace task
{
ThreadSafeAsyncUpdater::ThreadSafeAsyncUpdater() : messageListener(*this)
{
    // Posting takes a weak reference to the listener, whose shared part the framework creates on
    // first use without a lock; create it here, on one thread, before any poster can race for it.
    const juce::WeakReference<juce::MessageListener> created(&messageListener);
    juce::ignoreUnused(created);
}

void ThreadSafeAsyncUpdater::triggerAsyncUpdate()
{
    int32_t expected = 0;
    if (pending.compare_exchange_strong(expected, 1))
        messageListener.postMessage(new juce::Message());
}

void ThreadSafeAsyncUpdater::cancelPendingUpdate() noexcept { pending.store(0); }

void ThreadSafeAsyncUpdater::handleUpdateNowIfNeeded()
{
    int32_t expected = 1;
    if (pending.compare_exchange_strong(expected, 0))
        handleAsyncUpdate();
}
} // namespace task
