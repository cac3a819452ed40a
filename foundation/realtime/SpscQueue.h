#pragma once

#include <juce_core/juce_core.h>

#include <type_traits>
#include <vector>

namespace realtime
{
/** A queue of typed messages from one thread to one other, in either direction between the
    message thread and the audio thread: JUCE's AbstractFifo keeps the indices, this class the
    storage. Capacity is fixed at construction (the only allocation); push and pop never lock,
    allocate or wait. A message is a small copyable struct, usually a kind from the component's
    own enum plus its values. */
template <typename Message>
class SpscQueue
{
public:
    static_assert(std::is_nothrow_copy_assignable_v<Message>, "queued messages are copied on the audio thread");

    /** Room for capacity messages (at least one). */
    explicit SpscQueue(int capacity) : fifo(juce::jmax(1, capacity) + 1), storage((size_t) juce::jmax(1, capacity) + 1)
    {
    }

    /** Producer thread: appends message; false (and nothing queued) when the queue is full. */
    bool push(const Message& message) noexcept
    {
        const auto scope = fifo.write(1);
        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;
        storage[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)] = message;
        return true;
    }

    /** Consumer thread: takes the oldest message into out; false when the queue is empty. */
    bool pop(Message& out) noexcept
    {
        const auto scope = fifo.read(1);
        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;
        out = storage[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
        return true;
    }

    /** Consumer thread: calls handle(message) for every message queued now, oldest first; returns
        how many. Messages pushed meanwhile wait for the next call. */
    template <typename Handle>
    int popAll(Handle&& handle)
    {
        const auto scope = fifo.read(fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            handle(static_cast<const Message&>(storage[(size_t) (scope.startIndex1 + i)]));
        for (int i = 0; i < scope.blockSize2; ++i)
            handle(static_cast<const Message&>(storage[(size_t) (scope.startIndex2 + i)]));
        return scope.blockSize1 + scope.blockSize2;
    }

    /** Consumer thread: drops every queued message. */
    void clear() noexcept { fifo.read(fifo.getNumReady()); }

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }
    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }

private:
    juce::AbstractFifo fifo;
    std::vector<Message> storage;

    JUCE_DECLARE_NON_COPYABLE(SpscQueue)
};
} // namespace realtime
