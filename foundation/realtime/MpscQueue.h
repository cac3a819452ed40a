#pragma once

#include <atomic>
#include <thread>

namespace realtime
{
/** The link a node of an MpscQueue carries; the node type derives from it. */
struct MpscLink
{
    std::atomic<MpscLink*> next { nullptr };
};

/** An intrusive queue from any number of threads to one consumer, with a permanent stub node:
    push is two atomic exchanges and never locks, allocates or waits; pop takes the oldest node. The
    queue owns nothing: whoever pops a node deletes it, and the owner drains what is left before
    the queue goes. Only one thread at a time may pop (or ask isEmpty). */
template <typename Node>
class MpscQueue
{
public:
    MpscQueue() = default;
    MpscQueue(const MpscQueue&) = delete;
    MpscQueue& operator=(const MpscQueue&) = delete;

    /** Any thread: appends node (not in any queue). */
    void push(Node* node) noexcept { pushLink(node); }

    /** Consumer: the oldest node, or null when the queue is empty. While a producer is between its
        two steps (its node is the head but not yet linked), waits for it by yielding. */
    Node* pop() noexcept
    {
        for (;;)
        {
            MpscLink* oldest = tail;
            MpscLink* next = oldest->next.load(std::memory_order_acquire);
            if (oldest == &stub)
            {
                if (next == nullptr)
                {
                    if (head.load(std::memory_order_acquire) == &stub)
                        return nullptr;
                    std::this_thread::yield(); // a producer is linking its node behind the stub
                    continue;
                }
                tail = next;
                oldest = next;
                next = next->next.load(std::memory_order_acquire);
            }
            if (next != nullptr)
            {
                tail = next;
                return static_cast<Node*>(oldest);
            }
            if (oldest != head.load(std::memory_order_acquire))
            {
                std::this_thread::yield(); // a newer node exists but is not linked yet
                continue;
            }
            // oldest is the last node: the stub goes behind it so that it can be taken.
            pushLink(&stub);
            next = oldest->next.load(std::memory_order_acquire);
            if (next != nullptr)
            {
                tail = next;
                return static_cast<Node*>(oldest);
            }
            std::this_thread::yield();
        }
    }

    /** Consumer: true when nothing is queued, no push being under way. */
    bool isEmpty() const noexcept { return tail == &stub && head.load(std::memory_order_acquire) == &stub; }

private:
    void pushLink(MpscLink* link) noexcept
    {
        link->next.store(nullptr, std::memory_order_relaxed);
        MpscLink* previous = head.exchange(link, std::memory_order_acq_rel);
        previous->next.store(link, std::memory_order_release);
    }

    MpscLink stub;
    std::atomic<MpscLink*> head { &stub }; // the newest link, written by producers
    MpscLink* tail = &stub;                // the oldest link, the consumer's only
};
} // namespace realtime
